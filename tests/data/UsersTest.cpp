/*
 * Tests of the user service against a real database, through a Connection the fixture opens itself
 * rather than the application's. Each test calls the Users functions on m_db and then reads T_user
 * and T_AUDIT back with Scalar to see what was actually written. The rules covered: names are
 * trimmed and capitalised, passwords are stored as hashes of the case-folded text, every refusal
 * writes nothing and records nothing, and at least one user keeps right "1". The first user of a
 * new file or server schema is checked by the same rules before anything is created.
 */
#include "DatabaseFixture.h"

#include "data/Audit.h"
#include "UserNameCases.h"
#include "data/Schema.h"
#include "data/ServerSchema.h"
#include "data/Users.h"
#include "platform/Errors.h"
#include "platform/PasswordHash.h"
#include "platform/db/Connection.h"

#include <QFileInfo>

using Users::Refusal;

// The users of a fresh database (ADMIN/admin, right "1"), kept through a
// connection of the data layer's own, as the command-line tool keeps them.
class UsersTest : public DatabaseTest {
protected:
    // Every audited write in these tests is recorded under this actor.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        m_db.SetConnectionString(QStringLiteral("Data Source=DB.mdb"));
        m_db.SetServer(ServerUri());
        // The connection is given the schema's table names as the tables it requires.
        m_db.SetRequiredTables(Schema::TableNames());
        Audit::SetActor(QStringLiteral("1"), QStringLiteral("ADMIN"));
    }
    // m_db is closed before the base teardown, so the database is no longer held open while the
    // fixture cleans up.
    void TearDown() override
    {
        m_db.Close();
        DatabaseTest::TearDown();
    }

    // The ID is returned as text because the Users functions take user IDs as strings; the name is
    // spliced into the statement, so these helpers only take names written in the tests.
    QString IdOf(const QString& name)
    {
        return Scalar(QStringLiteral("SELECT ID FROM T_user WHERE NAME='%1'").arg(name)).toString();
    }
    QString PasswordOf(const QString& name)
    {
        return Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='%1'").arg(name)).toString();
    }
    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    platform::db::Connection m_db;
};

// "  guest " is stored as GUEST, with right kReadOnlyRight stored as "2". Matching ignores case
// only: a trailing space, a missing space or an empty entry fails.
TEST_F(UsersTest, AddKeepsTheNameInCapitalsAndStoresOnlyAHashOfTheFoldedPassword)
{
    ASSERT_EQ(Users::Add(m_db, QStringLiteral("  guest "), QStringLiteral("Se cret"), Users::kReadOnlyRight), Refusal::None);
    const QString stored = PasswordOf(QStringLiteral("GUEST"));
    EXPECT_TRUE(platform::IsPasswordHash(stored));
    // Checks that the typed letters do not appear in what is stored.
    EXPECT_FALSE(stored.contains(QLatin1String("ecret"), Qt::CaseInsensitive));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"RIGHT\" FROM T_user WHERE NAME='GUEST'")).toString(), QStringLiteral("2"));
    const struct {
        const char* typed;
        bool matches;
    } cases[] = {{"Se cret", true}, {"SE CRET", true}, {"se cret", true}, {"Se cret ", false}, {"Secret", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Users::PasswordMatches(stored, QString::fromUtf8(c.typed)), c.matches) << c.typed;
    // The initial user of a new file is stored the same way.
    EXPECT_TRUE(Users::PasswordMatches(PasswordOf(QStringLiteral("ADMIN")), QStringLiteral("ADMIN")));
    EXPECT_TRUE(platform::IsPasswordHash(PasswordOf(QStringLiteral("ADMIN"))));
}

// A password stored as typed, not as a hash, is still compared without regard to case, and spaces
// and length still count.
TEST_F(UsersTest, PasswordsStillKeptAsTypedMatchWithoutRegardToCase)
{
    EXPECT_TRUE(Users::PasswordMatches(QStringLiteral("Se cret"), QStringLiteral("sE CRET")));
    EXPECT_FALSE(Users::PasswordMatches(QStringLiteral("Se cret"), QStringLiteral("Se cret ")));
    EXPECT_FALSE(Users::PasswordMatches(QStringLiteral("Se cret"), QStringLiteral("Se")));
}

// Each case is refused. Names are compared after trimming and capitals, so " Admin " clashes with
// ADMIN. The rights "3" and "" are refused, and bytes that are not valid UTF-8 cannot be a
// password. Afterwards only ADMIN remains, with no audit record and no open transaction.
TEST_F(UsersTest, AddRefusesWhatTheRulesForbidAndWritesNothing)
{
    const struct {
        const char* name;
        const char* password;
        const char* right;
        Refusal refusal;
    } cases[] = {
        {"", "pw", "2", Refusal::EmptyName},          {"  \t", "pw", "2", Refusal::EmptyName},
        {"admin", "pw", "2", Refusal::DuplicateName}, {" Admin ", "pw", "1", Refusal::DuplicateName},
        {"NEW", "", "2", Refusal::EmptyPassword},     {"NEW", "pw", "3", Refusal::BadRight},
        {"NEW", "pw", "", Refusal::BadRight},          {"NEW", "\xff\xfe", "2", Refusal::BadPassword},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Users::Add(m_db, QString::fromUtf8(c.name), QString::fromUtf8(c.password), QString::fromUtf8(c.right)),
                  c.refusal)
            << c.name << "/" << c.password << "/" << c.right;
        // Every refusal has a text to show.
        EXPECT_FALSE(Users::RefusalText(c.refusal).isEmpty());
    }
    EXPECT_EQ(Count(QStringLiteral("T_user")), 1);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), 0);
    EXPECT_FALSE(m_db.InTransaction());
}

// ADMIN begins as the only user of right "1", so demoting or removing him is refused, and
// CheckRemove gives the same answer without writing. Once BOSS also holds right "1", ADMIN can be
// demoted, and then BOSS is the last one. An unknown ID is refused as NoSuchUser.
TEST_F(UsersTest, ThereIsAlwaysAUserOfRightOne)
{
    const QString admin = IdOf(QStringLiteral("ADMIN"));
    EXPECT_EQ(Users::SetRight(m_db, admin, Users::kReadOnlyRight), Refusal::LastEditor);
    EXPECT_EQ(Users::Remove(m_db, admin, QString()), Refusal::LastEditor);
    EXPECT_EQ(Users::CheckRemove(m_db, admin, QString()), Refusal::LastEditor);
    EXPECT_EQ(Users::SetRight(m_db, admin, Users::kEditRight), Refusal::None);  // keeping the right is no loss

    ASSERT_EQ(Users::Add(m_db, QStringLiteral("boss"), QStringLiteral("pw"), Users::kEditRight), Refusal::None);
    const QString boss = IdOf(QStringLiteral("BOSS"));
    EXPECT_EQ(Users::SetRight(m_db, admin, Users::kReadOnlyRight), Refusal::None);
    EXPECT_EQ(Users::SetRight(m_db, boss, Users::kReadOnlyRight), Refusal::LastEditor);
    EXPECT_EQ(Users::Remove(m_db, boss, QString()), Refusal::LastEditor);
    // ADMIN is read-only by now, so removing him takes no editor away.
    EXPECT_EQ(Users::Remove(m_db, admin, QString()), Refusal::None);
    EXPECT_EQ(Count(QStringLiteral("T_user")), 1);
    EXPECT_EQ(Users::SetRight(m_db, QStringLiteral("999"), Users::kEditRight), Refusal::NoSuchUser);
    EXPECT_EQ(Users::Remove(m_db, QStringLiteral("999"), QString()), Refusal::NoSuchUser);
}

// The second argument is the logged-in user's ID; removing that same ID is refused, even though
// another editor exists.
TEST_F(UsersTest, TheUserLoggedInCannotDeleteHimself)
{
    ASSERT_EQ(Users::Add(m_db, QStringLiteral("boss"), QStringLiteral("pw"), Users::kEditRight), Refusal::None);
    const QString admin = IdOf(QStringLiteral("ADMIN"));
    EXPECT_EQ(Users::Remove(m_db, admin, admin), Refusal::DeletesSelf);
    EXPECT_EQ(Users::Remove(m_db, IdOf(QStringLiteral("BOSS")), admin), Refusal::None);
    EXPECT_EQ(Count(QStringLiteral("T_user")), 1);
}

// Reset and change each replace the hash, and the refused empty and invalid passwords leave OWN-2
// in place. Only two audit records are written, in this order, and none contains the password
// column, text of the hash format or either typed password.
TEST_F(UsersTest, PasswordResetAndChangeReplaceTheHashAndAreRecordedWithoutIt)
{
    const QString admin = IdOf(QStringLiteral("ADMIN"));
    ASSERT_EQ(Users::ResetPassword(m_db, admin, QStringLiteral("Reset-1")), Refusal::None);
    EXPECT_TRUE(Users::IsPasswordOf(m_db, admin, QStringLiteral("reset-1")));
    EXPECT_FALSE(Users::IsPasswordOf(m_db, admin, QStringLiteral("admin")));
    ASSERT_EQ(Users::ChangeOwnPassword(m_db, admin, QStringLiteral("Own-2")), Refusal::None);
    EXPECT_TRUE(Users::IsPasswordOf(m_db, admin, QStringLiteral("OWN-2")));
    EXPECT_EQ(Users::ResetPassword(m_db, admin, QString()), Refusal::EmptyPassword);
    EXPECT_EQ(Users::ChangeOwnPassword(m_db, admin, QString::fromUtf8("\xc3")), Refusal::BadPassword);
    EXPECT_TRUE(Users::IsPasswordOf(m_db, admin, QStringLiteral("OWN-2")));
    EXPECT_EQ(Users::ResetPassword(m_db, QStringLiteral("999"), QStringLiteral("x")), Refusal::NoSuchUser);

    EXPECT_EQ(Texts(QStringLiteral("SELECT ACTION FROM T_AUDIT ORDER BY ID")).join(QLatin1Char('|')),
              QStringLiteral("重设密码|修改密码"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE BEFORE_VALUES LIKE '%PASSWORD%'"
                                    " OR AFTER_VALUES LIKE '%PASSWORD%' OR AFTER_VALUES LIKE '%argon%'"
                                    " OR AFTER_VALUES LIKE '%Own-2%' OR AFTER_VALUES LIKE '%Reset-1%'"))
                  .toInt(),
              0);
}

// Names come from the shared table of cases. CheckNewName and Add must agree, and accepted names
// are listed after ADMIN in the order they were added. RefusalText is empty exactly for None.
TEST_F(UsersTest, NamesAreNormalisedAndRefusedAsTheTableOfNamesSays)
{
    QStringList kept{QStringLiteral("ADMIN")};
    for (const UserNameCase& c : UserNameCases()) {
        SCOPED_TRACE(c.typed.left(40).toStdString());
        EXPECT_EQ(Users::CheckNewName(m_db, c.typed), c.refusal);
        EXPECT_EQ(Users::Add(m_db, c.typed, QStringLiteral("pw"), Users::kReadOnlyRight), c.refusal);
        if (c.refusal == Refusal::None)
            kept << c.kept;
        EXPECT_EQ(Users::RefusalText(c.refusal).isEmpty(), c.refusal == Refusal::None);
    }
    QStringList stored;
    for (const Users::User& user : Users::List(m_db))
        stored << user.name;
    EXPECT_EQ(stored, kept);
    // ADMIN came with the file and has no audit record, so each accepted addition adds exactly
    // one.
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), kept.size() - 1);
}

// Two passwords that were not valid text used to be stored as the same
// replacement characters, so that either opened the other's account.
TEST_F(UsersTest, PasswordsThatAreNotValidTextAreRefused)
{
    const QString admin = IdOf(QStringLiteral("ADMIN"));
    const QString refused[] = {QString::fromUtf8("\xff"), QString::fromUtf8("ab\xc3"), QString(QChar(0xD800)),
                               QStringLiteral(u"\uFFFD")};
    for (const QString& password : refused) {
        EXPECT_EQ(Users::CheckPassword(password), Refusal::BadPassword);
        EXPECT_EQ(Users::ResetPassword(m_db, admin, password), Refusal::BadPassword);
        EXPECT_EQ(Users::Add(m_db, QStringLiteral("NEW"), password, Users::kEditRight), Refusal::BadPassword);
    }
    EXPECT_EQ(Users::CheckPassword(QStringLiteral("密码 ok")), Refusal::None);
    EXPECT_TRUE(Users::IsPasswordOf(m_db, admin, QStringLiteral("admin")));
    EXPECT_EQ(Count(QStringLiteral("T_user")), 1);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), 0);
}

// init's first user keeps the rules of every other: new books are refused
// before anything is written, in a file or on the server.
TEST_F(UsersTest, NewBooksRefuseAFirstUserTheRulesForbid)
{
    const struct {
        const char* name;
        const char* password;
        const char* right;
        Refusal refusal;
    } cases[] = {
        {"ADMIN", "admin", "3", Refusal::BadRight},    {"ADMIN", "admin", "", Refusal::BadRight},
        {"ADMIN", "admin", "abc", Refusal::BadRight},  {"", "admin", "1", Refusal::EmptyName},
        {"ADMIN", "", "1", Refusal::EmptyPassword},    {"AD\tMIN", "admin", "1", Refusal::BadName},
        {"ADMIN", "\xff", "1", Refusal::BadPassword},
    };
    // The path is made absolute so that the existence check after each case looks at the same file
    // creation would write.
    const QString file = QFileInfo(QStringLiteral("new.mdb")).absoluteFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.right);
        const QString name = QString::fromUtf8(c.name);
        const QString password = QString::fromUtf8(c.password);
        const QString right = QString::fromUtf8(c.right);
        // The check on its own must give the same refusal that creation reports.
        EXPECT_EQ(Users::CheckNewUser(name, password, right), c.refusal);
        // Creation must throw a platform::Error whose message is the refusal text; returning
        // normally counts as a failure.
        try {
            if (OnServer())
                ServerSchema::Create(ServerUri(), name, password, right);
            else
                Schema::CreateDatabase(file, name, password, right);
            ADD_FAILURE() << "created";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), Users::RefusalText(c.refusal));
        }
        // A refused creation leaves no file behind.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // Surrounding spaces are trimmed and the full-width letters come out as plain capitals, so the
    // stored name is BOSS.
    Schema::CreateDatabase(file, QStringLiteral(" ｂｏｓｓ "), QStringLiteral("pw"), Users::kEditRight);
    // A separate connection opens the new file to read its users, and it is closed at the end.
    platform::db::Connection created;
    created.SetConnectionString(QStringLiteral("Data Source=") + file);
    created.SetRequiredTables(Schema::TableNames());
    const std::vector<Users::User> users = Users::List(created);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, QStringLiteral("BOSS"));
    created.Close();
}
