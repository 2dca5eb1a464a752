/*
 * Checks that each data-layer writer leaves audit rows in T_AUDIT, and what they hold. SetUp pins
 * the clock and the actor, then creates one type, one association and one subject. Records reads
 * T_AUDIT back in ID order and parses each row's before and after JSON. The tests cover one record
 * per written row for each writer, and the records a cascading deletion leaves. They also check
 * that a failed write or a failed record leaves neither, and that Audit::ListStatement narrows the
 * list by each filter field.
 */
#include "DatabaseFixture.h"

#include "data/Audit.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/uClassData.h"
#include "ui/uPublic.h"
#include "platform/Clock.h"
#include "data/dbmodule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace {

// One T_AUDIT row as Records returns it: the text columns as strings, and BEFORE_VALUES and
// AFTER_VALUES parsed into JSON objects.
struct Record {
    QString user;
    QString action;
    QString table;
    QString rowId;
    QString deptId;
    QJsonObject before;
    QJsonObject after;
};

QJsonObject Values(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

} // namespace

class AuditTrail : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        platform::Clock::Set(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 30)));
        // The first argument is checked as USER_ID 1 and the second as USER_NAME ADMIN.
        Audit::SetActor(QStringLiteral("1"), QStringLiteral("ADMIN"));
        // These fixture writes leave no audit rows: the first test expects exactly one record
        // after its first write, and the second test expects exactly four.
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    }

    // The condition is pasted into the statement text as given; the default "1=1" selects every
    // row. Rows come back in ID order, so back() is the newest.
    std::vector<Record> Records(const QString& condition = QStringLiteral("1=1"))
    {
        OpenQuery(DM->temQry, QStringLiteral("SELECT * FROM T_AUDIT WHERE ") + condition + QStringLiteral(" ORDER BY ID"));
        std::vector<Record> records;
        for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next()) {
            // Reads a column of the current row of the shared DM->temQry, so it is only valid
            // inside the loop.
            const auto field = [](const char* name) { return DM->temQry->FieldByName(QString::fromLatin1(name)).AsString(); };
            records.push_back({field("USER_NAME"), field("ACTION"), field("TABLE_NAME"), field("ROW_ID"), field("DEPTID"),
                               Values(field("BEFORE_VALUES")), Values(field("AFTER_VALUES"))});
        }
        return records;
    }

    int type = 0;
    int dept = 0;
    int subject = 0;
};

// The writes run in table order and depend on one another: each modify and delete targets the row
// its table's add just made, found through lastId.
TEST_F(AuditTrail, EveryWriterLeavesOneRecordPerRowWithItsValuesBeforeAndAfter)
{
    // MAX(ID) of the table: the row just added, and the row a following modify or delete works on.
    const auto lastId = [this](const char* table) {
        return Scalar(QStringLiteral("SELECT MAX(ID) FROM ") + QString::fromLatin1(table)).toInt();
    };
    // Each write, the table and the action it is recorded with, and one value
    // before and after ("" where the row did not or no longer exists).
    const struct {
        std::function<void()> write;
        const char* table;
        const char* action;
        const char* column;
        const char* before;
        const char* after;
    } writes[] = {
        {[&] { Account->AddFixedAsset(AssetOf(dept, QStringLiteral("钢琴"), QStringLiteral("新品"), QStringLiteral("12.50"),
                                              QString(), QStringLiteral("2024-03-01"))); },
         "T_FIXED_ASSETS", "新增", "FIRST_PRICE", "", "12.5"},
        {[&] { Account->ModifyFixedAsset(AssetOf(dept, QStringLiteral("钢琴"), QStringLiteral("良好"), QStringLiteral("13"),
                                                 QString(), QStringLiteral("2024-03-01"), lastId("T_FIXED_ASSETS"))); },
         "T_FIXED_ASSETS", "修改", "STATUS", "新品", "良好"},
        {[&] { Account->DeleteFixedAsset(lastId("T_FIXED_ASSETS")); }, "T_FIXED_ASSETS", "删除", "NAME", "钢琴", ""},
        {[&] { Account->AddWasteEntry(EntryOf(dept, QStringLiteral("2024-03-02"), subject, QStringLiteral("100"),
                                              QStringLiteral("会费"))); },
         "T_WASTE_BOOK", "新增", "AMOUNT", "", "100"},
        {[&] { Account->ModifyWasteEntry(EntryOf(dept, QStringLiteral("2024-03-02"), subject, QStringLiteral("90"),
                                                 QStringLiteral("会费"), lastId("T_WASTE_BOOK"))); },
         "T_WASTE_BOOK", "修改", "AMOUNT", "100", "90"},
        {[&] { Account->DeleteWasteEntry(lastId("T_WASTE_BOOK")); }, "T_WASTE_BOOK", "删除", "MEMO1", "会费", ""},
        {[&] { FinanceItem->AddDeptType(QStringLiteral("体育类")); }, "T_DEPT", "新增", "NAME", "", "体育类"},
        {[&] { FinanceItem->ModifyDeptType(lastId("T_DEPT"), QStringLiteral("运动类")); }, "T_DEPT", "修改", "NAME", "体育类",
         "运动类"},
        {[&] { FinanceItem->DeleteDeptType(lastId("T_DEPT")); }, "T_DEPT", "删除", "NAME", "运动类", ""},
        {[&] { FinanceItem->AddDept(DeptOf(QStringLiteral("话剧社"), type, QStringLiteral("王"), QString(), QString(),
                                           QStringLiteral("2003-12-14"))); },
         "T_DEPT", "新增", "FOUND_DATE", "", "2003-12-14"},
        {[&] { FinanceItem->ModifyDept(DeptOf(QStringLiteral("话剧社"), type, QStringLiteral("李"), QString(), QString(),
                                              QStringLiteral("2003-12-14"), lastId("T_DEPT"))); },
         "T_DEPT", "修改", "MANAGER", "王", "李"},
        {[&] { FinanceItem->AddSubject(QStringLiteral("拨款"), QStringLiteral("收入")); }, "T_WASTE_BOOK_TYPE", "新增",
         "NAME", "", "拨款"},
        {[&] { FinanceItem->ModifySubject(lastId("T_WASTE_BOOK_TYPE"), QStringLiteral("拨款"), QStringLiteral("支出")); },
         "T_WASTE_BOOK_TYPE", "修改", "IN_OUT", "收入", "支出"},
    };
    // Each write must add exactly one record, so the expected count grows by one per write.
    size_t seen = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(std::string(w.table) + " " + w.action);
        const QString table = QString::fromLatin1(w.table);
        // Read before the write because a delete removes this row. A modify or delete records this
        // id; an add records the new MAX(ID), read afterwards.
        const QString rowBefore = QString::number(lastId(w.table));
        w.write();
        const std::vector<Record> records = Records();
        // ASSERT stops the loop, because after a missing or extra record every later comparison
        // would be against the wrong row.
        ASSERT_EQ(records.size(), seen + 1);
        seen = records.size();
        const Record& r = records.back();
        EXPECT_EQ(r.user, QStringLiteral("ADMIN"));
        EXPECT_EQ(r.action, QString::fromUtf8(w.action));
        EXPECT_EQ(r.table, table);
        // For the asset add, ROW_ID must equal MAX(ID) after the write. For its delete, ROW_ID
        // must equal the MAX(ID) read before, since the row is gone afterwards.
        EXPECT_EQ(r.rowId, QString::fromUtf8(w.action) == QStringLiteral("新增") ? QString::number(lastId(w.table)) : rowBefore);
        const QString column = QString::fromLatin1(w.column);
        // QJsonValue::toString gives "" for a non-string value, so the values must be stored as
        // JSON strings. The price entered as "12.50" must be recorded as the text "12.5".
        EXPECT_EQ(r.before.value(column).toString(), QString::fromUtf8(w.before));
        EXPECT_EQ(r.after.value(column).toString(), QString::fromUtf8(w.after));
        // DEPTID is checked only for the tables whose rows belong to an association.
        if (table == QLatin1String("T_FIXED_ASSETS") || table == QLatin1String("T_WASTE_BOOK")) {
            EXPECT_EQ(r.deptId, QString::number(dept));
        }
    }
    // No successful write shows a message box.
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AUDIT_TIME FROM T_AUDIT ORDER BY ID LIMIT 1")).toString(),
              QStringLiteral("2024-03-05 09:15:30"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT USER_ID) FROM T_AUDIT WHERE USER_ID=1")).toInt(), 1);
}

// The association owns one asset and two entries, so its deletion must record four deletions. The
// entries come first, then the asset, and the association row last, in ID order.
TEST_F(AuditTrail, DeletingAnAssociationRecordsEveryRowItTakesWithIt)
{
    AddFixed(dept, QStringLiteral("钢琴"), 100, QStringLiteral("2024-01-01"));
    AddEntry(dept, subject, 5, QStringLiteral("2024-01-02"));
    AddEntry(dept, subject, 6, QStringLiteral("2024-01-03"));
    FinanceItem->DeleteDept(dept);
    const std::vector<Record> records = Records();
    // 4 = two entries + one asset + the association itself.
    ASSERT_EQ(records.size(), 4u);
    QStringList tables;
    for (const Record& r : records) {
        tables << r.table;
        EXPECT_EQ(r.action, QStringLiteral("删除"));
        EXPECT_EQ(r.deptId, QString::number(dept));
        // Every deleted row's after is empty, because a deletion records no values after.
        EXPECT_TRUE(r.after.isEmpty());
    }
    EXPECT_EQ(tables.join(QLatin1Char(' ')), QStringLiteral("T_WASTE_BOOK T_WASTE_BOOK T_FIXED_ASSETS T_DEPT"));
    // The last record is the association's own row, and its before carries the name given in
    // SetUp.
    EXPECT_EQ(records.back().before.value(QStringLiteral("NAME")).toString(), QStringLiteral("合唱团"));
}

TEST_F(AuditTrail, AFailingWriteLeavesNoRecordAndAFailingRecordLeavesNoWrite)
{
    // The statement fails: nothing written, nothing recorded.
    RefuseWrites(QStringLiteral("INSERT"), QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("refused"));
    // The ledger function is called straight on the connection, and its refusal is read from the
    // result rather than shown.
    EXPECT_EQ(Ledger::AddAsset(*DM->DB, AssetOf(dept, QStringLiteral("x"), QStringLiteral("新品"), QStringLiteral("1000"),
                                                QString(), QStringLiteral("2024-03-01")))
                  .refusal,
              Refusal::Failed);
    // Lifts the refusal for this table so the later steps can insert assets again.
    AllowWrites(QStringLiteral("T_FIXED_ASSETS"));
    // The association's deletion fails on its last statement: its books stay, unrecorded.
    AddEntry(dept, subject, 5, QStringLiteral("2024-01-02"));
    // Only the final DELETE from T_DEPT is refused, so the entry deletions that ran before it must
    // be rolled back. The entry count stays 1 and no record remains.
    RefuseWrites(QStringLiteral("DELETE"), QStringLiteral("T_DEPT"), QStringLiteral("kept"));
    EXPECT_EQ(Catalogue::DeleteDept(*DM->DB, dept).refusal, Refusal::Failed);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 1);
    EXPECT_TRUE(Records().empty());

    // The record cannot be written: the write is undone with it, and the window
    // tells it with the failure box.
    RefuseWrites(QStringLiteral("INSERT"), QStringLiteral("T_AUDIT"), QStringLiteral("full"));
    EXPECT_EQ(Ledger::AddEntry(*DM->DB, EntryOf(dept, QStringLiteral("2024-03-02"), subject, QStringLiteral("100")))
                  .refusal,
              Refusal::Failed);
    const Outcome renamed = Catalogue::ModifySubject(*DM->DB, subject, QStringLiteral("改名"), QStringLiteral("支出"));
    EXPECT_EQ(renamed.refusal, Refusal::Failed);
    // The data layer shows nothing itself; only TellRefusal turns the outcome into a box.
    EXPECT_TRUE(Desktop().Boxes().empty());
    TellRefusal(renamed);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes().back().caption, QStringLiteral("错误提示"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 1);
    // The subject keeps its name from SetUp, because the rename was rolled back with its failed
    // record.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_WASTE_BOOK_TYPE")).toString(), QStringLiteral("会费"));
    // No transaction is left open after any of these failures.
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(AuditTrail, TheListIsNewestFirstAndNarrowedByPeriodUserAssociationAndTable)
{
    const int other = AddDept(QStringLiteral("话剧社"), type);
    // Sets the clock to noon on the given day of March 2024, so each of the three records has its
    // own date.
    const auto at = [](int day) { platform::Clock::Set(QDateTime(QDate(2024, 3, day), QTime(12, 0))); };
    at(1);
    Account->AddWasteEntry(EntryOf(dept, QStringLiteral("2024-03-01"), subject, QStringLiteral("1")));
    at(2);
    // From here on, the records of days 2 and 3 carry the user LI.
    Audit::SetActor(QStringLiteral("2"), QStringLiteral("LI"));
    Account->AddFixedAsset(AssetOf(other, QStringLiteral("灯"), QStringLiteral("新品"), QStringLiteral("2"), QString(),
                                   QStringLiteral("2024-03-02")));
    at(3);
    FinanceItem->AddSubject(QStringLiteral("拨款"), QStringLiteral("收入"));

    // Runs the statement built for a filter and joins the TABLE_NAME values in the order listed.
    const auto listed = [](const Audit::Filter& filter) {
        OpenQuery(DM->temQry, Audit::ListStatement(filter));
        QStringList tables;
        for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next())
            tables << DM->temQry->FieldByName(QStringLiteral("TABLE_NAME")).AsString();
        return tables.join(QLatin1Char(' '));
    };
    // An empty filter lists all three records, newest first.
    EXPECT_EQ(listed({}), QStringLiteral("T_WASTE_BOOK_TYPE T_FIXED_ASSETS T_WASTE_BOOK"));
    // The filter fields are from, to, user, association and table. From and to both set to
    // 2024-03-02 leave only the day-2 asset.
    EXPECT_EQ(listed({QDate(2024, 3, 2), QDate(2024, 3, 2), {}, 0, {}}), QStringLiteral("T_FIXED_ASSETS"));
    EXPECT_EQ(listed({QDate(2024, 3, 2), {}, {}, 0, {}}), QStringLiteral("T_WASTE_BOOK_TYPE T_FIXED_ASSETS"));
    EXPECT_EQ(listed({{}, QDate(2024, 3, 1), {}, 0, {}}), QStringLiteral("T_WASTE_BOOK"));
    // "li" matches the stored "LI", so the user match ignores case.
    EXPECT_EQ(listed({{}, {}, QStringLiteral("li"), 0, {}}), QStringLiteral("T_WASTE_BOOK_TYPE T_FIXED_ASSETS"));
    // The association filter keeps only rows whose DEPTID matches; the subject record of day 3
    // matches neither association.
    EXPECT_EQ(listed({{}, {}, {}, dept, {}}), QStringLiteral("T_WASTE_BOOK"));
    EXPECT_EQ(listed({{}, {}, {}, other, {}}), QStringLiteral("T_FIXED_ASSETS"));
    EXPECT_EQ(listed({{}, {}, {}, 0, QStringLiteral("T_WASTE_BOOK_TYPE")}), QStringLiteral("T_WASTE_BOOK_TYPE"));
    // A user text with a single quote lists nothing.
    EXPECT_EQ(listed({{}, {}, QStringLiteral("O'Neil"), 0, {}}), QString());
    // The listing also carries DEPTNAME, the association's name, alongside DEPTID.
    ASSERT_TRUE(OpenQuery(DM->temQry, Audit::ListStatement({{}, {}, {}, other, {}})));
    EXPECT_EQ(DM->temQry->FieldByName(QStringLiteral("DEPTNAME")).AsString(), QStringLiteral("话剧社"));
}
