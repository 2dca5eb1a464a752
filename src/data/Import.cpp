/*
 * Imports ledger entries from CSV bytes in three steps that callers run in order. Read strips a
 * UTF-8 byte-order mark, refuses binary data, decodes as UTF-8 or GB18030, detects the separator
 * and splits the text into a header and rows. AutoMap guesses a Mapping from the header names, and
 * Mapping::Unusable says what it still lacks. MakePreview turns each row into a Row, keeping only
 * its first problem, then checks closed periods and duplicates against the book and earlier rows
 * and ticks the clean rows. Commit hands the ticked rows to Ledger::AddEntries, DryRun only counts
 * them, and SummaryText and SkippedLines report the outcome.
 */
#include "data/Import.h"

#include "data/Periods.h"
#include "data/Scope.h"
#include "platform/db/Query.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace Import {

namespace {

// The two kind texts: a row's kind is compared with these, and an existing subject's IN_OUT is
// compared with the row's kind.
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

// The text of the bytes in the encoding; nothing when they are not in it.
std::optional<QString> Decoded(const QByteArray& bytes, Encoding encoding)
{
    // A fresh decoder for each call, so hasError reflects only these bytes.
    QStringDecoder decoder(encoding == Encoding::Utf8 ? "UTF-8" : "GB18030", QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any invalid sequence makes the result nothing; Read relies on this to try UTF-8 before
    // falling back to GB18030.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Of comma, semicolon and tab, the one the first line holds most often
// outside quotes; a comma when it holds none.
QChar DetectSeparator(const QString& text)
{
    const QChar candidates[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const QChar c : text) {
        // A quote toggles quoting, and a line break outside quotes ends the first line, so a
        // quoted field spanning lines stays in the first record.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        // Example: a first line a;b,c;d counts two semicolons and one comma, so the semicolon is
        // chosen.
        for (int i = 0; i < 3; ++i) {
            if (!quoted && c == candidates[i])
                ++counts[i];
        }
    }
    // max_element returns the first of equal counts, so ties go to comma, then semicolon, then
    // tab.
    const int best = int(std::max_element(counts, counts + 3) - counts);
    return counts[best] > 0 ? candidates[best] : candidates[0];
}

// The records of a CSV text: fields split at the separator outside quotes, a
// doubled quote inside quotes standing for one; lines with no text dropped.
QList<QStringList> Records(const QString& text, QChar separator)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Closes the pending field into the record and keeps the record only if some field has text
    // after trimming; a line such as ",, " gives three blank fields and is dropped.
    const auto endRecord = [&] {
        record.append(field);
        field.clear();
        const bool blank = std::all_of(record.cbegin(), record.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
        if (!blank)
            records.append(record);
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote appends one quote and skips the second; a lone quote
            // ends quoting.
            if (c != QLatin1Char('"'))
                field.append(c);
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field.append(text.at(++i));
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting even in the middle of a field: ab"c,d"e reads as the single
            // field abc,de.
            quoted = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end, so it yields no extra blank record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            field.append(c);
        }
    }
    // The last record when the text has no final line break; a text ending in a line break leaves
    // both empty and adds nothing.
    if (!field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

// A date as spreadsheets write it: 2024-03-05, 2024/3/5, 2024.3.5,
// 2024年3月5日 or 20240305, with an optional time after it.
QDate ReadDate(const QString& text)
{
    // The separators may be mixed, so 2024/3-5 also reads; anything after a space or T is ignored.
    // Numbers that form no real day, such as month 13 or 2024-02-30, give an invalid QDate, which
    // the caller reports as a bad date.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?(?:[ T].*)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = parts.match(trimmed);
    if (!match.hasMatch())
        match = compact.match(trimmed);
    if (!match.hasMatch())
        return QDate();
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// An amount as spreadsheets write it: blanks and a currency sign are dropped,
// and commas where they group thousands (a comma anywhere else is no decimal
// point here, and the amount does not read); the rest must pass the number check.
std::optional<platform::Money> ReadAmount(const QString& text)
{
    // The sign before the currency sign is kept through \1: -¥1,234.50 becomes -1,234.50, matches
    // grouped and ends as -1234.50.
    static const QRegularExpression currency(QStringLiteral("^([-+]?)[¥￥$]"));
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString plain = text.trimmed();
    // Inner spaces go too, so ¥ 1 234 reads as 1234.
    plain.remove(QLatin1Char(' '));
    plain.replace(currency, QStringLiteral("\\1"));
    // A comma that does not group thousands, as in 1,5, is left in place for FromText.
    if (grouped.match(plain).hasMatch())
        plain.remove(QLatin1Char(','));
    // Empty means the cell held nothing but blanks or a currency sign; the caller reports it as no
    // amount.
    if (plain.isEmpty())
        return std::nullopt;
    return platform::Money::FromText(plain);
}

QString Cell(const QStringList& record, int column)
{
    // A negative column means the column is unmapped; a column past the record's end also gives an
    // empty text.
    return column < 0 ? QString() : record.value(column).trimmed();
}

// An existing subject: its ID and its IN_OUT text, which is matched against a row's kind.
struct Subject {
    RowId id = kNoRow;
    QString inOut;
};

// The books' subjects and associations by their names (blanks trimmed; the
// first of equal names).
QHash<QString, Subject> SubjectsByName(platform::db::Connection& db)
{
    QHash<QString, Subject> subjects;
    // Ordered by ID, so among equal trimmed names the lowest ID wins.
    platform::db::RowReader reader(&db, QStringLiteral("SELECT ID,NAME,IN_OUT FROM T_WASTE_BOOK_TYPE ORDER BY ID"));
    while (reader.Next()) {
        const QString name = reader.AsString(1).trimmed();
        if (!subjects.contains(name))
            subjects.insert(name, {reader.AsInteger(0), reader.AsString(2).trimmed()});
    }
    return subjects;
}

QHash<QString, RowId> DeptsByName(platform::db::Connection& db)
{
    QHash<QString, RowId> depts;
    // Only records with a positive UPID, so the type records with UPID 0 are excluded, further
    // narrowed by the condition Scope gives for ID.
    platform::db::RowReader reader(&db, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0")
                                                       + Scope::Condition(QStringLiteral("ID"))
                                                       + QStringLiteral(" ORDER BY ID"));
    while (reader.Next()) {
        const QString name = reader.AsString(1).trimmed();
        if (!depts.contains(name))
            depts.insert(name, reader.AsInteger(0));
    }
    return depts;
}

// What makes two entries the same: association, date, amount, subject (by ID,
// or by name for one yet to be created) and remarks.
QString EntryKey(RowId dept, const QDate& date, const platform::Money& amount, const QString& subject,
                 const QString& memo)
{
    // Fields are joined with the unit separator so adjacent fields do not run together; the memo
    // is trimmed on both the book and the file side so the keys agree.
    return QString::number(dept) + QLatin1Char('\x1f') + date.toString(Qt::ISODate) + QLatin1Char('\x1f')
           + amount.ToText() + QLatin1Char('\x1f') + subject + QLatin1Char('\x1f') + memo.trimmed();
}

QString SubjectKey(const Row& row)
{
    // A known subject keys by its ID, as the book's TYPEID does; a subject yet to be created keys
    // by + and its name, which cannot equal a plain number.
    return row.entry.typeId != kNoRow ? QString::number(row.entry.typeId) : QLatin1Char('+') + row.subject;
}

// The keys of the entries the associations already hold.
QSet<QString> BookKeys(platform::db::Connection& db, const QSet<RowId>& depts)
{
    QSet<QString> keys;
    // No associations: no query at all, and no empty IN list.
    if (depts.isEmpty())
        return keys;
    QStringList ids;
    for (const RowId dept : depts)
        ids.append(QString::number(dept));
    platform::db::RowReader reader(&db, QStringLiteral("SELECT A.DEPTID,A.DATE,A.AMOUNT,A.TYPEID,A.MEMO1 FROM "
                                                       "T_WASTE_BOOK A WHERE A.DEPTID IN (")
                                            + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
    while (reader.Next()) {
        keys.insert(EntryKey(reader.AsInteger(0), reader.Fields(1).AsDateTime().date(),
                             platform::Money::FromValue(reader.Fields(2).Value()), reader.AsString(3),
                             reader.AsString(4)));
    }
    return keys;
}

// The first problem found stays; later checks leave it, so a row shows the earliest problem in
// order of date, amount, kind, subject, association, closed period, duplicate.
void SetProblem(Row& row, Problem problem, const QString& text)
{
    if (row.problem != Problem::None)
        return;
    row.problem = problem;
    row.problemText = text;
}

// The amount and kind of a record: from the income and expense columns, or
// the amount with a kind column or its sign.
void ReadAmountAndKind(const QStringList& record, const Mapping& mapping, Row& row)
{
    std::optional<platform::Money> amount;
    QString amountText;
    // Income and expense columns, when either is mapped, take precedence over the amount and kind
    // columns.
    if (mapping.income >= 0 || mapping.expense >= 0) {
        const QString income = Cell(record, mapping.income);
        const QString expense = Cell(record, mapping.expense);
        // Both filled: the row gets a problem and keeps no amount.
        if (!income.isEmpty() && !expense.isEmpty()) {
            SetProblem(row, Problem::BadAmount, QStringLiteral("收入和支出都有金额，请只填一个"));
            return;
        }
        amountText = income.isEmpty() ? expense : income;
        // The kind follows whichever column is filled; with both empty the kind is expense and the
        // empty amount reports no amount.
        row.kind = income.isEmpty() ? kExpense : kIncome;
    } else {
        amountText = Cell(record, mapping.amount);
        row.kind = Cell(record, mapping.kind);
    }
    amount = ReadAmount(amountText);
    if (!amount) {
        SetProblem(row, Problem::BadAmount,
                   amountText.isEmpty() ? QStringLiteral("没有金额") : QStringLiteral("金额“%1”不是数字").arg(amountText));
        return;
    }
    // Only with an amount column and no kind: -30 becomes kind expense, amount 30. With a kind
    // given, a negative amount stays negative.
    if (mapping.income < 0 && mapping.expense < 0 && row.kind.isEmpty() && *amount < platform::Money()) {
        row.kind = kExpense;
        *amount = -*amount;
    }
    // An unknown kind is a problem, but the amount is still stored.
    if (!row.kind.isEmpty() && row.kind != kIncome && row.kind != kExpense)
        SetProblem(row, Problem::KindMismatch, QStringLiteral("收支“%1”应为“收入”或“支出”").arg(row.kind));
    row.entry.amount = *amount;
}

void ReadSubject(const QStringList& record, const Mapping& mapping, const QHash<QString, Subject>& subjects,
                 const SubjectChoices& choices, Row& row)
{
    row.subject = Cell(record, mapping.subject);
    if (row.subject.isEmpty()) {
        SetProblem(row, Problem::NoSubject, QStringLiteral("没有科目"));
        return;
    }
    // The name is looked up first; only an unknown name falls back to the chosen existing subject,
    // found by ID through every subject. A chosen ID that no longer exists leaves the subject
    // unknown.
    Subject subject = subjects.value(row.subject);
    const SubjectChoice choice = choices.value(row.subject);
    if (subject.id == kNoRow && choice.existing != kNoRow) {
        const auto mapped = std::find_if(subjects.cbegin(), subjects.cend(),
                                         [&](const Subject& s) { return s.id == choice.existing; });
        if (mapped != subjects.cend())
            subject = *mapped;
    }
    // When creation is chosen, the subject's ID stays kNoRow, which Batch takes as a subject to
    // create.
    if (subject.id == kNoRow && !choice.create) {
        SetProblem(row, Problem::UnknownSubject,
                   QStringLiteral("科目“%1”不存在：请对应到已有科目或新建").arg(row.subject));
        return;
    }
    row.entry.typeId = subject.id;
    // The kind is checked against IN_OUT only for existing subjects.
    if (subject.id != kNoRow && !row.kind.isEmpty() && row.kind != subject.inOut) {
        SetProblem(row, Problem::KindMismatch,
                   QStringLiteral("科目“%1”是%2科目，此行却是%3").arg(row.subject, subject.inOut, row.kind));
    }
}

// Short names for problems, used to group skipped rows in the summary and as the text of duplicate
// problems.
QString ProblemName(Problem problem)
{
    switch (problem) {
    case Problem::None: return QString();
    case Problem::BadDate: return QStringLiteral("日期不正确");
    case Problem::BadAmount: return QStringLiteral("金额不正确");
    case Problem::NoSubject: return QStringLiteral("没有科目");
    case Problem::UnknownSubject: return QStringLiteral("科目不存在");
    case Problem::UnknownAssociation: return QStringLiteral("社团不存在");
    case Problem::KindMismatch: return QStringLiteral("收支与科目不符");
    case Problem::ClosedPeriod: return QStringLiteral("所在期间已结账");
    case Problem::DuplicateInBook: return QStringLiteral("与帐中已有的流水重复");
    case Problem::DuplicateInFile: return QStringLiteral("与文件中前面的行重复");
    }
    return QString();
}

} // namespace

QString EncodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
}

Reading Read(const QByteArray& bytes, std::optional<Encoding> encoding, std::optional<QChar> separator)
{
    Reading reading;
    QByteArray body = bytes;
    // The mark is removed so it does not stick to the first header name; when no encoding is given
    // it also selects UTF-8.
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body.remove(0, 3);
    // A NUL byte means the file is not text, so it is refused before any decoding.
    if (body.contains('\0')) {
        reading.refusal = QStringLiteral("这不是文本格式的CSV文件。请在表格程序中另存为CSV后再导入。");
        return reading;
    }
    if (!encoding)
        encoding = bom || Decoded(body, Encoding::Utf8) ? Encoding::Utf8 : Encoding::Gb18030;
    const std::optional<QString> text = Decoded(body, *encoding);
    if (!text) {
        reading.refusal = QStringLiteral("文件不是%1编码的文本。请换一种编码，或在表格程序中另存为CSV后再导入。")
                              .arg(EncodingName(*encoding));
        return reading;
    }
    reading.sheet.encoding = *encoding;
    reading.sheet.separator = separator.value_or(DetectSeparator(*text));
    QList<QStringList> records = Records(*text, reading.sheet.separator);
    // A header and at least one data row are needed.
    if (records.size() < 2) {
        reading.refusal = QStringLiteral("文件中没有数据行：第一行应是列名，下面每行一笔流水。");
        return reading;
    }
    // The first record becomes the trimmed header, and takeFirst leaves only data in rows.
    for (const QString& name : records.takeFirst())
        reading.sheet.header.append(name.trimmed());
    reading.sheet.rows = std::move(records);
    return reading;
}

// Returns the first missing requirement, checked in order date, amount, subject, association;
// empty when the mapping is usable. The association is met either by a column or by a chosen
// association.
QString Mapping::Unusable() const
{
    if (date < 0)
        return QStringLiteral("没有日期列：请指定哪一列是日期。");
    if (amount < 0 && income < 0 && expense < 0)
        return QStringLiteral("没有金额列：请指定金额列，或收入列与支出列。");
    if (subject < 0)
        return QStringLiteral("没有科目列：请指定哪一列是科目。");
    if (association < 0 && dept == kNoRow)
        return QStringLiteral("请选择一个社团，或指定哪一列是社团名称。");
    return QString();
}

Mapping AutoMap(const QStringList& header)
{
    Mapping mapping;
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header[i].trimmed();
        // The first column with a matching name is kept and later ones are ignored; remark columns
        // are all collected.
        const auto take = [&](int& column) {
            if (column < 0)
                column = i;
        };
        if (name == QStringLiteral("日期") || name == QStringLiteral("发生时间"))
            take(mapping.date);
        else if (name == QStringLiteral("金额"))
            take(mapping.amount);
        else if (name == kIncome)
            take(mapping.income);
        else if (name == kExpense)
            take(mapping.expense);
        else if (name == QStringLiteral("收支") || name == QStringLiteral("收入\\支出") || name == QStringLiteral("收入/支出"))
            take(mapping.kind);
        else if (name == QStringLiteral("科目"))
            take(mapping.subject);
        else if (name == QStringLiteral("摘要") || name == QStringLiteral("备注"))
            mapping.remarks.append(i);
        else if (name == QStringLiteral("社团") || name == QStringLiteral("社团名称"))
            take(mapping.association);
    }
    return mapping;
}

RowId DeptNamed(platform::db::Connection& db, const QString& name)
{
    // Runs the full association query on each call; kNoRow when no association has this trimmed
    // name.
    return DeptsByName(db).value(name.trimmed(), kNoRow);
}

Preview MakePreview(platform::db::Connection& db, const Sheet& sheet, const Mapping& mapping,
                    const SubjectChoices& choices)
{
    // Subjects are read once; associations only when a column names them.
    const QHash<QString, Subject> subjects = SubjectsByName(db);
    const QHash<QString, RowId> depts = mapping.association >= 0 ? DeptsByName(db) : QHash<QString, RowId>();
    Preview preview;
    preview.rows.reserve(sheet.rows.size());
    QSet<RowId> deptsNamed;
    QSet<QString> unknown;
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        const QStringList& record = sheet.rows[i];
        Row row;
        row.line = int(i) + 2;
        const QString dateText = Cell(record, mapping.date);
        // A bad date is recorded but reading goes on, so the row still shows its amount and
        // subject.
        row.entry.date = ReadDate(dateText);
        if (!row.entry.date.isValid())
            SetProblem(row, Problem::BadDate, QStringLiteral("日期“%1”无法识别").arg(dateText));
        ReadAmountAndKind(record, mapping, row);
        ReadSubject(record, mapping, subjects, choices, row);
        // Each unknown subject name is listed once, in the order first seen, for the caller to map
        // or create.
        if (row.problem == Problem::UnknownSubject && !unknown.contains(row.subject)) {
            unknown.insert(row.subject);
            preview.unknownSubjects.append(row.subject);
        }
        QStringList remarks;
        for (const int column : mapping.remarks) {
            if (const QString cell = Cell(record, column); !cell.isEmpty())
                remarks.append(cell);
        }
        row.entry.memo = remarks.join(QLatin1Char(' '));
        // The chosen association applies unless a column is mapped, in which case the column's
        // name decides.
        row.entry.deptId = mapping.dept;
        if (mapping.association >= 0) {
            row.association = Cell(record, mapping.association);
            row.entry.deptId = depts.value(row.association, kNoRow);
            if (row.entry.deptId == kNoRow)
                SetProblem(row, Problem::UnknownAssociation, QStringLiteral("社团“%1”不存在").arg(row.association));
        }
        if (row.entry.deptId != kNoRow)
            deptsNamed.insert(row.entry.deptId);
        preview.rows.append(row);
    }

    // A second pass, once every association is known, so closing dates and book keys are read once
    // per association rather than per row.
    QHash<RowId, QDate> closedUntil;
    for (const RowId dept : deptsNamed)
        closedUntil.insert(dept, Periods::ClosedUntil(db, dept));
    const QSet<QString> book = BookKeys(db, deptsNamed);
    QSet<QString> earlier;
    for (Row& row : preview.rows) {
        // An association not in the map gives an invalid date, which skips the closed check.
        const QDate closed = closedUntil.value(row.entry.deptId);
        if (row.problem == Problem::None && closed.isValid() && row.entry.date <= closed)
            SetProblem(row, Problem::ClosedPeriod,
                       QStringLiteral("所在期间已结账（已结账至 %1）").arg(closed.toString(Qt::ISODate)));
        // Only clean rows are checked and recorded, so a row with another problem never makes a
        // later row a duplicate.
        if (row.problem == Problem::None) {
            const QString key = EntryKey(row.entry.deptId, row.entry.date, row.entry.amount, SubjectKey(row), row.entry.memo);
            if (book.contains(key))
                SetProblem(row, Problem::DuplicateInBook, ProblemName(Problem::DuplicateInBook));
            else if (earlier.contains(key))
                SetProblem(row, Problem::DuplicateInFile, ProblemName(Problem::DuplicateInFile));
            earlier.insert(key);
        }
        // Only clean rows start ticked.
        row.ticked = row.problem == Problem::None;
    }
    return preview;
}

namespace {
// The ticked rows as a batch for the Ledger, the others skipped.
Ledger::EntryBatch Batch(const Preview& preview, Summary& summary)
{
    Ledger::EntryBatch batch;
    QHash<QString, int> newSubjects;
    for (const Row& row : preview.rows) {
        // Rows that are unticked or may not be ticked go to the skipped list with their problem.
        if (!row.ticked || !row.MayTick()) {
            summary.skipped.append(row);
            continue;
        }
        int newSubject = -1;
        if (row.entry.typeId == kNoRow) {
            // Each new subject name gets one index in batch.newSubjects, the current size meaning
            // not yet seen: rows with new subjects A, B, A get 0, 1, 0. A new subject with no kind
            // is made an income subject.
            newSubject = newSubjects.value(row.subject, int(batch.newSubjects.size()));
            if (newSubject == batch.newSubjects.size()) {
                newSubjects.insert(row.subject, newSubject);
                batch.newSubjects.append({row.subject, row.kind.isEmpty() ? kIncome : row.kind});
            }
        }
        batch.entries.append(row.entry);
        // Runs parallel to entries: -1 for an entry whose subject exists.
        batch.newSubjectOf.append(newSubject);
    }
    return batch;
}
} // namespace

Summary Commit(platform::db::Connection& db, const Preview& preview)
{
    Summary summary;
    const Ledger::EntryBatch batch = Batch(preview, summary);
    summary.outcome = Ledger::AddEntries(db, batch);
    // All entries count only when the ledger reports Done; otherwise none, while the skipped rows
    // are still listed.
    summary.imported = summary.outcome.Done() ? int(batch.entries.size()) : 0;
    return summary;
}

Summary DryRun(const Preview& preview)
{
    Summary summary;
    // The same batch without the database, so the count matches what Commit would attempt.
    summary.imported = int(Batch(preview, summary).entries.size());
    return summary;
}

QString SummaryText(const Summary& summary)
{
    QString text = QStringLiteral("导入 %1 条，跳过 %2 条。").arg(summary.imported).arg(summary.skipped.size());
    // QMap sorts the reasons by their text; clean rows that were unticked count under the unticked
    // label.
    QMap<QString, int> reasons;
    for (const Row& row : summary.skipped)
        ++reasons[row.problem == Problem::None ? QStringLiteral("未勾选") : ProblemName(row.problem)];
    for (auto reason = reasons.cbegin(); reason != reasons.cend(); ++reason)
        text += QStringLiteral("\n%1：%2 条").arg(reason.key()).arg(reason.value());
    return text;
}

QStringList SkippedLines(const Summary& summary)
{
    QStringList lines;
    for (const Row& row : summary.skipped) {
        // Each skipped row gives its file line and its problem text, or the unticked label for a
        // clean row.
        lines.append(QStringLiteral("第 %1 行：%2").arg(row.line).arg(row.problem == Problem::None ? QStringLiteral("未勾选")
                                                                                               : row.problemText));
    }
    return lines;
}

} // namespace Import
