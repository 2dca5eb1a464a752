// Closed periods: the services refuse every write that reaches into an
// association's closed period, naming the closing date, and write nothing; the
// schema's triggers refuse the same statements from outside the program;
// closing and reopening are recorded in the audit trail.
#include "DatabaseFixture.h"

#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/Periods.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "platform/db/Server.h"
#include "ui/uPublic.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

#include <functional>

namespace {
// The closing date and two days around it as text: kInside is the closing day itself, which counts
// as closed, and kOutside is the day after, the first open day. Every case below hangs on this
// one-day boundary.
const QDate kClosed(2024, 6, 30);
const QString kInside = QStringLiteral("2024-06-30");
const QString kOutside = QStringLiteral("2024-07-01");
} // namespace

// Each test starts from one association inside the type that gets closed and one in a second type
// that stays open. It also has one income subject, and a cash entry and an asset on each side of
// the closing date.
class ClosedPeriods : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // type is the scope passed to Periods::Close, so closing it reaches dept but not other,
        // whose type is added separately.
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        other = AddDept(QStringLiteral("话剧社"), AddType(QStringLiteral("体育类")));
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        // The entries are 10 and 20 and the assets 100 and 200, so State shows at once which row a
        // refused write would have touched.
        entryInside = AddEntry(dept, subject, 10, kInside);
        entryOutside = AddEntry(dept, subject, 20, kOutside);
        assetInside = AddFixed(dept, QStringLiteral("钢琴"), 100, kInside);
        assetOutside = AddFixed(dept, QStringLiteral("鼓"), 200, kOutside);
    }

    // What a refused write must leave as it was: both books and the trail.
    QString State()
    {
        // Joins every row of both books, the count of associations and the count of audit records
        // into one string. Comparing the string before and after a write catches any row added,
        // changed or removed, as well as any audit record written. Example shape:
        // "1:2:2024-06-30:10 2:2:2024-07-01:20|…|N|M".
        return Texts(QStringLiteral("SELECT ID || ':' || DEPTID || ':' || \"DATE\" || ':' || AMOUNT FROM T_WASTE_BOOK ORDER BY ID"))
                   .join(QLatin1Char(' '))
               + QLatin1Char('|')
               + Texts(QStringLiteral("SELECT ID || ':' || DEPTID || ':' || BEGIN_USE_DATE || ':' || FIRST_PRICE FROM T_FIXED_ASSETS ORDER BY ID"))
                     .join(QLatin1Char(' '))
               + QLatin1Char('|') + Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT")).toString()
               + QLatin1Char('|') + Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toString();
    }

    // Builds a cash entry of 5 on the fixture's subject. kNoRow makes it a new entry, while a row
    // id targets an existing one. A deptId of 0 falls back to dept, so a case can move an entry to
    // other.
    CashEntry Entry(const QString& date, RowId id = kNoRow, int deptId = 0)
    {
        return EntryOf(deptId ? deptId : dept, date, subject, QStringLiteral("5"), QString(), id);
    }
    // Asset counterpart of Entry, always in dept. The id chooses between adding and changing in
    // the same way.
    Asset AssetAt(const QString& date, RowId id = kNoRow)
    {
        return AssetOf(dept, QStringLiteral("琴"), QStringLiteral("良好"), QStringLiteral("5"), QString(), date, id);
    }

    // Row ids filled by SetUp; they stay 0 only until then.
    int type = 0, dept = 0, other = 0, subject = 0;
    int entryInside = 0, entryOutside = 0, assetInside = 0, assetOutside = 0;
};

TEST_F(ClosedPeriods, EveryWriteIntoAClosedPeriodIsRefusedNamingTheDateAndWritesNothing)
{
    // Every case relies on this closing, so a failure stops the test rather than letting every
    // case report a misleading refusal.
    ASSERT_TRUE(Periods::Close(*DM->DB, kClosed, type).Done());
    platform::db::Connection& db = *DM->DB;
    // One row per way of reaching into the closed period, each a lambda through the service layer.
    // "Move out of the period" shows that an entry's old date counts, and "to an open association"
    // shows that its old association counts too.
    const struct {
        const char* what;
        std::function<Outcome()> write;
    } cases[] = {
        {"add an entry on the closing day", [&] { return Ledger::AddEntry(db, Entry(kInside)); }},
        {"add an entry long before", [&] { return Ledger::AddEntry(db, Entry(QStringLiteral("2019-01-01"))); }},
        {"change an entry inside", [&] { return Ledger::ModifyEntry(db, Entry(kInside, entryInside)); }},
        {"move an entry out of the period", [&] { return Ledger::ModifyEntry(db, Entry(kOutside, entryInside)); }},
        {"move an entry into the period", [&] { return Ledger::ModifyEntry(db, Entry(kInside, entryOutside)); }},
        {"move an entry inside to an open association",
         [&] { return Ledger::ModifyEntry(db, Entry(kInside, entryInside, other)); }},
        {"delete an entry inside", [&] { return Ledger::DeleteEntry(db, entryInside); }},
        {"add an asset inside", [&] { return Ledger::AddAsset(db, AssetAt(kInside)); }},
        {"change an asset inside", [&] { return Ledger::ModifyAsset(db, AssetAt(kInside, assetInside)); }},
        {"move an asset into the period", [&] { return Ledger::ModifyAsset(db, AssetAt(kInside, assetOutside)); }},
        {"delete an asset inside", [&] { return Ledger::DeleteAsset(db, assetInside); }},
        {"delete the association with its books", [&] { return Catalogue::DeleteDept(db, dept); }},
    };
    for (const auto& c : cases) {
        // Labels any failure below with the case's name, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        const QString before = State();
        // The snapshot is taken before the write, so the comparison covers only what this one case
        // did.
        const Outcome outcome = c.write();
        EXPECT_EQ(outcome.refusal, Refusal::PeriodClosed);
        EXPECT_EQ(outcome.closedUntil, kClosed);
        // A refused add reports no new row id.
        EXPECT_EQ(outcome.added, kNoRow);
        EXPECT_EQ(State(), before);
        // A refusal must not leave the service's transaction open, or the next case would run
        // inside it.
        EXPECT_FALSE(db.InTransaction());
    }

    // The window says so, with the date.
    Desktop().Clear();
    // Desktop records message boxes instead of showing them; it is cleared first so only the box
    // for this refusal is counted.
    TellRefusal(Ledger::DeleteEntry(db, entryInside));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("该日期所在期间已结账，不能修改！")));
    // The closing date appears in the text formatted as yyyy-MM-dd.
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("2024-06-30")));
}

// The day after the closing date is open, and so are the other type's books.
TEST_F(ClosedPeriods, WritesOutsideTheClosedPeriodGoOn)
{
    ASSERT_TRUE(Periods::Close(*DM->DB, kClosed, type).Done());
    platform::db::Connection& db = *DM->DB;
    // kOutside is the day after the closing, so it is open.
    EXPECT_TRUE(Ledger::AddEntry(db, Entry(kOutside)).Done());
    EXPECT_TRUE(Ledger::ModifyEntry(db, Entry(QStringLiteral("2024-12-31"), entryOutside)).Done());
    EXPECT_TRUE(Ledger::ModifyAsset(db, AssetAt(kOutside, assetOutside)).Done());
    // The closing-day date is accepted here because other's type was never closed.
    EXPECT_TRUE(Ledger::AddEntry(db, Entry(kInside, kNoRow, other)).Done());
    EXPECT_TRUE(Ledger::DeleteEntry(db, entryOutside).Done());
    EXPECT_TRUE(Ledger::DeleteAsset(db, assetOutside).Done());

    // An association whose books are all after its closing date goes, and its
    // closing with it.
    ASSERT_TRUE(Periods::Close(*DM->DB, QDate(2020, 1, 1), kNoRow).Done());
    // The closing for all gives other 2020-01-01, while dept keeps its later kClosed.
    EXPECT_EQ(Periods::ClosedUntil(db, other), QDate(2020, 1, 1));
    // Deleting other succeeds because its only entry, added above on 2024-06-30, lies after
    // 2020-01-01.
    EXPECT_TRUE(Catalogue::DeleteDept(db, other).Done());
    // The association's period row is removed along with it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_PERIOD WHERE DEPTID=%1").arg(other)).toInt(), 0);
}

// A closing for all keeps a later date an association has; reopening one
// type leaves the other closed; both are in the trail, row by row; a user who
// may only read can do neither.
TEST_F(ClosedPeriods, ClosingAndReopeningAreAuditedAndKeepLaterDates)
{
    platform::db::Connection& db = *DM->DB;
    // Lists the trail's records on T_PERIOD as "action row id", so counts show how many period
    // rows each call wrote.
    const auto periodRecords = [&] {
        return Texts(QStringLiteral("SELECT ACTION || ' ' || ROW_ID FROM T_AUDIT WHERE TABLE_NAME='T_PERIOD' ORDER BY ID"));
    };
    ASSERT_TRUE(Periods::Close(db, kClosed, type).Done());
    // dept keeps kClosed, which is later, and only other's row is written, giving 2 records.
    // Closing at 2024-12-31 then moves both rows and adds 2 more, for 4.
    ASSERT_TRUE(Periods::Close(db, QDate(2023, 12, 31), kNoRow).Done());
    EXPECT_EQ(Periods::ClosedUntil(db, dept), kClosed);
    EXPECT_EQ(Periods::ClosedUntil(db, other), QDate(2023, 12, 31));
    EXPECT_EQ(periodRecords().size(), 2);
    ASSERT_TRUE(Periods::Close(db, QDate(2024, 12, 31), kNoRow).Done());
    EXPECT_EQ(Periods::ClosedUntil(db, dept), QDate(2024, 12, 31));
    EXPECT_EQ(periodRecords().size(), 4);
    EXPECT_EQ(Periods::LatestClosing(db, type), QDate(2024, 12, 31));

    // One Closing per association that has a period row, here two; the second belongs to dept.
    const std::vector<Periods::Closing> list = Periods::List(db);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].deptName, QStringLiteral("合唱团"));
    EXPECT_EQ(list[1].until, QDate(2024, 12, 31));

    // The read-only right is refused before anything is written. The edit right is restored
    // afterwards so the following steps can write.
    Users::SetSessionRight(Users::kReadOnlyRight);
    EXPECT_EQ(Periods::Reopen(db, type).refusal, Refusal::ReadOnly);
    EXPECT_EQ(Periods::Close(db, QDate(2025, 1, 1), type).refusal, Refusal::ReadOnly);
    Users::SetSessionRight(Users::kEditRight);

    // Reopening the type removes dept's row only. That adds one delete record, making 5, and frees
    // entryInside for deletion.
    ASSERT_TRUE(Periods::Reopen(db, type).Done());
    EXPECT_FALSE(Periods::ClosedUntil(db, dept).isValid());
    EXPECT_EQ(Periods::ClosedUntil(db, other), QDate(2024, 12, 31));
    const QStringList records = periodRecords();
    ASSERT_EQ(records.size(), 5);
    EXPECT_TRUE(records.last().startsWith(QStringLiteral("删除 ")));
    EXPECT_TRUE(Ledger::DeleteEntry(db, entryInside).Done());
}

// Statements from outside the program, on a connection of their own (Qt's
// SQLite driver on the file, the owner's libpq connection on a server), meet
// the schema's triggers.
class PeriodTriggers : public ClosedPeriods {
protected:
    // Runs the statement outside the program; the engine's error, or "".
    QString Outside(const QString& statement)
    {
        // On a server, the statement runs on a libpq connection of its own. ServerExec reports
        // failure by throwing, and the message is kept as the result. The catch lets the
        // disconnect run on both paths.
        if (OnServer()) {
            PGconn* server = platform::db::ConnectToServer(ServerUri());
            QString error;
            try {
                platform::db::ServerExec(server, statement);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            platform::db::DisconnectFromServer(server);
            return error;
        }
        QString error;
        {
            // The named connection lives in an inner scope so that the database and query objects
            // are gone before removeDatabase. Qt warns about removing a connection that is still
            // in use.
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
            file.setDatabaseName(Dir() + QStringLiteral("/DB.mdb"));
            EXPECT_TRUE(file.open());
            QSqlQuery query(file);
            if (!query.exec(statement))
                error = query.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outside"));
        return error;
    }
};

TEST_F(PeriodTriggers, InsertUpdateAndDeleteInsideAClosedPeriodAreRefused)
{
    ASSERT_TRUE(Periods::Close(*DM->DB, kClosed, type).Done());
    // On the server, names are double-quoted so that PostgreSQL keeps their upper case instead of
    // folding them to lower case. On the file, bare names are used.
    const QString waste = OnServer() ? QStringLiteral("\"T_WASTE_BOOK\"") : QStringLiteral("T_WASTE_BOOK");
    const QString fixed = OnServer() ? QStringLiteral("\"T_FIXED_ASSETS\"") : QStringLiteral("T_FIXED_ASSETS");
    const QString q = OnServer() ? QStringLiteral("\"") : QString();
    const auto column = [&](const char* name) { return q + QString::fromLatin1(name) + q; };
    // Each statement reaches into the closed period differently: an insert dated 2024-01-01, a
    // change to the inside entry, moving the outside entry to 2024-06-01, deleting the inside
    // entry, repricing the inside asset, and deleting all of dept's assets, which include the
    // inside one.
    const QStringList refused = {
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (%6, '2024-01-01', %7, 1)")
            .arg(waste, column("DEPTID"), column("DATE"), column("TYPEID"), column("AMOUNT"))
            .arg(dept)
            .arg(subject),
        QStringLiteral("UPDATE %1 SET %2 = 99 WHERE %3 = %4").arg(waste, column("AMOUNT"), column("ID")).arg(entryInside),
        QStringLiteral("UPDATE %1 SET %2 = '2024-06-01' WHERE %3 = %4").arg(waste, column("DATE"), column("ID")).arg(entryOutside),
        QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(waste, column("ID")).arg(entryInside),
        QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3 = %4").arg(fixed, column("FIRST_PRICE"), column("ID")).arg(assetInside),
        QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(fixed, column("DEPTID")).arg(dept),
    };
    const QString before = State();
    for (const QString& statement : refused) {
        SCOPED_TRACE(statement.toStdString());
        // The trigger's message must carry the text the services also use, so both paths read
        // alike.
        EXPECT_TRUE(Outside(statement).contains(Periods::kClosedText));
    }
    EXPECT_EQ(State(), before);
    // Outside the period the same statements go through.
    EXPECT_EQ(Outside(QStringLiteral("UPDATE %1 SET %2 = 99 WHERE %3 = %4").arg(waste, column("AMOUNT"), column("ID")).arg(entryOutside)),
              QString());
    EXPECT_EQ(Outside(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(fixed, column("ID")).arg(assetOutside)), QString());
}
