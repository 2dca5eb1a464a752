/*
 * Checks the login window's layout and how the program starts when its DB.mdb is missing or
 * unusable. The LoginWindow fixture works on a window that is already created.
 * StartWithoutDatabase moves the file away before the forms are created, and the last test builds
 * its own directory, desktop and file for each case. LogInWith makes one attempt, and the boxes
 * recorded by the desktop tell what the user was shown at start-up and at each attempt.
 */
#include "ShellFixture.h"

#include "shell/Program.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

using platform::Icon;

class LoginWindow : public ShellTest {};

TEST_F(LoginWindow, LooksAndTabsAsDescribed)
{
    TfrmLog& w = *frmLog;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("用户登录"));
    EXPECT_EQ(w.Edt_username->accessibleName(), QStringLiteral("用户名"));
    EXPECT_EQ(w.Edt_password->accessibleName(), QStringLiteral("登录密码"));
    EXPECT_EQ(w.Edt_password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.btn_ok->text(), QStringLiteral("确  定"));
    EXPECT_EQ(w.btn_cancel->text(), QStringLiteral("取  消"));
    // Neither button is a default button, so Enter in a field goes to the field's own handling
    // instead of pressing OK.
    EXPECT_FALSE(w.btn_ok->autoDefault() || w.btn_ok->isDefault());
    EXPECT_FALSE(w.btn_cancel->autoDefault() || w.btn_cancel->isDefault());
    // Tab moves from the name to the password, then OK, then Cancel.
    EXPECT_EQ(w.Edt_username->nextInFocusChain(), w.Edt_password);
    EXPECT_EQ(w.Edt_password->nextInFocusChain(), w.btn_ok);
    EXPECT_EQ(w.btn_ok->nextInFocusChain(), w.btn_cancel);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // With no minimize or maximize box and a fixed-size layout, the window cannot be resized.
    EXPECT_EQ(w.layout()->sizeConstraint(), QLayout::SetFixedSize);

    // The close box ends the login like Cancel.
    w.PrepareModal();
    w.reject();
    EXPECT_EQ(w.ModalResult(), platform::mrCancel);
}

TEST_F(LoginWindow, UserTableIsReadOnceAtTheFirstAttempt)
{
    // This first attempt makes the login read T_user; it is refused with one box.
    LogInWith(QStringLiteral("admin"), QStringLiteral("wrong"));
    // A user added since the first attempt is not seen in this run.
    AddUser(QStringLiteral("LATE"), QStringLiteral("x"), QStringLiteral("1"));
    LogInWith(QStringLiteral("LATE"), QStringLiteral("x"));
    // LATE is refused like a wrong password, which adds the second box, while a user who was read
    // at the first attempt still gets in.
    EXPECT_EQ(frmLog->ModalResult(), platform::mrNone);
    EXPECT_EQ(Desktop().Boxes().size(), 2u);

    LogInWith(QStringLiteral("admin"), QStringLiteral("admin"));
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
}

// A start in a directory without DB.mdb: the connection error once at start-up,
// then the login tells at each attempt, in Chinese with the engine's text as
// the detail, that the file cannot be opened, and works once the file is back.
class StartWithoutDatabase : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base SetUp provides DB.mdb. Renaming it before CreateInstances makes the forms'
        // start-up connection fail.
        DatabaseTest::SetUp();
        ASSERT_TRUE(QFile::rename(QStringLiteral("DB.mdb"), QStringLiteral("DB.away")));
        // CurUserID is global, so clearing it lets the test tell that no attempt logged anyone in.
        CurUserID.clear();
        CreateInstances();
    }
    void TearDown() override
    {
        // The forms made in SetUp are destroyed before the base fixture's own cleanup.
        DestroyInstances();
        DatabaseTest::TearDown();
    }
};

TEST_F(StartWithoutDatabase, ConnectionErrorOnceThenEachLoginAttemptFailsUntilTheFileIsBack)
{
    // So far start-up has shown only the connection error.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("数据库连接错误！请检查数据环境！"));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("数据库错误！"));

    for (int attempt = 0; attempt < 2; ++attempt) {
        LogInWith(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // Each attempt adds exactly one box: two boxes after the first attempt, three after the
        // second. Its text starts with the notice that DB.mdb cannot be opened, the engine's text
        // appears only in the detail, and no user is set.
        ASSERT_EQ(Desktop().Boxes().size(), 2u + attempt);
        const auto& box = Desktop().Boxes().back();
        EXPECT_EQ(box.caption, QStringLiteral("登录失败"));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("无法打开数据库文件 DB.mdb，不能登录"))) << box.text.toStdString();
        EXPECT_TRUE(box.detail.contains(QStringLiteral("Could not find file"))) << box.detail.toStdString();
        EXPECT_EQ(box.icon, Icon::Error);
        EXPECT_EQ(frmLog->ModalResult(), platform::mrNone);
        EXPECT_TRUE(CurUserID.isEmpty());
    }

    // Putting the file back is enough: the next attempt opens it and logs in as the user with ID
    // 1.
    ASSERT_TRUE(QFile::rename(QStringLiteral("DB.away"), QStringLiteral("DB.mdb")));
    LogInWith(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    EXPECT_EQ(frmLog->ModalResult(), platform::mrOk);
    EXPECT_EQ(CurUserID, QStringLiteral("1"));
}

// A start on a DB.mdb that is no database of this program: the connection
// error at start-up and the login's message at each attempt are Chinese, with
// the engine's text only in their detail, and the file stays exactly as it
// was, with nothing beside it.
TEST(StartOnAFileThatIsNoDatabase, EveryFailureIsOneChineseMessageAndTheFileIsUntouched)
{
    // Three DB.mdb files the program cannot use: an empty one, 8192 bytes of filler, and a SQLite
    // database holding only an unrelated table, which is written over an empty file below.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"empty", QByteArray()},
        {"not a database", QByteArray(8192, 'x')},
        {"another program's database", QByteArray()},
    };
    for (const auto& [what, contents] : files) {
        SCOPED_TRACE(what);
        // Each case runs in its own temporary directory, made current, with a scripted desktop
        // installed whose boxes are read through the kept reference. The previous desktop and
        // directory are restored at the end.
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto desktop = std::make_unique<platform::ScriptedDesktop>();
        platform::ScriptedDesktop& boxes = *desktop;
        auto installed = platform::Desktop::Install(std::move(desktop));
        {
            // The inner scope closes the file before anything else opens it.
            QFile file(QStringLiteral("DB.mdb"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        if (QByteArray(what) == "another program's database") {
            // The foreign table is created through a separate named connection. The handle is
            // dropped before removeDatabase, because Qt requires that no copy of a connection is
            // alive when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(QStringLiteral("DB.mdb"));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE NOTES (X TEXT)")));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        // The bytes and modification time taken here are compared after the run. An unreadable
        // file yields a marker string instead of its bytes.
        const QByteArray before = [] {
            QFile file(QStringLiteral("DB.mdb"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }();
        const QDateTime modified = QFileInfo(QStringLiteral("DB.mdb")).lastModified();

        CurUserID.clear();
        CreateInstances();
        for (int attempt = 0; attempt < 2; ++attempt)
            LogInWith(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        DestroyInstances();

        // One start-up error plus one box per attempt. Every box keeps the engine's text in its
        // non-empty detail and never in its text, and both attempts show the same text.
        ASSERT_EQ(boxes.Boxes().size(), 3u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("数据库连接错误！请检查数据环境！"));
        for (const auto& box : boxes.Boxes()) {
            EXPECT_FALSE(box.detail.isEmpty());
            EXPECT_FALSE(box.text.contains(box.detail))
                << box.text.toStdString();
        }
        EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("登录失败"));
        EXPECT_EQ(boxes.Boxes()[2].text, boxes.Boxes()[1].text);
        EXPECT_TRUE(CurUserID.isEmpty());
        const QByteArray after = [] {
            QFile file(QStringLiteral("DB.mdb"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }();
        EXPECT_EQ(after, before);
        EXPECT_EQ(QFileInfo(QStringLiteral("DB.mdb")).lastModified(), modified);
        // Nothing beside DB.mdb, such as a journal or a lock file, was left in the directory.
        EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{QStringLiteral("DB.mdb")});

        platform::Desktop::Install(std::move(installed));
        QDir::setCurrent(previous);
    }
}
