/*
 * Drives the login window the way a user does and checks whom it lets in, what it stores and what
 * it reports. The Login fixture's Attempt fills both fields, runs the OK handler and reads the
 * modal result. The file-based tests seed T_user with Insert and read it back with Scalar. The
 * ServerLogin fixture checks the same window against a database server whose own logins hold the
 * passwords and rights. Desktop() records every message box, so a test clears it before an attempt
 * whose boxes it counts.
 */
#include "ProgramFixture.h"

#include "data/ServerSchema.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/PasswordHash.h"
#include "platform/db/Server.h"
#include "shell/DataSafety.h"
#include "shell/Program.h"
#include "shell/uLog.h"
#include "shell/uSetPassword.h"

#include <QDir>
#include <QFile>
#include <QTest>

class Login : public ProgramTest {
protected:
    // Types into the two fields and presses OK; true when the login closed with OK.
    bool Attempt(const QString& name, const QString& password)
    {
        // Each attempt opens the modal state anew before typing, so the result read at the end
        // belongs to this click alone.
        frmLog->PrepareModal();
        frmLog->Edt_username->setText(name);
        frmLog->Edt_password->setText(password);
        frmLog->btn_okClick();
        return frmLog->ModalResult() == platform::mrOk;
    }
};

TEST_F(Login, MatchesTrimmedNameAndWholePasswordWithoutRegardToCase)
{
    // One stored user besides the fixture's ADMIN account, whose password is "admin", as the cases
    // below show. Its password is kept as typed, with an inner space, so that trimming and case
    // can be told apart.
    Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('guest','Se cret','2')"));
    const struct {
        const char* name;
        const char* password;
        bool accepted;
    } cases[] = {
        {"GUEST", "Se cret", true},  {"  guest \t", "SE CRET", true}, {"guest", "se cret", true},
        {"GUES", "Se cret", false},  {"guest", "Se cret ", false},    {"guest", " Se cret", false},
        {"guest", "Se", false},      {"", "", false},                 {"ADMIN", "ADMIN", true},
        {"admin", "Admin", true},    {"admin", "admin ", false},      {"admin", "admi", false},
        // Names are read as the dictionary keeps them: full-width letters are plain ones.
        {"ＡＤＭＩＮ", "admin", true}, {"\u3000ｇｕｅｓｔ", "Se cret", true}, {"\u0410DMIN", "admin", false},
    };
    // Each row is a separate attempt. The name is compared after trimming and without regard to
    // case; the password is compared in full, spaces included, but also without regard to case.
    // For example "  guest \t" trims to "guest" and is accepted, while "guest" with "Se cret "
    // fails on the trailing space. A full-width "ＡＤＭＩＮ" reads as ADMIN, but a name whose first
    // letter is Cyrillic does not.
    for (const auto& c : cases) {
        // Boxes are counted per attempt, so the ones recorded for the previous row are dropped
        // first.
        Desktop().Clear();
        EXPECT_EQ(Attempt(QString::fromUtf8(c.name), QString::fromUtf8(c.password)), c.accepted) << c.name << "/" << c.password;
        // A refusal shows exactly one box and an acceptance none.
        EXPECT_EQ(Desktop().Boxes().size(), c.accepted ? 0u : 1u);
    }
}

TEST_F(Login, APasswordKeptAsTypedIsAcceptedOnceAndStoredAsAHashAfterwards)
{
    // The returned row ID is kept to find this user's row and audit entry later.
    const int guest = Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('guest','Se cret','2')"));
    // A refused attempt leaves the plain password in place; only a successful one replaces it.
    ASSERT_FALSE(Attempt(QStringLiteral("guest"), QStringLiteral("wrong")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=%1").arg(guest)).toString(), QStringLiteral("Se cret"));
    // Name and password both differ in case from the row and still match. The current user name is
    // then taken from the row, in its stored lower case.
    ASSERT_TRUE(Attempt(QStringLiteral("GUEST"), QStringLiteral("SE CRET")));
    EXPECT_EQ(CurUserName, QStringLiteral("guest"));
    const QString stored = Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=%1").arg(guest)).toString();
    // On this first success the plain text is replaced by a hash. One audit row records the change
    // under the user's name and row ID, and neither its before nor its after values carry any part
    // of the password.
    EXPECT_TRUE(platform::IsPasswordHash(stored));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ACTION || ' ' || USER_NAME || ' ' || ROW_ID FROM T_AUDIT")).toString(),
              QStringLiteral("密码改存散列 guest %1").arg(guest));
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT BEFORE_VALUES || AFTER_VALUES FROM T_AUDIT")).toString().contains(QLatin1String("cret")));

    // The next run reads the hash: the same password in any case, and nothing else.
    DestroyInstances();
    // Rebuilding the forms makes the login read T_user again, so the next attempts meet the stored
    // hash instead of the plain text.
    CreateInstances();
    EXPECT_TRUE(Attempt(QStringLiteral("guest"), QStringLiteral("se cret")));
    // The hash still matches without regard to case but rejects the trailing space.
    EXPECT_FALSE(Attempt(QStringLiteral("guest"), QStringLiteral("Se cret ")));
    // Logging in against a hash neither rewrites it nor adds a second audit row, so the count
    // stays at one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=%1").arg(guest)).toString(), stored);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_AUDIT")).toInt(), 1);
}

TEST_F(Login, AReadOnlyFileStillLetsTheUserInWithThePasswordKeptAsTyped)
{
    Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('guest','pw','2')"));
    // Every UPDATE of T_user now fails, so the hash cannot be written. The login must still
    // succeed without any box, and the password stays plain.
    RefuseWrites(QStringLiteral("UPDATE"), QStringLiteral("T_user"), QStringLiteral("read only"));
    EXPECT_TRUE(Attempt(QStringLiteral("guest"), QStringLiteral("pw")));
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='guest'")).toString(), QStringLiteral("pw"));
}

TEST_F(Login, SuccessSetsTheCurrentUserFromTheFirstMatchingRow)
{
    // Two rows whose names and passwords differ only in case both match. The first one inserted
    // supplies the ID and the right "2"; the later row's "1" is ignored.
    const int first = Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('twin','pw','2')"));
    Insert(QStringLiteral("INSERT INTO T_user (NAME,PASSWORD,\"RIGHT\") VALUES ('TWIN','PW','1')"));
    ASSERT_TRUE(Attempt(QStringLiteral("twin"), QStringLiteral("pw")));
    EXPECT_EQ(CurUserID, QString::number(first));
    EXPECT_EQ(CurUserRight, QStringLiteral("2"));
    // The name field shows its text in capitals, as it does for a typed name, whatever case the
    // row holds.
    EXPECT_EQ(frmLog->Edt_username->text(), QStringLiteral("TWIN"));
}

TEST_F(Login, FailureReportsKeepsTheFieldsAndAllowsAnotherAttempt)
{
    // The window is shown so that the focus can be checked after the refusal.
    frmLog->show();
    EXPECT_FALSE(Attempt(QStringLiteral("admin"), QStringLiteral("wrong")));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("输入的密码不正确！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("登录失败"));
    EXPECT_EQ(Desktop().Boxes()[0].icon, platform::Icon::Error);
    // After the refusal the password field has the focus, and both fields keep what was typed, the
    // name in capitals.
    EXPECT_EQ(frmLog->focusWidget(), frmLog->Edt_password);
    EXPECT_EQ(frmLog->Edt_username->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(frmLog->Edt_password->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(CurUserID.isEmpty());
    // A second OK without a new PrepareModal still closes the window with OK, so a refusal leaves
    // the login open for another try. ADMIN's right is "1".
    frmLog->Edt_password->setText(QStringLiteral("admin"));
    frmLog->btn_okClick();
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
    EXPECT_EQ(CurUserRight, QStringLiteral("1"));
}

TEST_F(Login, EnterMovesFromNameToPasswordAndThenLogsIn)
{
    // The window is driven by keys only, so the fields' own Enter and Escape handling is tested
    // rather than the OK handler.
    frmLog->show();
    frmLog->PrepareModal();
    frmLog->Edt_username->setFocus();
    QTest::keyClicks(frmLog->Edt_username, QStringLiteral("admin"));
    EXPECT_EQ(frmLog->Edt_username->text(), QStringLiteral("ADMIN"));
    // Enter in the name field only moves to the password: no attempt is made, no box is shown and
    // the result stays mrNone.
    QTest::keyClick(frmLog->Edt_username, Qt::Key_Return);
    EXPECT_EQ(frmLog->focusWidget(), frmLog->Edt_password);
    EXPECT_EQ(frmLog->ModalResult(), platform::mrNone);
    EXPECT_TRUE(Desktop().Boxes().empty());
    QTest::keyClicks(frmLog->Edt_password, QStringLiteral("admin"));
    // Escape in the password field does not end the login.
    QTest::keyClick(frmLog->Edt_password, Qt::Key_Escape);
    EXPECT_EQ(frmLog->ModalResult(), platform::mrNone);
    QTest::keyClick(frmLog->Edt_password, Qt::Key_Return);
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
    EXPECT_EQ(frmLog->Edt_password->echoMode(), QLineEdit::Password);
}

TEST_F(Login, UnavailableDatabaseFailsEachAttemptUntilTheFileIsBack)
{
    // With the connection closed and the file renamed away, the next attempt has to reopen the
    // database itself, and it fails.
    DM->DB->Close();
    QFile::rename(QStringLiteral("DB.mdb"), QStringLiteral("away.mdb"));
    frmLog->Edt_username->setText(QStringLiteral("ADMIN"));
    frmLog->Edt_password->setText(QStringLiteral("admin"));
    // The login tells that the file cannot be opened; the window stays.
    frmLog->PrepareModal();
    // click() goes through the button's clicked signal rather than calling the handler directly.
    frmLog->btn_ok->click();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("登录失败"));
    EXPECT_EQ(frmLog->ModalResult(), platform::mrNone);
    QFile::rename(QStringLiteral("away.mdb"), QStringLiteral("DB.mdb"));
    // Once the file is back, the same open window logs in without being prepared again, so each
    // attempt tries to open the file anew.
    frmLog->btn_ok->click();
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
}

TEST_F(Login, CancelClosesWithCancel)
{
    // Cancel needs no field contents; it sets mrCancel.
    frmLog->PrepareModal();
    frmLog->btn_cancel->click();
    EXPECT_EQ(frmLog->ModalResult(), platform::mrCancel);
}

// On a server each person logs in with a login of the server's own: the
// server checks the password and says the right; these run there only.
class ServerLogin : public Login {
protected:
    // A person of these books: a row of T_user, whose right says "1"
    // whatever the server says, and the login.
    int AddPerson(const QString& name, const QString& password, const QString& right)
    {
        // The server login carries the real right. The T_user row gets "1" on purpose, so a test
        // can tell which of the two the program reads, and the row gets no password.
        GiveLogin(name, password, right);
        return Insert(QStringLiteral("INSERT INTO T_user (NAME,\"RIGHT\") VALUES ('%1','1')").arg(name));
    }
    // Name of the role the program's connection is logged in as; it shows whose login the last
    // successful attempt left in place.
    QString SessionUser() { return Text(QStringLiteral("SELECT session_user")); }
    QString Text(const QString& statement)
    {
        // Runs the statement on the program's own connection and returns the first column of the
        // first row. The result of Next is not checked, so the statement must yield a row.
        const auto result = DM->DB->GetEngine().Prepare(statement);
        result->Next();
        return result->Text(0);
    }
};

TEST_F(ServerLogin, TheNameAndPasswordAreTheConnectionsOwnLoginAndTheRightIsTheServers)
{
    // The person is created in capitals, while the attempts below type the name in lower case.
    const int reader = AddPerson(QStringLiteral("READER"), QStringLiteral("Lese-Pw"), QStringLiteral("2"));
    const struct {
        const char* name;
        const char* password;
    } refused[] = {{"reader", "wrong"}, {"reader", "lese-pw"}, {"nobody", "Lese-Pw"}, {"", ""}};
    // The server checks the password exactly, so unlike the file's case-insensitive match,
    // "lese-pw" is refused. An unknown name and empty fields get the same wrong-password notice
    // and leave no current user.
    for (const auto& attempt : refused) {
        Desktop().Clear();
        EXPECT_FALSE(Attempt(QString::fromUtf8(attempt.name), QString::fromUtf8(attempt.password))) << attempt.name;
        ASSERT_EQ(Desktop().Boxes().size(), 1u) << attempt.name;
        EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("输入的密码不正确！"));
        EXPECT_TRUE(CurUserID.isEmpty());
    }
    ASSERT_TRUE(Attempt(QStringLiteral("reader"), QStringLiteral("Lese-Pw")));
    // The lower-case name logs in as the upper-case server role.
    EXPECT_EQ(SessionUser(), QStringLiteral("READER"));
    EXPECT_EQ(CurUserID, QString::number(reader));
    EXPECT_EQ(CurUserRight, QStringLiteral("2"));  // the row's "1" counts for nothing
    // The reader's own login makes the backup: the books, and no password.
    const QString copy = QDir(Dir()).filePath(QStringLiteral("reader.mdb"));
    WriteBackupOf(BooksPlace(), copy);
    EXPECT_TRUE(QFile::exists(copy));

    // The next person's login takes the connection's place.
    ASSERT_TRUE(Attempt(QStringLiteral("admin"), QStringLiteral("admin")));
    // A later successful attempt reconnects as the new role, and the right now follows ADMIN's
    // server login.
    EXPECT_EQ(SessionUser(), QStringLiteral("ADMIN"));
    EXPECT_EQ(CurUserRight, QStringLiteral("1"));
}

TEST_F(ServerLogin, ALoginThatIsNoUserOfTheseBooksIsToldSo)
{
    // A server login with no matching T_user row. The server would accept the password, yet the
    // program refuses with its own notice about the missing user.
    GiveLogin(QStringLiteral("STRANGER"), QStringLiteral("pw"), QStringLiteral("1"));
    EXPECT_FALSE(Attempt(QStringLiteral("stranger"), QStringLiteral("pw")));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("账目中没有这个用户")));
    EXPECT_TRUE(CurUserID.isEmpty());
}

TEST_F(ServerLogin, AOneTimePasswordIsReplacedByThePersonsOwnAtTheFirstLogin)
{
    // An owner connection, opened and closed around the call, creates the role with a one-time
    // password and returns it. The T_user row is added separately.
    PGconn* owner = platform::db::ConnectToServer(ServerUri());
    const QString oneTime = ServerSchema::AddOneTimeLoginRole(owner, QStringLiteral("NEWCOMER"), QStringLiteral("2"));
    platform::db::DisconnectFromServer(owner);
    Insert(QStringLiteral("INSERT INTO T_user (NAME,\"RIGHT\") VALUES ('NEWCOMER','2')"));

    // Not set: no way in.
    Desktop().OnModal([](platform::Form& form) { form.SetModalResult(platform::mrCancel); });
    EXPECT_FALSE(Attempt(QStringLiteral("newcomer"), oneTime));
    EXPECT_TRUE(CurUserID.isEmpty());

    Desktop().Clear();
    // This time the set-password form, titled with the role's name, is filled twice with the same
    // new password and confirmed.
    Desktop().OnModal([](platform::Form&) {
        EXPECT_TRUE(frmSetPassword->windowTitle().contains(QStringLiteral("NEWCOMER")));
        frmSetPassword->Edt_new->setText(QStringLiteral("Mein-Eigenes"));
        frmSetPassword->Edt_confirm->setText(QStringLiteral("Mein-Eigenes"));
        frmSetPassword->btn_OKClick();
    });
    ASSERT_TRUE(Attempt(QStringLiteral("newcomer"), oneTime));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    // The single box mentions the one-time password. After the change the role's validity in
    // pg_roles is unlimited, and the change is audited under the role name.
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("一次性密码")));
    EXPECT_EQ(Text(QStringLiteral("SELECT rolvaliduntil::text FROM pg_roles WHERE rolname = 'NEWCOMER'")),
              QStringLiteral("infinity"));
    EXPECT_EQ(Text(QStringLiteral("SELECT \"ACTION\" || ' ' || \"USER_NAME\" FROM \"T_AUDIT\" ORDER BY \"ID\" DESC LIMIT 1")),
              QStringLiteral("修改密码 NEWCOMER"));

    Desktop().Clear();
    // The one-time password no longer opens the login but the person's own does, and the refusal
    // is the only box.
    EXPECT_FALSE(Attempt(QStringLiteral("newcomer"), oneTime));
    EXPECT_TRUE(Attempt(QStringLiteral("newcomer"), QStringLiteral("Mein-Eigenes")));
    EXPECT_EQ(Desktop().Boxes().size(), 1u);  // the refusal of the one-time password only
}

TEST_F(ServerLogin, TheUserDictionaryKeepsEachPersonsLoginAndNoDeskTouchesAnyOther)
{
    // Managing users needs ADMIN's right, so ADMIN logs in first.
    ASSERT_TRUE(Attempt(QStringLiteral("admin"), QStringLiteral("admin")));
    // Adding a user creates a server login named in capitals. The server and IsPasswordOf accept
    // its password only in its exact case.
    ASSERT_EQ(Users::Add(*DM->DB, QStringLiteral("clerk"), QStringLiteral("Erst-1"), QStringLiteral("2")),
              Users::Refusal::None);
    const QString clerk = Text(QStringLiteral("SELECT \"ID\" FROM \"T_USER\" WHERE \"NAME\" = 'CLERK'"));
    EXPECT_TRUE(DM->DB->GetEngine().LoginAccepted(QStringLiteral("CLERK"), QStringLiteral("Erst-1")));
    EXPECT_TRUE(Users::IsPasswordOf(*DM->DB, clerk, QStringLiteral("Erst-1")));
    EXPECT_FALSE(Users::IsPasswordOf(*DM->DB, clerk, QStringLiteral("erst-1")));
    // In this mode no row of T_user holds a password at all.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM T_user WHERE PASSWORD IS NOT NULL")).toInt(), 0);

    // The right change and the password reset both take effect at the clerk's next login.
    ASSERT_EQ(Users::SetRight(*DM->DB, clerk, QStringLiteral("1")), Users::Refusal::None);
    ASSERT_EQ(Users::ResetPassword(*DM->DB, clerk, QStringLiteral("Zweit-2")), Users::Refusal::None);
    ASSERT_TRUE(Attempt(QStringLiteral("clerk"), QStringLiteral("Zweit-2")));
    EXPECT_EQ(CurUserRight, QStringLiteral("1"));

    // A person who keeps the users still cannot take over the tables' owner
    // or any login that is not one of the books' people.
    for (const char* other : {"varnholt", "varnholt_admin"}) {
        // Each call runs while the clerk, now with right "1", is logged in, and tries to give a
        // new password to a role that is not a person of the books. The server must refuse it with
        // SQLSTATE 42501, insufficient privilege. Reaching ADD_FAILURE means the call went
        // through.
        try {
            DM->DB->GetEngine()
                .Prepare(QStringLiteral("SELECT \"VARNHOLT_KEEP_LOGIN\"($1, $2, '1')"),
                         {QString::fromLatin1(other), DM->DB->GetEngine().LoginVerifier(QString::fromLatin1(other),
                                                                                         QStringLiteral("mine"))})
                ->Run();
            ADD_FAILURE() << other;
        } catch (const platform::db::ServerError& refusal) {
            EXPECT_EQ(refusal.State(), QStringLiteral("42501")) << other;
        }
    }

    // ADMIN logs in again so that Remove runs with ADMIN's ID as the acting user. Removing the
    // person drops the server role as well.
    ASSERT_TRUE(Attempt(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_EQ(Users::Remove(*DM->DB, clerk, CurUserID), Users::Refusal::None);
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'CLERK'")), QStringLiteral("0"));
}

TEST_F(ServerLogin, AnEditorsChangeIsRecordedUnderTheirOwnLoginWithTheServersTime)
{
    // The editor's server right is "1", so the update below is allowed.
    AddPerson(QStringLiteral("EDITOR"), QStringLiteral("Schreib-Pw"), QStringLiteral("1"));
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    ASSERT_TRUE(Attempt(QStringLiteral("editor"), QStringLiteral("Schreib-Pw")));
    // Whatever the desk's clock says.
    platform::Clock::Set(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    // The server's date is read just before the update. The first ten characters of the audit
    // row's AUDIT_TIME, its date, must equal it rather than the desk clock's 2001.
    const QString before = Text(QStringLiteral("SELECT to_char(now(), 'YYYY-MM-DD')"));
    DM->DB->GetEngine()
        .Prepare(QStringLiteral("UPDATE \"T_DEPT\" SET \"MANAGER\" = '新社长' WHERE \"ID\" = $1"), {dept})
        ->Run();
    // The newest audit row names the editor's own login as the one who made the change.
    EXPECT_EQ(Text(QStringLiteral("SELECT \"USER_NAME\" || ' ' || \"ACTION\" || ' ' || left(\"AUDIT_TIME\", 10)"
                                  " FROM \"T_AUDIT\" ORDER BY \"ID\" DESC LIMIT 1")),
              QStringLiteral("EDITOR 修改 ") + before);
}
