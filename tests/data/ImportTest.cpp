// Cash-flow entries imported from spreadsheets' CSV files: the encodings and
// separators they come in, rows that do not read, unknown subjects mapped or
// created, duplicates of the book and of the file, refused files, and the
// commit's all or nothing.
#include "DatabaseFixture.h"

#include "data/Import.h"
#include "data/Periods.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "platform/db/Query.h"

#include <QStringEncoder>

#include <vector>

namespace {

using Import::Problem;

// The literal's bytes as they are, with no byte order mark.
QByteArray Utf8(const char* text) { return QByteArray(text); }
// The three bytes of the UTF-8 byte order mark in front of the text.
QByteArray Bom(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }
// Re-encodes the UTF-8 source text as GB18030 bytes, as a file saved in that encoding would hold.
QByteArray Gb18030(const char* text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(QString::fromUtf8(text));
}

// One file: its bytes, and the encoding and separator Read must detect. It also gives the subject
// choices, the problem of each data row expected in the preview, and the entries expected added.
struct ImportCase {
    const char* name;
    QByteArray file;
    Import::Encoding encoding;
    char separator;
    // Subject names: mapped to 会费 ("=会费") or created ("+").
    std::vector<std::pair<const char*, const char*>> subjectChoices;
    std::vector<Problem> problems;  // per row, in file order
    // The entries the import adds, "date amount subject(kind) remarks", in file order.
    std::vector<const char*> added;
};

} // namespace

// Two associations of different types, two subjects of opposite kinds, and one entry already in
// the book for the duplicate checks.
class ImportTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        m_dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
        m_other = AddDept(QStringLiteral("话剧社"), AddType(QStringLiteral("艺术类")));
        m_dues = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddSubject(QStringLiteral("器材"), QStringLiteral("支出"));
        // Already in the book: a file row equal to it is a duplicate.
        AddEntry(m_dept, m_dues, 50, QStringLiteral("2024-03-01"), QStringLiteral("三月会费"));
    }

    // The table name is pasted into the statement text.
    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // The association's entries after the one made above, as the user reads them.
    QStringList Entries(RowId dept)
    {
        QStringList entries;
        platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT A.DATE,A.AMOUNT,B.NAME,B.IN_OUT,A.MEMO1 FROM "
                                                              "T_WASTE_BOOK A,T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID "
                                                              "AND A.DEPTID=%1 ORDER BY A.ID")
                                                   .arg(dept));
        while (reader.Next()) {
            // Amounts go through Money::ToText, so 12.50 reads as 12.5 and 1,200.00 as 1200. The
            // trim drops the trailing space left by an empty memo.
            entries << QStringLiteral("%1 %2 %3(%4) %5")
                           .arg(reader.Fields(0).AsDateTime().date().toString(Qt::ISODate),
                                platform::Money::FromValue(reader.Fields(1).Value()).ToText(), reader.AsString(2),
                                reader.AsString(3), reader.AsString(4))
                           .trimmed();
        }
        // mid(1) drops the fixture's entry, the first by ID, and only for m_dept, which owns it.
        return entries.mid(dept == m_dept ? 1 : 0);
    }

    // "+" asks for the subject to be created. Any other choice maps the name to m_dues, whatever
    // follows the "=".
    Import::SubjectChoices Choices(const ImportCase& c)
    {
        Import::SubjectChoices choices;
        for (const auto& [name, choice] : c.subjectChoices) {
            Import::SubjectChoice& made = choices[QString::fromUtf8(name)];
            if (QString::fromUtf8(choice) == QStringLiteral("+"))
                made.create = true;
            else
                made.existing = m_dues;
        }
        return choices;
    }

    RowId m_dept = kNoRow;
    RowId m_other = kNoRow;
    RowId m_dues = kNoRow;
};

TEST_F(ImportTest, FilesAsSpreadsheetsSaveThemArePreviewedAndTheTickedRowsImported)
{
    using Import::Encoding;
    // In the duplicate case, 50.00 with the same memo matches the fixture's 50 as a duplicate of
    // the book. 7.0 repeats the 7 before it as a duplicate of the file, while a different memo
    // makes the last 7 a new entry.
    const ImportCase cases[] = {
        {"UTF-8 without a byte order mark, commas, the sign gives the kind",
         Utf8("日期,金额,科目,备注\n2024-03-05,12.50,会费,新生\r\n2024/3/6,-30,器材,谱架\n"), Encoding::Utf8, ',', {},
         {Problem::None, Problem::None},
         {"2024-03-05 12.5 会费(收入) 新生", "2024-03-06 30 器材(支出) 谱架"}},
        {"UTF-8 with a byte order mark, semicolons, quoted fields",
         Bom("日期;金额;科目;摘要;备注\n2024年3月7日;\"1,200.00\";会费;\"社费; 全年\";\"两行\n备注\"\n"), Encoding::Utf8, ';', {},
         {Problem::None}, {"2024-03-07 1200 会费(收入) 社费; 全年 两行\n备注"}},
        {"GB18030, tabs, income and expense columns", Gb18030("日期\t收入\t支出\t科目\n2024-04-01\t\t88\t器材\n2024-04-02\t¥20\t\t会费\n"),
         Encoding::Gb18030, '\t', {}, {Problem::None, Problem::None},
         {"2024-04-01 88 器材(支出)", "2024-04-02 20 会费(收入)"}},
        {"rows that do not read",
         Utf8("日期,金额,科目\n2024-02-30,5,会费\n2024-03-08,五元,会费\n2024-03-08,\"12,50\",会费\n2024-03-08,5,\n2024-03-09,-5,会费\n"),
         Encoding::Utf8, ',', {},
         {Problem::BadDate, Problem::BadAmount, Problem::BadAmount, Problem::NoSubject, Problem::KindMismatch}, {}},
        {"duplicates of the book and of the file",
         Utf8("日期,金额,科目,备注\n2024-03-01,50.00,会费,三月会费\n2024-03-02,7,会费,\n2024-03-02,7.0,会费,\n2024-03-02,7,会费,另一笔\n"),
         Encoding::Utf8, ',', {}, {Problem::DuplicateInBook, Problem::None, Problem::DuplicateInFile, Problem::None},
         {"2024-03-02 7 会费(收入)", "2024-03-02 7 会费(收入) 另一笔"}},
        {"unknown subjects: one mapped, one created, one left",
         Utf8("日期,金额,科目\n2024-05-01,10,社费\n2024-05-02,-15,印刷\n2024-05-02,-15,印刷\n2024-05-04,1,杂项\n"), Encoding::Utf8, ',',
         {{"社费", "=会费"}, {"印刷", "+"}}, {Problem::None, Problem::None, Problem::DuplicateInFile, Problem::UnknownSubject},
         {"2024-05-01 10 会费(收入)", "2024-05-02 15 印刷(支出)"}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before each case, so the differences below measure this case alone.
        const int entries = Count(QStringLiteral("T_WASTE_BOOK"));
        const int records = Count(QStringLiteral("T_AUDIT"));
        const Import::Reading reading = Import::Read(c.file);
        ASSERT_TRUE(reading.refusal.isEmpty()) << reading.refusal.toStdString();
        EXPECT_EQ(reading.sheet.encoding, c.encoding);
        EXPECT_EQ(reading.sheet.separator, QLatin1Char(c.separator));
        Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
        // These files have no association column, so the association is set by hand; without it
        // Unusable refuses the mapping.
        mapping.dept = m_dept;
        ASSERT_TRUE(mapping.Unusable().isEmpty()) << mapping.Unusable().toStdString();

        const Import::SubjectChoices choices = Choices(c);
        const Import::Preview preview = Import::MakePreview(*DM->DB, reading.sheet, mapping, choices);
        std::vector<Problem> problems;
        for (const Import::Row& row : preview.rows) {
            problems.push_back(row.problem);
            // A row comes ticked exactly when it has no problem, and only rows with a problem
            // carry problem text.
            EXPECT_EQ(row.ticked, row.problem == Problem::None) << "line " << row.line;
            EXPECT_EQ(row.problemText.isEmpty(), row.problem == Problem::None) << "line " << row.line;
        }
        EXPECT_EQ(problems, c.problems);

        const Import::Summary summary = Import::Commit(*DM->DB, preview);
        ASSERT_TRUE(summary.outcome.Done());
        QStringList expected;
        for (const char* entry : c.added)
            expected << QString::fromUtf8(entry);
        EXPECT_EQ(Entries(m_dept), expected);
        EXPECT_EQ(summary.imported, int(c.added.size()));
        // Every previewed row that was not imported is listed as skipped.
        EXPECT_EQ(summary.skipped.size(), preview.rows.size() - qsizetype(c.added.size()));
        EXPECT_TRUE(Import::SummaryText(summary).startsWith(
            QStringLiteral("导入 %1 条，跳过 %2 条。").arg(c.added.size()).arg(summary.skipped.size())));
        // Every entry and every subject created has its audit record.
        const int created = Count(QStringLiteral("T_WASTE_BOOK_TYPE")) - 2;
        EXPECT_EQ(Count(QStringLiteral("T_AUDIT")) - records, int(c.added.size()) + created);
        EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")) - entries, int(c.added.size()));
        // Deletes every entry but the lowest ID, the fixture's, so the next case starts from the
        // same book. Audit records and created subjects stay.
        Sql(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID>(SELECT MIN(ID) FROM T_WASTE_BOOK)"));
    }
}

// A duplicate the user ticks is imported; the association may come from a
// column, where an unknown one stops its row.
TEST_F(ImportTest, TheUserDecidesOnDuplicatesAndAColumnNamesTheAssociation)
{
    // The first column names the association of each row: both existing associations and one name
    // that is not in the book.
    const Import::Reading reading = Import::Read(
        Utf8("社团,日期,金额,科目,备注\n合唱团,2024-03-01,50,会费,三月会费\n话剧社,2024-03-01,50,会费,三月会费\n读书会,2024-03-01,5,会费,\n"));
    const Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
    // AutoMap finds the association column by its header, here column 0.
    ASSERT_EQ(mapping.association, 0);
    Import::Preview preview = Import::MakePreview(*DM->DB, reading.sheet, mapping);
    ASSERT_EQ(preview.rows.size(), 3);
    // Row 0 equals the fixture's entry. Row 1 has the same values for the other association and is
    // not a duplicate, so duplicates are judged per association.
    EXPECT_EQ(preview.rows[0].problem, Problem::DuplicateInBook);
    EXPECT_EQ(preview.rows[1].problem, Problem::None);
    EXPECT_EQ(preview.rows[2].problem, Problem::UnknownAssociation);
    EXPECT_EQ(preview.rows[2].problemText, QStringLiteral("社团“读书会”不存在"));
    // Ticking the duplicate by hand is enough for Commit to import it.
    preview.rows[0].ticked = true;

    const Import::Summary summary = Import::Commit(*DM->DB, preview);
    ASSERT_TRUE(summary.outcome.Done());
    EXPECT_EQ(Entries(m_dept), QStringList{QStringLiteral("2024-03-01 50 会费(收入) 三月会费")});
    EXPECT_EQ(Entries(m_other), QStringList{QStringLiteral("2024-03-01 50 会费(收入) 三月会费")});
    EXPECT_EQ(Import::SkippedLines(summary), QStringList{QStringLiteral("第 4 行：社团“读书会”不存在")});
}

// A row dated in its association's closed period is shown with the closing
// date and cannot be ticked; the rows after the period import.
TEST_F(ImportTest, ARowInAClosedPeriodIsShownAndNotImported)
{
    // Closes the books through 2024-03-31, passing kNoRow as the association.
    ASSERT_TRUE(Periods::Close(*DM->DB, QDate(2024, 3, 31), kNoRow).Done());
    const Import::Reading reading = Import::Read(Utf8("日期,金额,科目\n2024-03-31,5,会费\n2024-04-01,6,会费\n"));
    Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
    mapping.dept = m_dept;
    Import::Preview preview = Import::MakePreview(*DM->DB, reading.sheet, mapping);
    ASSERT_EQ(preview.rows.size(), 2);
    EXPECT_EQ(preview.rows[0].problem, Problem::ClosedPeriod);
    EXPECT_EQ(preview.rows[0].problemText, QStringLiteral("所在期间已结账（已结账至 2024-03-31）"));
    EXPECT_FALSE(preview.rows[0].MayTick());
    preview.rows[0].ticked = true;  // as a hand would try

    const Import::Summary summary = Import::Commit(*DM->DB, preview);
    ASSERT_TRUE(summary.outcome.Done());
    EXPECT_EQ(Entries(m_dept), QStringList{QStringLiteral("2024-04-01 6 会费(收入)")});
}

// What cannot be imported is refused before anything is read into the books.
TEST_F(ImportTest, FilesThatAreNoUsableTableAreRefused)
{
    const struct {
        const char* name;
        QByteArray file;
        const char* refusal;
    } refused[] = {
        {"binary", QByteArray("PK\x03\x04\x00\x00日期", 10), "这不是文本格式的CSV文件"},
        {"empty", QByteArray(), "文件中没有数据行"},
        {"a header only", Bom("日期,金额,科目\n\n"), "文件中没有数据行"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Only the start of the refusal is checked; more text may follow it.
        EXPECT_TRUE(Import::Read(r.file).refusal.startsWith(QString::fromUtf8(r.refusal)));
    }
    // GB18030 bytes read as UTF-8 at the user's choice are no text in it.
    EXPECT_FALSE(Import::Read(Gb18030("日期,金额\n2024-01-01,1\n"), Import::Encoding::Utf8).refusal.isEmpty());

    const struct {
        const char* header;
        const char* unusable;
    } unusable[] = {
        {"金额,科目", "没有日期列"},
        {"日期,科目,说明", "没有金额列"},
        {"日期,收入,备注", "没有科目列"},
    };
    for (const auto& u : unusable) {
        SCOPED_TRACE(u.header);
        // Each header lacks exactly one required column, and Unusable must name that one first.
        Import::Mapping mapping = Import::AutoMap(QString::fromUtf8(u.header).split(QLatin1Char(',')));
        mapping.dept = m_dept;
        EXPECT_TRUE(mapping.Unusable().startsWith(QString::fromUtf8(u.unusable)));
    }
    // With every column present but no association set, Unusable asks for one.
    EXPECT_TRUE(Import::AutoMap({QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("科目")})
                    .Unusable()
                    .startsWith(QStringLiteral("请选择一个社团")));
}

// A failure after part of the import is written (the subject created, the
// entries refused) leaves the books as they were, audit trail included; so
// does a user who may only read.
TEST_F(ImportTest, ACommitThatFailsHalfwayWritesNothing)
{
    const Import::Reading reading = Import::Read(Utf8("日期,金额,科目\n2024-05-01,10,会费\n2024-05-02,-15,印刷\n"));
    Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
    mapping.dept = m_dept;
    Import::SubjectChoices choices;
    choices[QStringLiteral("印刷")].create = true;
    // The preview is made before writes are refused, so only Commit meets the failure. The new
    // subject is created first and must then be rolled back.
    const Import::Preview preview = Import::MakePreview(*DM->DB, reading.sheet, mapping, choices);
    const int subjects = Count(QStringLiteral("T_WASTE_BOOK_TYPE"));
    const int entries = Count(QStringLiteral("T_WASTE_BOOK"));
    const int records = Count(QStringLiteral("T_AUDIT"));

    RefuseWrites(QStringLiteral("INSERT"), QStringLiteral("T_WASTE_BOOK"), QStringLiteral("no entries today"));
    const Import::Summary failed = Import::Commit(*DM->DB, preview);
    EXPECT_EQ(failed.outcome.refusal, Refusal::Failed);
    EXPECT_EQ(failed.imported, 0);
    // The outcome carries the statement that failed.
    EXPECT_TRUE(failed.outcome.statement.startsWith(QStringLiteral("INSERT INTO T_WASTE_BOOK(")));
    AllowWrites(QStringLiteral("T_WASTE_BOOK"));

    // With only the right to read, Commit is refused as ReadOnly rather than failing at a
    // statement.
    Users::SetSessionRight(Users::kReadOnlyRight);
    EXPECT_EQ(Import::Commit(*DM->DB, preview).outcome.refusal, Refusal::ReadOnly);

    // Neither commit left a subject, an entry, an audit record or an open transaction behind.
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK_TYPE")), subjects);
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")), entries);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), records);
    EXPECT_FALSE(DM->DB->InTransaction());
}
