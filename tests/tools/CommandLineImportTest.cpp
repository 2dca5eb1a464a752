// varnholt-db import: a spreadsheet's CSV file into an association's
// cash-flow book from the command line, with the program's rules and a line
// for every row not taken.
#include "FileDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Outcome of one tool run: its exit code and all it wrote to standard output and standard error,
// each decoded as UTF-8.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// Each test gets a fresh temporary folder, and SetUp builds the demo book there with "init
// --demo", so every test starts from the same DB.mdb and nothing is shared between tests.
class CommandLineImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the folder, every later run and file would have nowhere to go, so the test stops
        // here.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(Tool({QStringLiteral("init"), QStringLiteral("--demo")}).exitCode, 0);
    }

    // Runs the tool at VARNHOLT_DB inside the fixture folder, so it finds DB.mdb there, and waits
    // up to 60 s; a timeout is recorded as a failure, but whatever output was gathered is still
    // returned.
    ToolRun Tool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(VARNHOLT_DB), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }
    ToolRun Import(const QString& file, QStringList options = {})
    {
        return Tool(QStringList{QStringLiteral("import"), QStringLiteral("--dept"), QStringLiteral("合唱团"), file} + options);
    }

    QString WriteFile(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir.filePath(name);
        Write(path, contents);
        return path;
    }
    int Count(const QString& table)
    {
        // Reads DB.mdb directly instead of through the tool, so the counts do not depend on the
        // code under test; table is pasted into the SQL unquoted and must be a bare table name.
        return ScalarIn(m_dir.filePath(QStringLiteral("DB.mdb")), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    QTemporaryDir m_dir;
};

// As a Chinese spreadsheet program saves it: GB18030, tabs. A row equal to the
// demo book's entry, a date and a subject that do not read are listed; the
// dry run writes nothing, the import writes the rest, and a second import
// finds them all in the book.
const char kSheet[] = "日期\t金额\t科目\t备注\n"
                      "2006-09-05\t1200\t会费收入\t秋季学期会费\n"
                      "2024-03-05\t50\t会费收入\t补交\n"
                      "2024/3/6\t-20.5\t办公用品\t复印\n"
                      "3月7日\t10\t会费收入\t\n"
                      "2024-03-08\t10\t门票\t\n";

TEST_F(CommandLineImport, DryRunThenImportReportEveryRowNotTaken)
{
    // The sheet is stored as GB18030 bytes, and this dry run passes no --encoding, so the tool
    // must recognise the encoding by itself; the real import below names it.
    const QString file = WriteFile(QStringLiteral("账本.csv"), QStringEncoder("GB18030").encode(QString::fromUtf8(kSheet)));
    const int entries = Count(QStringLiteral("T_WASTE_BOOK"));
    const int records = Count(QStringLiteral("T_AUDIT"));
    const QString skipped = QStringLiteral("第 2 行：与帐中已有的流水重复\n"
                                           "第 5 行：日期“3月7日”无法识别\n"
                                           "第 6 行：科目“门票”不存在：请对应到已有科目或新建\n");

    const ToolRun dry = Import(file, {QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.startsWith(QStringLiteral("试运行，数据库没有改动。\n导入 2 条，跳过 3 条。\n")))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.endsWith(skipped)) << dry.out.toStdString();
    // The dry run reports exactly what the import will do, yet both counts stay at the baseline.
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")), entries);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), records);

    const ToolRun done = Import(file, {QStringLiteral("--encoding"), QStringLiteral("gb18030")});
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.startsWith(QStringLiteral("导入 2 条，跳过 3 条。\n"))) << done.out.toStdString();
    EXPECT_TRUE(done.out.endsWith(skipped));
    // Each imported row adds one book entry and one audit record: two rows, so +2 in both tables.
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")), entries + 2);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), records + 2);
    // The row entered as -20.5 is found by its subject and memo, and AMOUNT holds 20.5, so the
    // sign from the sheet is not stored in that column.
    EXPECT_EQ(ScalarIn(m_dir.filePath(QStringLiteral("DB.mdb")),
                       QStringLiteral("SELECT A.AMOUNT FROM T_WASTE_BOOK A, T_WASTE_BOOK_TYPE B WHERE A.TYPEID=B.ID "
                                      "AND B.NAME='办公用品' AND A.MEMO1='复印'"))
                  .toDouble(),
              20.5);

    // With no options on this run, the two rows taken last time now match entries in the book, so
    // all 5 rows are skipped and the entry count stays at +2.
    const ToolRun again = Import(file);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("导入 0 条，跳过 5 条。\n"))) << again.out.toStdString();
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")), entries + 2);
}

// What cannot be imported ends the tool with a failure and its reason, and the
// books stay as they were.
TEST_F(CommandLineImport, RefusedImportsChangeNothing)
{
    const QString gb = WriteFile(QStringLiteral("gb.csv"), QStringEncoder("GB18030").encode(QString::fromUtf8(kSheet)));
    // A few bytes that are not text, saved under a spreadsheet extension.
    const QString binary = WriteFile(QStringLiteral("book.xlsx"), QByteArray("PK\x03\x04\x14\x00\x06\x00", 8));
    const QString noDate = WriteFile(QStringLiteral("nodate.csv"), QByteArray("金额,科目\n5,会费收入\n"));
    const int entries = Count(QStringLiteral("T_WASTE_BOOK"));
    const struct {
        const char* name;
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {"GB18030 read as UTF-8", {QStringLiteral("import"), QStringLiteral("--dept"), QStringLiteral("合唱团"), gb,
                                   QStringLiteral("--encoding"), QStringLiteral("utf-8")}, "文件不是UTF-8编码的文本"},
        {"binary", {QStringLiteral("import"), QStringLiteral("--dept"), QStringLiteral("合唱团"), binary}, "这不是文本格式的CSV文件"},
        {"no date column", {QStringLiteral("import"), QStringLiteral("--dept"), QStringLiteral("合唱团"), noDate}, "没有日期列"},
        {"unknown association", {QStringLiteral("import"), QStringLiteral("--dept"), QStringLiteral("读书会"), gb}, "社团“读书会”不存在"},
        {"no association", {QStringLiteral("import"), gb}, "--dept is required"},
    };
    // Each case must exit with 1, give its reason on standard error and print nothing on standard
    // output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // After all five refusals the book has exactly as many entries as before.
    EXPECT_EQ(Count(QStringLiteral("T_WASTE_BOOK")), entries);
}

} // namespace
