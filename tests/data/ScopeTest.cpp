// A treasurer who keeps chosen associations: what the services let him write,
// what the program's reading statements show him, and how the office gives
// and changes his associations. On both engines; what the server itself lets
// such a login role do is in ServerScopeTest.
#include "DatabaseFixture.h"

#include "data/Audit.h"
#include "data/BookStatements.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/Scope.h"
#include "data/UserScopes.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"

#include <functional>

// Two associations of one type, each with an entry and an asset, a second
// type with an association of its own, and a treasurer (right "1") for the
// choir.
class ScopeTest : public DataTest {
protected:
    // Runs as the default session, so the catalogue, the rows and the treasurer's scope are all
    // written before he logs in.
    void SetUp() override
    {
        DataTest::SetUp();
        culture = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), culture);
        drama = AddDept(QStringLiteral("话剧社"), culture);
        sport = AddType(QStringLiteral("体育类"));
        football = AddDept(QStringLiteral("足球队"), sport);
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        choirEntry = AddEntry(choir, subject, 10, QStringLiteral("2024-03-01"));
        dramaEntry = AddEntry(drama, subject, 20, QStringLiteral("2024-03-02"));
        choirAsset = AddFixed(choir, QStringLiteral("钢琴"), 100, QStringLiteral("2024-01-01"));
        dramaAsset = AddFixed(drama, QStringLiteral("幕布"), 200, QStringLiteral("2024-01-02"));
        // The user is added as "zhang" but looked up as 'ZHANG' below, so the test expects names
        // to be stored upper-cased.
        ASSERT_EQ(Users::Add(*DM->DB, QStringLiteral("zhang"), QStringLiteral("pw"), Users::kEditRight),
                  Users::Refusal::None);
        treasurer = Scalar(QStringLiteral("SELECT ID FROM T_user WHERE NAME='ZHANG'")).toString();
        // His scope is the choir only, which leaves drama and football outside it.
        ASSERT_EQ(UserScopes::SetDepts(*DM->DB, treasurer, {choir}), UserScopes::Refusal::None);
    }
    void TearDown() override
    {
        // Scope is cleared through a static call; without this, a treasurer's scope would carry
        // into the next test.
        Scope::Clear();
        DataTest::TearDown();
    }

    // The treasurer logs in.
    void LogInTreasurer(const QString& right = Users::kEditRight)
    {
        // The session right is set before the scope is loaded for his user ID.
        Users::SetSessionRight(right);
        Scope::Load(*DM->DB, treasurer);
    }

    // Everything the books, the catalogue and the users hold, in one text.
    QString Everything()
    {
        // A fingerprint of what a refused write could touch: the audit count, the associations,
        // users and scope rows, and the first subject name. It also sums amounts and association
        // IDs of entries and assets. A row moved to another association changes the ID sum even
        // when amounts stay the same.
        return Scalar(QStringLiteral(
                          "SELECT (SELECT COUNT(*) FROM T_AUDIT) || '|' || (SELECT COUNT(*) FROM T_DEPT) || '|' ||"
                          " (SELECT SUM(AMOUNT) FROM T_WASTE_BOOK) || '|' || (SELECT SUM(DEPTID) FROM T_WASTE_BOOK)"
                          " || '|' || (SELECT SUM(FIRST_PRICE) FROM T_FIXED_ASSETS) || '|' ||"
                          " (SELECT SUM(DEPTID) FROM T_FIXED_ASSETS) || '|' || (SELECT COUNT(*) FROM T_user) || '|' ||"
                          " (SELECT COUNT(*) FROM T_USER_DEPT) || '|' || (SELECT MIN(NAME) FROM T_WASTE_BOOK_TYPE)"))
            .toString();
    }

    // The first column of a reading statement as the program sends it.
    QStringList Rows(const QString& statement)
    {
        // Runs on the program's own connection, so the statement is read as the program sends it,
        // with whatever scope it carries.
        platform::db::Query query(DM->DB);
        query.SetSQL(statement);
        query.Open();
        QStringList rows;
        for (query.First(); !query.Eof(); query.Next())
            rows << query.Fields(0).AsString();
        return rows;
    }

    int culture = 0, choir = 0, drama = 0, sport = 0, football = 0, subject = 0;
    int choirEntry = 0, dramaEntry = 0, choirAsset = 0, dramaAsset = 0;
    QString treasurer;
};

TEST_F(ScopeTest, ATreasurerAddsModifiesAndDeletesInHisOwnAssociation)
{
    LogInTreasurer();
    platform::db::Connection& db = *DM->DB;
    // Logged in with the edit right in his own association, adding, changing and deleting entries
    // and assets all pass.
    const Outcome added = Ledger::AddEntry(db, EntryOf(choir, QStringLiteral("2024-04-01"), subject, QStringLiteral("5")));
    ASSERT_TRUE(added.Done());
    EXPECT_TRUE(Ledger::ModifyEntry(db, EntryOf(choir, QStringLiteral("2024-04-02"), subject, QStringLiteral("6"),
                                                QString(), added.added))
                    .Done());
    // The amount was changed from 5 to 6.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AMOUNT FROM T_WASTE_BOOK WHERE ID=%1").arg(added.added)).toDouble(), 6);
    EXPECT_TRUE(Ledger::DeleteEntry(db, choirEntry).Done());
    const Outcome asset = Ledger::AddAsset(db, AssetOf(choir, QStringLiteral("鼓"), QStringLiteral("新品"),
                                                       QStringLiteral("30"), QString(), QStringLiteral("2024-04-01")));
    ASSERT_TRUE(asset.Done());
    EXPECT_TRUE(Ledger::ModifyAsset(db, AssetOf(choir, QStringLiteral("大鼓"), QStringLiteral("良好"), QStringLiteral("31"),
                                                QString(), QStringLiteral("2024-04-01"), asset.added))
                    .Done());
    EXPECT_TRUE(Ledger::DeleteAsset(db, choirAsset).Done());
    // The SetUp entry was deleted and the new one kept, so one row remains.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=%1").arg(choir)).toInt(), 1);
    // Only the renamed asset is left, since the SetUp asset was deleted.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM T_FIXED_ASSETS WHERE DEPTID=%1").arg(choir)).toString(),
              QStringLiteral("大鼓"));
    // The trail keeps who entered them.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_WASTE_BOOK' AND DEPTID=%1"
                                    " AND ACTION='新增' AND ROW_ID=%2")
                         .arg(choir)
                         .arg(added.added))
                  .toInt(),
              1);
}

// Another association's rows, reached by its ID as a typed name would give it,
// by moving his own row there, and every change of the catalogue, the subjects,
// the users and the scopes: refused before anything is written, with a notice
// that says why.
TEST_F(ScopeTest, EveryWriteOutsideTheTreasurersAssociationsIsRefused)
{
    LogInTreasurer();
    platform::db::Connection& db = *DM->DB;
    // Builds an entry or asset for a given association. kNoRow makes it new; a row ID makes it a
    // change of that row.
    const auto entry = [&](int dept, RowId id) {
        return EntryOf(dept, QStringLiteral("2024-04-01"), subject, QStringLiteral("7"), QString(), id);
    };
    const auto asset = [&](int dept, RowId id) {
        return AssetOf(dept, QStringLiteral("鼓"), QStringLiteral("新品"), QStringLiteral("7"), QString(),
                       QStringLiteral("2024-04-01"), id);
    };
    // A batch mixing a choir row with a drama row is refused whole, and an import bringing a
    // subject is office work even with a choir entry. Taking a drama entry into the choir and
    // moving his own entry to drama are both refused, so both the stored row's association and the
    // new one are checked.
    const struct {
        const char* what;
        std::function<Outcome()> write;
        Refusal refusal;
    } cases[] = {
        {"add an entry to another", [&] { return Ledger::AddEntry(db, entry(drama, kNoRow)); }, Refusal::OutOfScope},
        {"import one row of another",
         [&] { return Ledger::AddEntries(db, {{}, {entry(choir, kNoRow), entry(drama, kNoRow)}, {}}); },
         Refusal::OutOfScope},
        {"import a new subject",
         [&] { return Ledger::AddEntries(db, {{{QStringLiteral("墨汁"), QStringLiteral("支出")}}, {entry(choir, kNoRow)}, {0}}); },
         Refusal::OfficeOnly},
        {"modify another's entry", [&] { return Ledger::ModifyEntry(db, entry(drama, dramaEntry)); }, Refusal::OutOfScope},
        {"take another's entry", [&] { return Ledger::ModifyEntry(db, entry(choir, dramaEntry)); }, Refusal::OutOfScope},
        {"move his entry away", [&] { return Ledger::ModifyEntry(db, entry(drama, choirEntry)); }, Refusal::OutOfScope},
        {"delete another's entry", [&] { return Ledger::DeleteEntry(db, dramaEntry); }, Refusal::OutOfScope},
        {"add an asset to another", [&] { return Ledger::AddAsset(db, asset(football, kNoRow)); }, Refusal::OutOfScope},
        {"modify another's asset", [&] { return Ledger::ModifyAsset(db, asset(drama, dramaAsset)); }, Refusal::OutOfScope},
        {"move his asset away", [&] { return Ledger::ModifyAsset(db, asset(drama, choirAsset)); }, Refusal::OutOfScope},
        {"delete another's asset", [&] { return Ledger::DeleteAsset(db, dramaAsset); }, Refusal::OutOfScope},
        {"add a type", [&] { return Catalogue::AddType(db, QStringLiteral("学术类")); }, Refusal::OfficeOnly},
        {"rename his type", [&] { return Catalogue::ModifyType(db, culture, QStringLiteral("艺术类")); }, Refusal::OfficeOnly},
        {"add an association", [&] {
             return Catalogue::AddDept(db, DeptOf(QStringLiteral("新社"), culture, QString(), QString(), QString(),
                                                  QStringLiteral("2024-01-01")));
         }, Refusal::OfficeOnly},
        {"rename his association", [&] {
             return Catalogue::ModifyDept(db, DeptOf(QStringLiteral("合唱队"), culture, QString(), QString(), QString(),
                                                     QStringLiteral("2024-01-01"), choir));
         }, Refusal::OfficeOnly},
        {"delete his association", [&] { return Catalogue::DeleteDept(db, choir); }, Refusal::OfficeOnly},
        {"add a subject", [&] { return Catalogue::AddSubject(db, QStringLiteral("拨款"), QStringLiteral("收入")); },
         Refusal::OfficeOnly},
        {"change a subject", [&] {
             return Catalogue::ModifySubject(db, subject, QStringLiteral("拨款"), QStringLiteral("支出"));
         }, Refusal::OfficeOnly},
    };
    // Taken before any attempt; every case must leave it unchanged.
    const QString before = Everything();
    for (const auto& c : cases) {
        const Outcome outcome = c.write();
        EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
        // A refused addition reports no new row.
        EXPECT_EQ(outcome.added, kNoRow) << c.what;
    }
    // The users and scopes services answer with their own Refusal types.
    const QString admin = Scalar(QStringLiteral("SELECT ID FROM T_user WHERE NAME='ADMIN'")).toString();
    EXPECT_EQ(Users::Add(db, QStringLiteral("li"), QStringLiteral("pw"), Users::kEditRight), Users::Refusal::OfficeOnly);
    EXPECT_EQ(Users::SetRight(db, admin, Users::kReadOnlyRight), Users::Refusal::OfficeOnly);
    EXPECT_EQ(Users::ResetPassword(db, admin, QStringLiteral("x")), Users::Refusal::OfficeOnly);
    EXPECT_EQ(Users::Remove(db, admin, treasurer), Users::Refusal::OfficeOnly);
    EXPECT_EQ(UserScopes::SetDepts(db, treasurer, {choir, drama}), UserScopes::Refusal::OfficeOnly);
    // Emptying his own scope is refused as well, since an empty scope means the whole office.
    EXPECT_EQ(UserScopes::SetDepts(db, treasurer, {}), UserScopes::Refusal::OfficeOnly);
    EXPECT_EQ(Everything(), before);
    // No refusal leaves a transaction open.
    EXPECT_FALSE(db.InTransaction());

    // TellRefusal turns each refusal into a message box, which the desktop keeps in order. The
    // text differs between a ledger refusal and an office-only one.
    TellRefusal(Ledger::DeleteEntry(db, dramaEntry));
    TellRefusal(Catalogue::DeleteDept(db, choir));
    ASSERT_EQ(Desktop().Boxes().size(), 2u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("只能修改自己社团的账目")));
    EXPECT_TRUE(Desktop().Boxes()[1].text.contains(QStringLiteral("只管理自己的社团")));
}

TEST_F(ScopeTest, AReadOnlyTreasurerWritesNothingEvenInHisOwnAssociation)
{
    // With the read-only right, even the drama delete gives ReadOnly rather than OutOfScope, so
    // the right is checked before the scope.
    LogInTreasurer(Users::kReadOnlyRight);
    platform::db::Connection& db = *DM->DB;
    // The fingerprint must stay the same after all four refusals.
    const QString before = Everything();
    const std::function<Outcome()> writes[] = {
        [&] { return Ledger::AddEntry(db, EntryOf(choir, QStringLiteral("2024-04-01"), subject, QStringLiteral("1"))); },
        [&] { return Ledger::DeleteEntry(db, choirEntry); },
        [&] { return Ledger::DeleteAsset(db, choirAsset); },
        [&] { return Ledger::DeleteEntry(db, dramaEntry); },
    };
    for (const auto& write : writes)
        EXPECT_EQ(write().refusal, Refusal::ReadOnly);
    EXPECT_EQ(Everything(), before);
}

// The tree, the books by a typed association, the search across all, the
// totals and the operation log hold the choir's rows only; the office's
// session sees everything again.
TEST_F(ScopeTest, TheReadingStatementsHoldOnlyTheScopesRows)
{
    LogInTreasurer();
    // The tree lists type and association IDs. Both lists are sorted because only which rows come
    // back is checked, not their order.
    QStringList tree = Rows(DeptTreeStatement());
    QStringList choirAndType{QString::number(culture), QString::number(choir)};
    tree.sort();
    choirAndType.sort();
    EXPECT_EQ(tree, choirAndType);
    EXPECT_EQ(Rows(BookSearchStatement(Book::CashFlow, BookFilter())), QStringList(QString::number(choirEntry)));
    EXPECT_EQ(Rows(BookSearchStatement(Book::FixedAssets, BookFilter())), QStringList(QString::number(choirAsset)));
    BookFilter typed;
    typed.deptId = drama;
    // A filter naming drama gives nothing instead of drama's rows.
    EXPECT_TRUE(Rows(BookSearchStatement(Book::CashFlow, typed)).isEmpty());
    EXPECT_TRUE(Rows(BookStatement(Book::FixedAssets, drama)).isEmpty());
    EXPECT_TRUE(Rows(DeptHeaderStatement(drama)).isEmpty());
    // Totals over no rows still give one row, whose value reads as empty text.
    EXPECT_EQ(Rows(CashFlowTotalStatement(drama, QStringLiteral("收入"))), QStringList(QString()));
    EXPECT_EQ(Rows(FixedAssetsTotalStatement(drama)), QStringList(QString()));
    EXPECT_EQ(Rows(BookStatement(Book::CashFlow, choir)), QStringList(QString::number(choirEntry)));
    // Remarks typed in the custom query stay a text, whatever they say.
    for (const char* remarks : {"' OR A.DEPTID>0 OR '", "%') OR 1=1 UNION SELECT ID,\"DATE\",AMOUNT,MEMO1,MEMO1,MEMO1,MEMO1"
                                                        " FROM main.T_WASTE_BOOK --"}) {
        BookFilter memo;
        memo.memo = QString::fromUtf8(remarks);
        EXPECT_TRUE(Rows(BookSearchStatement(Book::CashFlow, memo)).isEmpty()) << remarks;
    }

    // His own entry is logged; the drama's and the catalogue's records are not his.
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, EntryOf(choir, QStringLiteral("2024-04-01"), subject, QStringLiteral("3"))).Done());
    // Exactly one record is visible to him after his addition.
    const QStringList log = Rows(Audit::ListStatement(Audit::Filter()));
    EXPECT_EQ(log.size(), 1);
    Audit::Filter other;
    other.deptId = drama;
    // A log filter on drama shows nothing.
    EXPECT_TRUE(Rows(Audit::ListStatement(other)).isEmpty());

    Scope::Clear();
    // With the scope cleared, the tree holds two types and three associations. Cash flow holds
    // three entries: the two from SetUp and his new one.
    EXPECT_EQ(Rows(DeptTreeStatement()).size(), 5);
    EXPECT_EQ(Rows(BookSearchStatement(Book::CashFlow, BookFilter())).size(), 3);
}

TEST_F(ScopeTest, TheOfficeChangesAScopeAndEveryChangeIsAudited)
{
    platform::db::Connection& db = *DM->DB;
    // Counts audit records of scope rows; SetUp's assignment to the choir made the first one.
    const auto records = [this] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_USER_DEPT'")).toInt();
    };
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(Scope::OfUser(db, treasurer), std::vector<RowId>({choir}));

    // The choir stays, the drama society comes: one record.
    ASSERT_EQ(UserScopes::SetDepts(db, treasurer, {drama, choir, drama}), UserScopes::Refusal::None);
    // The duplicate drama is folded and the choir row kept, so one row and one record are added.
    // The list comes back as choir, then drama, not in the order given.
    EXPECT_EQ(Scope::OfUser(db, treasurer), std::vector<RowId>({choir, drama}));
    EXPECT_EQ(records(), 2);
    // A type, or an ID that is no row, is no association: nothing changes.
    EXPECT_EQ(UserScopes::SetDepts(db, treasurer, {culture}), UserScopes::Refusal::NoSuchDept);
    // A type ID, a missing association or a missing user is refused, and the scope is left as it
    // was.
    EXPECT_EQ(UserScopes::SetDepts(db, treasurer, {choir, 9999}), UserScopes::Refusal::NoSuchDept);
    EXPECT_EQ(UserScopes::SetDepts(db, QStringLiteral("9999"), {choir}), UserScopes::Refusal::NoSuchUser);
    EXPECT_EQ(Scope::OfUser(db, treasurer), std::vector<RowId>({choir, drama}));
    // Back to the whole office: two records of rows removed.
    ASSERT_EQ(UserScopes::SetDepts(db, treasurer, {}), UserScopes::Refusal::None);
    // Two rows are removed with one deletion record each, so 2 records become 4.
    EXPECT_TRUE(Scope::OfUser(db, treasurer).empty());
    EXPECT_EQ(records(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_USER_DEPT' AND ACTION='删除'")).toInt(), 2);
}

// The office must keep a user who may change everything: neither the last
// whole-office editor's scope, nor removing or demoting him while only scoped
// editors are left.
TEST_F(ScopeTest, TheLastWholeOfficeEditorIsKept)
{
    platform::db::Connection& db = *DM->DB;
    const QString admin = Scalar(QStringLiteral("SELECT ID FROM T_user WHERE NAME='ADMIN'")).toString();
    // The treasurer is scoped, so the administrator is the only whole-office editor. Scoping,
    // demoting or removing him is therefore refused.
    EXPECT_EQ(UserScopes::SetDepts(db, admin, {choir}), UserScopes::Refusal::LastEditor);
    EXPECT_EQ(Users::SetRight(db, admin, Users::kReadOnlyRight), Users::Refusal::LastEditor);
    EXPECT_EQ(Users::CheckRemove(db, admin, QString()), Users::Refusal::LastEditor);
    // Once the treasurer keeps the whole office, the administrator may go.
    ASSERT_EQ(UserScopes::SetDepts(db, treasurer, {}), UserScopes::Refusal::None);
    // With the treasurer unscoped there is another whole-office editor, so the administrator may
    // now be scoped.
    EXPECT_EQ(UserScopes::SetDepts(db, admin, {choir}), UserScopes::Refusal::None);
}

TEST(ScopeText, TheStatusBarNamesTheFirstAssociationAndHowMany)
{
    const struct {
        QStringList names;
        const char* text;
    } cases[] = {
        {{}, "当前用户：ADMIN"},
        {{QStringLiteral("合唱团")}, "当前用户：ADMIN（社团：合唱团）"},
        {{QStringLiteral("合唱团"), QStringLiteral("话剧社"), QStringLiteral("足球队")}, "当前用户：ADMIN（社团：合唱团 等3个）"},
    };
    // No names gives the user alone, and one name is added in parentheses. With more, the text
    // shows the first name and the count, three here.
    for (const auto& c : cases)
        EXPECT_EQ(Scope::StatusText(QStringLiteral("ADMIN"), c.names), QString::fromUtf8(c.text));
}
