#pragma once

#include "data/Ledger.h"
#include "data/Records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::db {
class Connection;
}

// Cash-flow entries brought in from a spreadsheet's CSV file: the file read as
// text (its encoding and separator detected or chosen), its columns mapped to
// the entry's fields, every row previewed against the books with its problem,
// and the ticked rows added through the Ledger in one transaction.
namespace Import {

enum class Encoding { Utf8, Gb18030 };
QString EncodingName(Encoding encoding);

// A CSV file read as text: its first line is the header.
struct Sheet {
    Encoding encoding = Encoding::Utf8;
    QChar separator = QLatin1Char(',');
    QStringList header;
    QList<QStringList> rows;
};

// The file read, or why it cannot be imported (refusal not empty): it is no
// text, or holds no row under its header.
struct Reading {
    Sheet sheet;
    QString refusal;
};
// Reads the bytes of a CSV file in the encoding and with the separator given,
// or else detected: UTF-8 (a byte order mark is dropped) unless the bytes are
// no UTF-8, then GB18030; of comma, semicolon and tab the one the header line
// holds most often outside quotes. Quoted fields may hold separators, line
// breaks and doubled quotes.
Reading Read(const QByteArray& bytes, std::optional<Encoding> encoding = std::nullopt,
             std::optional<QChar> separator = std::nullopt);

// Which column of the sheet gives which field of an entry (-1: none). The kind
// (income or expense) comes from an income and an expense column, or a kind
// column, or else from the amount's sign (negative: expense) and the subject.
struct Mapping {
    int date = -1;
    int amount = -1;
    int income = -1;
    int expense = -1;
    int kind = -1;
    int subject = -1;
    QList<int> remarks;  // joined by a blank
    int association = -1;
    RowId dept = kNoRow;  // the one association of every row when no column names one

    // Why rows cannot be read with this mapping; empty when they can.
    QString Unusable() const;
};
// The columns whose headers name a field: 日期, 金额, 收入, 支出, 收支, 科目,
// 摘要 and 备注, 社团.
Mapping AutoMap(const QStringList& header);
// The association of that name (blanks around it ignored); kNoRow when none.
RowId DeptNamed(platform::db::Connection& db, const QString& name);

// What becomes of a subject the books do not know: mapped to an existing one,
// or created (with the kind of its first row).
struct SubjectChoice {
    RowId existing = kNoRow;
    bool create = false;
};
using SubjectChoices = QHash<QString, SubjectChoice>;

enum class Problem {
    None,
    BadDate,
    BadAmount,
    NoSubject,
    UnknownSubject,
    UnknownAssociation,
    KindMismatch,
    ClosedPeriod,  // the association's books are closed on the row's date
    DuplicateInBook,
    DuplicateInFile,
};

// A row of the file as it would be imported.
struct Row {
    int line = 0;  // in the file, the header being line 1
    CashEntry entry;
    QString subject;  // the name the file gives
    QString kind;     // "收入", "支出", or "" when the subject decides
    QString association;
    Problem problem = Problem::None;
    QString problemText;
    bool ticked = false;

    // A duplicate may be imported all the same; a row that does not read may not.
    bool MayTick() const
    {
        return problem == Problem::None || problem == Problem::DuplicateInBook || problem == Problem::DuplicateInFile;
    }
};

struct Preview {
    QList<Row> rows;
    // Subject names the books do not know and no choice settles, in file order.
    QStringList unknownSubjects;
};
// Every row of the sheet read with the mapping and checked against the books
// on db: what does not read, what is unknown, a date in the association's
// closed period, duplicates of an entry of the
// same association (date, amount, subject and remarks) or of an earlier row.
// Rows without a problem are ticked; duplicates are not.
Preview MakePreview(platform::db::Connection& db, const Sheet& sheet, const Mapping& mapping,
                    const SubjectChoices& choices = {});

struct Summary {
    Outcome outcome;
    int imported = 0;
    QList<Row> skipped;  // the rows not ticked, with their problems
};
// Adds the ticked rows of the preview through Ledger::AddEntries, all or
// nothing, with the subjects chosen to be created (a subject's kind is that of
// its first row, income when the row's subject decides).
Summary Commit(platform::db::Connection& db, const Preview& preview);
// What Commit would import and skip, writing nothing.
Summary DryRun(const Preview& preview);
// "导入 N 条，跳过 M 条" and a line for each reason with its count.
QString SummaryText(const Summary& summary);
// A line per skipped row: its line number and why.
QStringList SkippedLines(const Summary& summary);

} // namespace Import
