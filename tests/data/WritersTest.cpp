/*
 * Exercises the writers that store fixed assets, book entries, association types, associations and
 * subjects, both through the Account and FinanceItem objects and through the Catalogue and Ledger
 * functions that return an Outcome. Each test builds rows with the fixture's helpers and calls a
 * writer. It then compares the recorded SQLText with the exact statement expected and reads the
 * stored values back with Scalar or Texts. A refused write must come back as an Outcome holding
 * the failure, show no notice until TellRefusal is called, and leave no transaction open. The last
 * test checks that IDs keep rising after a delete.
 */
#include "DatabaseFixture.h"

#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/Desktop.h"
#include "ui/uPublic.h"

#include <functional>

// The fixture adds nothing of its own; the database and helpers such as AddDept, Scalar and
// RefuseWrites come from the DataTest base.
class Writers : public DataTest {};

TEST_F(Writers, EachStatementHasItsExactFormAndTakesEffect)
{
    const int type = AddType(QStringLiteral("类"));
    const int dept = AddDept(QStringLiteral("社"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    // The IDs from the fixture helpers are spliced into the expected statements, and d is the
    // association ID as text for QString::arg.
    const QString d = QString::number(dept);

    // Typed amounts and dates reach the statement in their one form: "12.50" as
    // 12.5, "1E3" as 1000, 2003-1-5 as #2003-01-05#.
    const RowId added = Account->AddFixedAsset(AssetOf(dept, QStringLiteral("钢琴"), QStringLiteral("新品"),
                                                       QStringLiteral("12.50"), QString(), QStringLiteral("2003-12-14")));
    // Columns are named in brackets, text values are single-quoted while numbers are not, and an
    // empty memo goes in as ''.
    EXPECT_EQ(Account->SQLText,
              QStringLiteral("INSERT INTO T_FIXED_ASSETS([DEPTID],[NAME],[STATUS],[FIRST_PRICE],[MEMO1],[BEGIN_USE_DATE]) "
                             "VALUES(%1,'钢琴','新品',12.5,'',#2003-12-14#)").arg(d));
    // The highest ID is the row just added, since this test adds only this one asset, and
    // AddFixedAsset must have returned that same ID.
    const QString asset = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_FIXED_ASSETS")).toString();
    EXPECT_EQ(QString::number(added), asset);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIRST_PRICE FROM T_FIXED_ASSETS")).toDouble(), 12.5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMO1 FROM T_FIXED_ASSETS")).toString(), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BEGIN_USE_DATE FROM T_FIXED_ASSETS")).toString(), QStringLiteral("2003-12-14"));

    // The same asset is rewritten with the value typed as "1E3" and a date without leading zeros,
    // its ID passed as the last argument of AssetOf.
    Account->ModifyFixedAsset(AssetOf(dept, QStringLiteral("钢琴"), QStringLiteral("良好"), QStringLiteral("1E3"), QString(),
                                      QStringLiteral("2003-1-5"), asset.toInt()));
    // Unlike the insert, the update writes the empty memo as a single space ' ', and the read-back
    // below confirms a space is stored; the entry update further down keeps ''.
    EXPECT_EQ(Account->SQLText,
              QStringLiteral("UPDATE T_FIXED_ASSETS SET [DEPTID]=%1,[NAME]='钢琴',[STATUS]='良好',[FIRST_PRICE]=1000,"
                             "[MEMO1]=' ',[BEGIN_USE_DATE]=#2003-01-05# WHERE ID=%2").arg(d, asset));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMO1 FROM T_FIXED_ASSETS")).toString(), QStringLiteral(" "));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BEGIN_USE_DATE FROM T_FIXED_ASSETS")).toString(), QStringLiteral("2003-01-05"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIRST_PRICE FROM T_FIXED_ASSETS")).toDouble(), 1000.0);

    // A negative amount keeps its sign and decimal part, -120.5, and goes in unquoted.
    Account->AddWasteEntry(EntryOf(dept, QStringLiteral("2003-12-01"), subject, QStringLiteral("-120.5")));
    EXPECT_EQ(Account->SQLText, QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) "
                                               "VALUES(%1,#2003-12-01#,%2,-120.5,'')").arg(d).arg(subject));
    const QString entry = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toString();
    // Here the empty memo stays '' in the UPDATE, unlike the asset update above.
    Account->ModifyWasteEntry(EntryOf(dept, QStringLiteral("2003-12-02"), subject, QStringLiteral("5"), QString(), entry.toInt()));
    EXPECT_EQ(Account->SQLText, QStringLiteral("UPDATE T_WASTE_BOOK SET [DEPTID]=%1,[DATE]=#2003-12-02#,[TYPEID]=%2,"
                                               "[AMOUNT]=5,[MEMO1]='' WHERE ID=%3").arg(d).arg(subject).arg(entry));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMO1 FROM T_WASTE_BOOK")).toString(), QString());
    // DATE is double-quoted in the check query because it is an SQL keyword; the writer's own
    // statements use [DATE].
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"DATE\" FROM T_WASTE_BOOK")).toString(), QStringLiteral("2003-12-02"));

    // Deletes name only the ID; the count below adds both tables, so 0 means both rows are gone.
    Account->DeleteWasteEntry(entry.toInt());
    EXPECT_EQ(Account->SQLText, QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE ID=") + entry);
    Account->DeleteFixedAsset(asset.toInt());
    EXPECT_EQ(Account->SQLText, QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE ID=") + asset);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt()
                  + Scalar(QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS")).toInt(),
              0);

    // A type is a T_DEPT row with UPID 0; the association added next takes the type's ID as its
    // UPID.
    FinanceItem->AddDeptType(QStringLiteral("新类"));
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("INSERT INTO T_DEPT(NAME,UPID) VALUES ('新类',0)"));
    const QString newType = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toString();
    FinanceItem->ModifyDeptType(newType.toInt(), QStringLiteral("改类"));
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("UPDATE T_DEPT SET NAME='改类' WHERE ID=") + newType);
    FinanceItem->AddDept(DeptOf(QStringLiteral("新社"), newType.toInt(), QStringLiteral("王"), QStringLiteral("123"),
                                QStringLiteral("简介"), QStringLiteral("2003-12-14")));
    // Unlike asset and entry dates, FOUND_DATE is written as quoted text '2003-12-14', and T_DEPT
    // columns are not bracketed.
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("INSERT INTO T_DEPT(NAME,UPID,MANAGER,MANAGER_TEL,BASIC_THING,FOUND_DATE) "
                                                   "VALUES ('新社',%1,'王','123','简介','2003-12-14')").arg(newType));
    const QString newDept = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toString();
    // Empty manager, phone and description fields are written as '' rather than left unchanged.
    FinanceItem->ModifyDept(DeptOf(QStringLiteral("新社"), newType.toInt(), QString(), QString(), QString(),
                                   QStringLiteral("2003-01-01"), newDept.toInt()));
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("UPDATE T_DEPT SET NAME='新社',UPID=%1,MANAGER='',MANAGER_TEL='',"
                                                   "BASIC_THING='',FOUND_DATE='2003-01-01' WHERE ID=%2").arg(newType, newDept));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FOUND_DATE FROM T_DEPT WHERE ID=") + newDept).toString(), QStringLiteral("2003-01-01"));

    FinanceItem->AddSubject(QStringLiteral("拨款"), QStringLiteral("收入"));
    // Only the NAME column is bracketed in subject statements; IN_OUT carries the direction text.
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("INSERT INTO T_WASTE_BOOK_TYPE([NAME],IN_OUT) VALUES('拨款','收入')"));
    FinanceItem->ModifySubject(subject, QStringLiteral("会费"), QStringLiteral("支出"));
    EXPECT_EQ(FinanceItem->SQLText,
              QStringLiteral("UPDATE T_WASTE_BOOK_TYPE SET [NAME]='会费',IN_OUT='支出' WHERE ID=%1").arg(subject));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE ID=%1").arg(subject)).toString(),
              QStringLiteral("支出"));
    // None of the writes above may show a message box.
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(Writers, QuotesInTextsAreStoredAsTypedEverywhere)
{
    // The text holds single quotes and statement-like characters; every writer must keep it as one
    // literal, so the checks are that the same text comes back and no other row is touched.
    const QString name = QStringLiteral("O'Neil's '); DELETE FROM T_DEPT; --");
    FinanceItem->AddDeptType(name);
    const QString type = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toString();
    // The same text fills the name, manager, phone and description of the association, so each of
    // those columns is checked with the quotes in it.
    FinanceItem->AddDept(DeptOf(name, type.toInt(), name, name, name, QStringLiteral("2003-12-14")));
    const QString dept = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toString();
    FinanceItem->AddSubject(name, QStringLiteral("收入"));
    const QString subject = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK_TYPE")).toString();
    Account->AddFixedAsset(AssetOf(dept.toInt(), name, name, QStringLiteral("1"), name, QStringLiteral("2003-12-14")));
    Account->AddWasteEntry(EntryOf(dept.toInt(), QStringLiteral("2003-12-14"), subject.toInt(), QStringLiteral("1"), name));
    EXPECT_TRUE(Desktop().Boxes().empty());
    // Two rows match because the type and the association, both in T_DEPT, carry the same name;
    // QuotedStr builds the comparison literal.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE NAME=%1").arg(QuotedStr(name))).toInt(), 2);
    // || concatenates in SQL, so one query checks two columns and the expected value is the name
    // twice.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MANAGER||BASIC_THING FROM T_DEPT WHERE ID=") + dept).toString(), name + name);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_WASTE_BOOK_TYPE")).toString(), name);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME||STATUS||MEMO1 FROM T_FIXED_ASSETS")).toString(), name + name + name);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMO1 FROM T_WASTE_BOOK")).toString(), name);

    // The updates then put texts with a single quote into every table, checked below through the
    // doubled-quote literal 'it''s'.
    FinanceItem->ModifyDeptType(type.toInt(), QStringLiteral("it's"));
    FinanceItem->ModifyDept(DeptOf(QStringLiteral("it's"), type.toInt(), QStringLiteral("a'"), QStringLiteral("b'"),
                                   QStringLiteral("c'"), QStringLiteral("2003-12-14"), dept.toInt()));
    FinanceItem->ModifySubject(subject.toInt(), QStringLiteral("it's"), QStringLiteral("支出"));
    Account->ModifyFixedAsset(AssetOf(dept.toInt(), QStringLiteral("it's"), QStringLiteral("良好"), QStringLiteral("2"),
                                      QStringLiteral("m'"), QStringLiteral("2003-12-14"),
                                      Scalar(QStringLiteral("SELECT ID FROM T_FIXED_ASSETS")).toInt()));
    Account->ModifyWasteEntry(EntryOf(dept.toInt(), QStringLiteral("2003-12-14"), subject.toInt(), QStringLiteral("2"),
                                      QStringLiteral("m'"), Scalar(QStringLiteral("SELECT ID FROM T_WASTE_BOOK")).toInt()));
    EXPECT_TRUE(Desktop().Boxes().empty());
    // Again two T_DEPT rows match: the renamed type and the renamed association.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE NAME='it''s'")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MEMO1 FROM T_WASTE_BOOK")).toString(), QStringLiteral("m'"));
}

// A paste can bring a NUL character; every write refuses such a text, the
// window tells it with one notice, and nothing is stored.
TEST_F(Writers, TextWithANulCharacterIsRefusedWithANoticeAndNothingIsStored)
{
    const int type = AddType(QStringLiteral("类"));
    const int dept = AddDept(QStringLiteral("社"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int asset = AddFixed(dept, QStringLiteral("琴"), 5, QStringLiteral("2003-01-01"));
    const int entry = AddEntry(dept, subject, 5, QStringLiteral("2003-01-01"));
    const QString pasted = QStringLiteral("粘贴") + QChar(0) + QStringLiteral("的文字");
    // Joins the six text columns of all tables, each ordered by ID, with '|', so a change to any
    // stored text makes the result differ from the snapshot.
    const auto stored = [this] {
        QStringList texts;
        for (const char* column : {"NAME FROM T_DEPT", "MANAGER FROM T_DEPT", "NAME FROM T_WASTE_BOOK_TYPE",
                                   "NAME FROM T_FIXED_ASSETS", "MEMO1 FROM T_FIXED_ASSETS", "MEMO1 FROM T_WASTE_BOOK"})
            texts << Texts(QStringLiteral("SELECT %1 ORDER BY ID").arg(QLatin1String(column)));
        return texts.join(QLatin1Char('|'));
    };
    const QString before = stored();
    platform::db::Connection& db = *DM->DB;
    // Nine writes over the type, association, subject, asset and entry writers, each with the
    // pasted text in one of its text fields; they run on the connection directly and return an
    // Outcome rather than showing a notice.
    const std::function<Outcome()> writes[] = {
        [&] { return Catalogue::AddType(db, pasted); },
        [&] { return Catalogue::ModifyType(db, type, pasted); },
        [&] { return Catalogue::AddDept(db, DeptOf(pasted, type, QString(), QString(), QString(), QStringLiteral("2003-12-14"))); },
        [&] { return Catalogue::ModifyDept(db, DeptOf(QStringLiteral("社"), type, pasted, QString(), QString(), QStringLiteral("2003-12-14"), dept)); },
        [&] { return Catalogue::AddSubject(db, pasted, QStringLiteral("收入")); },
        [&] { return Ledger::AddAsset(db, AssetOf(dept, QStringLiteral("琴"), QStringLiteral("良好"), QStringLiteral("1"), pasted, QStringLiteral("2003-12-14"))); },
        [&] { return Ledger::ModifyAsset(db, AssetOf(dept, pasted, QStringLiteral("良好"), QStringLiteral("1"), QString(), QStringLiteral("2003-12-14"), asset)); },
        [&] { return Ledger::AddEntry(db, EntryOf(dept, QStringLiteral("2003-12-14"), subject, QStringLiteral("1"), pasted)); },
        [&] { return Ledger::ModifyEntry(db, EntryOf(dept, QStringLiteral("2003-12-14"), subject, QStringLiteral("1"), pasted, entry)); },
    };
    for (const auto& write : writes) {
        // Clearing before each write lets the count below see only the notice of this one.
        Desktop().Clear();
        const Outcome outcome = write();
        // A refused write reports Failed with no added row (kNoRow), and only TellRefusal turns it
        // into the single warning box.
        EXPECT_EQ(outcome.refusal, Refusal::Failed);
        EXPECT_EQ(outcome.added, kNoRow);
        TellRefusal(outcome);
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("空字符"))) << Desktop().Boxes()[0].text.toStdString();
        EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Warning);
    }
    // After all nine refusals the stored texts match the snapshot and no transaction is left open.
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(Writers, FailedWriteIsReportedRolledBackAndLeavesNoTransaction)
{
    const int dept = AddDept(QStringLiteral("社"), AddType(QStringLiteral("类")));
    // From here the fixture is set to reject every INSERT into T_FIXED_ASSETS with the message
    // "refused".
    RefuseWrites(QStringLiteral("INSERT"), QStringLiteral("T_FIXED_ASSETS"), QStringLiteral("refused"));
    const Outcome outcome = Ledger::AddAsset(*DM->DB, AssetOf(dept, QStringLiteral("x"), QStringLiteral("新品"),
                                                              QStringLiteral("1000"), QString(), QStringLiteral("2003-12-14")));
    EXPECT_EQ(outcome.refusal, Refusal::Failed);
    // The Outcome carries the failed statement, the same text Account->SQLText holds, so the
    // notice can quote it.
    EXPECT_EQ(outcome.statement, Account->SQLText);
    EXPECT_TRUE(Desktop().Boxes().empty()) << "the window tells it";
    TellRefusal(outcome);
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    // The notice wraps the statement between two fixed phrases, separated by carriage returns.
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("执行SQL语句\r") + Account->SQLText + QStringLiteral("\r出现错误！"));
    // No asset row remains and no transaction is open, so the failed INSERT left nothing behind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS")).toInt(), 0);
    EXPECT_FALSE(DM->DB->InTransaction());
}

TEST_F(Writers, DeleteDeptRemovesEverythingOrNothing)
{
    const int type = AddType(QStringLiteral("类"));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const int keep = AddDept(QStringLiteral("留"), type);
    const int gone = AddDept(QStringLiteral("删"), type);
    for (int dept : {keep, gone}) {
        AddFixed(dept, QStringLiteral("物"), 10, QStringLiteral("2003-12-01"));
        AddEntry(dept, subject, 5, QStringLiteral("2003-12-01"));
        AddEntry(dept, subject, 6, QStringLiteral("2003-12-02"));
    }
    // Packs three counts into one number as rows*100 + assets*10 + entries; one association row,
    // one asset and two entries give 100 + 10 + 2 = 112.
    const auto counts = [&](int dept) {
        return Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_DEPT WHERE ID=%1)*100 + "
                                     "(SELECT COUNT(*) FROM T_FIXED_ASSETS WHERE DEPTID=%1)*10 + "
                                     "(SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=%1)").arg(dept)).toInt();
    };

    // The association row cannot be deleted: its books must come back too.
    RefuseWrites(QStringLiteral("DELETE"), QStringLiteral("T_DEPT"), QStringLiteral("kept"));
    // Only the T_DEPT delete is refused, so 112 afterwards means the asset and entry deletes of
    // the same call were undone too.
    const Outcome refused = Catalogue::DeleteDept(*DM->DB, gone);
    ASSERT_EQ(refused.refusal, Refusal::Failed);
    try {
        // refused.error holds the exception of the failed step; rethrowing it lets the test check
        // that its message names the refusal.
        std::rethrow_exception(refused.error);
    } catch (const std::exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("kept")));
    }
    EXPECT_TRUE(Desktop().Boxes().empty()) << "the window tells it";
    EXPECT_EQ(counts(gone), 112);
    EXPECT_FALSE(DM->DB->InTransaction());

    // With the refusal lifted the same delete succeeds, removing the association and its books
    // while the other association keeps all 112.
    AllowWrites(QStringLiteral("T_DEPT"));
    EXPECT_TRUE(Catalogue::DeleteDept(*DM->DB, gone).Done());
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(counts(gone), 0);
    EXPECT_EQ(counts(keep), 112);
    // The last statement recorded is the T_DEPT delete.
    EXPECT_EQ(FinanceItem->SQLText, QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(gone));
    EXPECT_FALSE(DM->DB->InTransaction());
}

// Adding, deleting the highest ID and adding again must give a higher ID than the deleted one, so
// a freed ID is never handed to a new row.
TEST_F(Writers, KeysAreNeverReused)
{
    FinanceItem->AddDeptType(QStringLiteral("甲"));
    const int first = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt();
    FinanceItem->DeleteDeptType(first);
    FinanceItem->AddDeptType(QStringLiteral("乙"));
    EXPECT_GT(Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt(), first);
}
