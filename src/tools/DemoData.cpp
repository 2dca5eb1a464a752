/*
 * Fills a database file with a small sample data set in one transaction: three association types,
 * three associations under them, six subjects, five fixed assets and ten book entries. The int
 * each insert returns is used by later rows as the new row's ID. The order therefore matters:
 * types come before associations, and associations and subjects before assets and entries. Fill
 * opens a connection on the given path, builds a Writer on its engine, runs every insert and
 * commits at the end.
 */
#include "tools/DemoData.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "tools/InsertRow.h"

#include <QVariantList>

#include <utility>

namespace DemoData {

namespace {

// Writes the statements as they stand, for the file's engine; a null text is NULL.
class Writer {
public:
    // Holds the engine by reference, so the connection must outlive the Writer, as it does in
    // Fill.
    explicit Writer(platform::db::Engine& engine) : m_engine(engine) {}

    int Insert(const QString& statement, QVariantList values)
    {
        return InsertRow(m_engine, statement, std::move(values));
    }

private:
    platform::db::Engine& m_engine;
};

void FillWith(Writer& w)
{
    // The types are written with UPID 0. The first two returned IDs are kept as parents for the
    // associations.
    const int culture = w.Insert(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES (?, 0)"), {QStringLiteral("文化艺术类")});
    const int sports = w.Insert(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES (?, 0)"), {QStringLiteral("体育运动类")});
    w.Insert(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES (?, 0)"), {QStringLiteral("学术科技类")});

    // Each association's UPID is the ID returned for its type.
    const QString deptSql = QStringLiteral(
        "INSERT INTO T_DEPT (NAME, UPID, MANAGER, MANAGER_TEL, BASIC_THING, FOUND_DATE) VALUES (?, ?, ?, ?, ?, ?)");
    const int choir = w.Insert(deptSql, {QStringLiteral("合唱团"), culture, QStringLiteral("王芳"),
                                         QStringLiteral("13800000001"),
                                         QStringLiteral("每周三晚排练，参加校园艺术节演出。"),
                                         QStringLiteral("2001-09-15")});
    const int drama = w.Insert(deptSql, {QStringLiteral("话剧社"), culture, QStringLiteral("李雷"),
                                         QStringLiteral("13800000002"),
                                         QStringLiteral("每学期排演一部大戏。"), QStringLiteral("2003-03-01")});
    const int football = w.Insert(deptSql, {QStringLiteral("足球协会"), sports, QStringLiteral("张伟"),
                                            QStringLiteral("13800000003"),
                                            QStringLiteral("组织院系足球联赛。"), QStringLiteral("1999-10-10")});

    // IN_OUT holds the same texts the subject editor uses, "收入" or "支出".
    const QString subjectSql = QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE (NAME, IN_OUT) VALUES (?, ?)");
    const int fees = w.Insert(subjectSql, {QStringLiteral("会费收入"), QStringLiteral("收入")});
    const int grant = w.Insert(subjectSql, {QStringLiteral("学校拨款"), QStringLiteral("收入")});
    const int sponsor = w.Insert(subjectSql, {QStringLiteral("赞助收入"), QStringLiteral("收入")});
    const int events = w.Insert(subjectSql, {QStringLiteral("活动经费"), QStringLiteral("支出")});
    const int equipment = w.Insert(subjectSql, {QStringLiteral("器材购置"), QStringLiteral("支出")});
    const int office = w.Insert(subjectSql, {QStringLiteral("办公用品"), QStringLiteral("支出")});

    const QString fixedSql = QStringLiteral(
        "INSERT INTO T_FIXED_ASSETS (DEPTID, NAME, BEGIN_USE_DATE, STATUS, FIRST_PRICE, MEMO1) VALUES (?, ?, ?, ?, ?, ?)");
    // DEPTID is the ID returned for the association; prices are doubles, such as 3500.5.
    w.Insert(fixedSql, {choir, QStringLiteral("钢琴"), QStringLiteral("2002-03-01"), QStringLiteral("良好"), 12800.0, QStringLiteral("琴房使用")});
    w.Insert(fixedSql, {choir, QStringLiteral("音响设备"), QStringLiteral("2004-05-20"), QStringLiteral("堪用"), 3500.5, QString()});
    w.Insert(fixedSql, {drama, QStringLiteral("舞台灯光"), QStringLiteral("2005-11-02"), QStringLiteral("新品"), 2200.0, QStringLiteral("演出专用")});
    w.Insert(fixedSql, {football, QStringLiteral("比赛用球"), QStringLiteral("2006-04-12"), QStringLiteral("报废"), 450.0, QString()});
    w.Insert(fixedSql, {football, QStringLiteral("球门网"), QStringLiteral("2006-04-12"), QStringLiteral("良好"), 880.0, QString()});

    // DATE is quoted because it is an SQL keyword.
    const QString entrySql = QStringLiteral(
        "INSERT INTO T_WASTE_BOOK (DEPTID, \"DATE\", TYPEID, AMOUNT, MEMO1) VALUES (?, ?, ?, ?, ?)");
    // Plain values, converted row by row in the loop below: dates from Latin-1 and memos from
    // UTF-8, since the memos hold Chinese text.
    const struct {
        int dept;
        const char* date;
        int subject;
        double amount;
        const char* memo;
    } entries[] = {
        {choir, "2006-09-05", fees, 1200.0, "秋季学期会费"},
        {choir, "2006-09-20", grant, 3000.0, "学校活动拨款"},
        {choir, "2006-10-08", events, 860.5, "艺术节演出服装"},
        {choir, "2006-11-15", office, 120.5, "乐谱复印"},
        {drama, "2006-09-12", fees, 800.0, "新社员会费"},
        {drama, "2006-10-30", sponsor, 1500.0, "书店赞助"},
        {drama, "2006-12-01", events, 2100.0, "年度大戏场租"},
        {football, "2006-09-10", grant, 2000.0, "联赛经费"},
        {football, "2006-09-25", equipment, 1350.0, "新球衣"},
        {football, "2006-10-18", events, 640.0, "裁判补贴"},
    };
    for (const auto& e : entries)
        w.Insert(entrySql, {e.dept, QString::fromLatin1(e.date), e.subject, e.amount, QString::fromUtf8(e.memo)});
}

} // namespace

void Fill(const QString& filePath)
{
    platform::db::Connection db;
    // The connection string is "Data Source=" followed by the path as given.
    db.SetConnectionString(QStringLiteral("Data Source=") + filePath);
    // The transaction is opened before the first insert and committed after the last, so all rows
    // are written together.
    platform::db::Transaction transaction(db);
    Writer writer(db.GetEngine());
    FillWith(writer);
    transaction.Commit();
}

} // namespace DemoData
