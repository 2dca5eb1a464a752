/*
 * Runs the command-line tool's init, user, audit and scope commands as child processes in a fresh
 * temporary folder, then checks their output, their exit codes and the rows they leave in DB.mdb,
 * which are read directly through ScalarIn. Run pipes input and collects both output streams,
 * while AtTerminal starts the tool on a pseudo-terminal, types lines as its prompts appear and
 * reports whether echo is on once it has ended. The fixture has no SetUp, so each test creates its
 * own database with init or Schema. Stored passwords are checked through Users::PasswordMatches,
 * and the expected refusal messages come from Users::RefusalText and the shared UserNameCases
 * table.
 */
#include "FileDatabase.h"
#include "UserNameCases.h"

#include "data/Schema.h"
#include "data/Users.h"
#include "platform/PasswordHash.h"
#include "platform/SystemUser.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Exit code and both output streams of one piped run, each decoded as UTF-8.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// The tool on a terminal of its own: what the terminal showed, how the tool
// ended, and whether the terminal echoes typing again afterwards.
struct TerminalRun {
    int exitCode;
    QString screen;
    // True when the terminal's ECHO flag is set after the tool has ended, whichever way it ended.
    bool echoesAfter;
};

// Each prompt of the tool ends with a full-width colon.
const QByteArray kPromptEnd = QByteArrayLiteral("\xef\xbc\x9a");

// The companion tool at work in a folder of its own, as an administrator uses it.
class CommandLineUsers : public ::testing::Test {
protected:
    // Writes all of the input and then closes standard input, so a tool reading to the end gets
    // end of file instead of waiting; empty input gives end of file at once, which is how the
    // "nothing piped" case is made.
    ToolRun Run(const QString& program, const QStringList& arguments, const QByteArray& input)
    {
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(program, arguments);
        tool.write(input);
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }
    ToolRun Tool(const QStringList& arguments, const QByteArray& input = {})
    {
        return Run(QStringLiteral(VARNHOLT_DB), arguments, input);
    }

    // Runs the tool on a pseudo-terminal and types each line once as many
    // prompts as lines typed before it have shown.
    TerminalRun AtTerminal(const QStringList& arguments, const QList<QByteArray>& lines)
    {
        // argv[0] is the tool's own path. words owns the bytes that the argv pointers point into,
        // so it must stay alive and unresized until execv.
        std::vector<QByteArray> words{QByteArrayLiteral(VARNHOLT_DB)};
        for (const QString& argument : arguments)
            words.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // Converted before the fork, so the child does nothing but chdir, execv and _exit.
        const QByteArray dir = m_dir.path().toUtf8();

        int terminal = -1;
        // forkpty gives the parent the master side in terminal; the child gets the other side as
        // its controlling terminal and as its standard streams.
        const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // If chdir or execv fails, the child leaves with 127, and the parent then sees exit
            // code 127.
            if (chdir(dir.constData()) == 0)
                execv(argv[0], argv.data());
            // _exit rather than exit, so the forked child does not run the test process's exit
            // handlers or flush its copied buffers.
            _exit(127);
        }
        EXPECT_GT(pid, 0);
        QByteArray screen;
        qsizetype typed = 0;
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            // Waits up to 60 s for the tool to write anything. A timeout means the tool is stuck,
            // usually waiting for a line that was never typed, so it is killed and the loop ends.
            if (poll(&ready, 1, 60000) <= 0) {
                ADD_FAILURE() << "the tool waits: " << screen.toStdString();
                kill(pid, SIGKILL);
                break;
            }
            char buffer[512];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            // got <= 0 rather than == 0, because on Linux a read from the master after the child's
            // side has closed fails with EIO instead of returning end of file.
            if (got <= 0)
                break;  // the tool has ended and closed the terminal
            screen.append(buffer, got);
            // Line i is typed only once i+1 prompts are on screen. With two lines, the first goes
            // after the first full-width colon and the second after the next one. The whole screen
            // is counted each time, so a prompt split across two reads still counts once it is
            // complete.
            while (typed < lines.size() && screen.count(kPromptEnd) > typed) {
                // The newline ends the line, as the Enter key does.
                const QByteArray line = lines[typed++] + '\n';
                EXPECT_EQ(write(terminal, line.constData(), static_cast<size_t>(line.size())), line.size());
            }
        }
        // Read through the master after the tool has ended, so it shows the state the tool left
        // the terminal in.
        termios settings{};
        const bool echoes = tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        close(terminal);
        int status = 0;
        // A tool ended by a signal, such as the SIGKILL on timeout or an interrupt, is reported as
        // -1.
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(screen), echoes};
    }
    QString File() const { return m_dir.filePath(QStringLiteral("DB.mdb")); }
    bool PasswordIs(const QString& name, const QString& password)
    {
        return Users::PasswordMatches(Password(name), password);
    }
    QString Password(const QString& name)
    {
        // The name is pasted between quotes, so it must not contain a quote; callers pass the
        // stored upper-case form.
        return ScalarIn(File(), QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='%1'").arg(name)).toString();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CommandLineUsers, KeepUsersWithTheDictionarysRefusalsAndRecordEveryChange)
{
    ASSERT_EQ(Tool({QStringLiteral("init")}).exitCode, 0);
    // The default password given by init is stored as a hash, never in the clear.
    EXPECT_TRUE(platform::IsPasswordHash(Password(QStringLiteral("ADMIN"))));
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("ADMIN")), QStringLiteral("admin")));

    const auto user = [this](QStringList arguments) {
        arguments.prepend(QStringLiteral("user"));
        return Tool(arguments);
    };
    const QString pw = QStringLiteral("--password");
    EXPECT_EQ(user({QStringLiteral("add"), QStringLiteral("guest"), pw, QStringLiteral("Secret-1"), QStringLiteral("--right"),
                    QStringLiteral("2")})
                  .exitCode,
              0);
    // A leading space and different case still count as the existing GUEST, so names are compared
    // after trimming and upper-casing.
    const ToolRun duplicate = user({QStringLiteral("add"), QStringLiteral(" Guest"), pw, QStringLiteral("x"),
                                QStringLiteral("--right"), QStringLiteral("1")});
    EXPECT_EQ(duplicate.exitCode, 1);
    EXPECT_TRUE(duplicate.err.contains(QStringLiteral("用户名已存在"))) << duplicate.err.toStdString();
    EXPECT_EQ(user({QStringLiteral("add"), QStringLiteral("x"), pw, QStringLiteral("x")}).exitCode, 1);  // no --right
    // Each line of list is the name, a tab and the right.
    EXPECT_EQ(user({QStringLiteral("list")}).out, QStringLiteral("ADMIN\t1\nGUEST\t2\n"));

    EXPECT_EQ(user({QStringLiteral("passwd"), QStringLiteral("guest"), pw, QStringLiteral("Secret-2")}).exitCode, 0);
    // Set as "Secret-2" and matched as "secret-2": here, as for every password in this file, the
    // lower-case spelling is accepted.
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("GUEST")), QStringLiteral("secret-2")));
    // ADMIN is the only user who can edit at this point, so removing it is refused.
    const ToolRun lastEditor = user({QStringLiteral("remove"), QStringLiteral("admin")});
    EXPECT_EQ(lastEditor.exitCode, 1);
    EXPECT_TRUE(lastEditor.err.contains(QStringLiteral("可修改"))) << lastEditor.err.toStdString();
    EXPECT_EQ(user({QStringLiteral("remove"), QStringLiteral("guest")}).exitCode, 0);
    // The second remove fails because GUEST is already gone.
    EXPECT_EQ(user({QStringLiteral("remove"), QStringLiteral("guest")}).exitCode, 1);
    EXPECT_EQ(user({QStringLiteral("passwd"), QStringLiteral("nobody"), pw, QStringLiteral("x")}).exitCode, 1);

    // Only the three commands that succeeded leave records: add, passwd and remove of GUEST. None
    // of the refused ones does.
    const ToolRun audit = Tool({QStringLiteral("audit")});
    ASSERT_EQ(audit.exitCode, 0);
    const QStringList lines = audit.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);  // newest first
    // Fields 1 to 3 are the operating-system user who ran the command, the action and the table.
    EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 1, 3), platform::SystemUserName() + QStringLiteral("\t删除\tT_user"));
    EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 2, 2), QStringLiteral("重设密码"));
    EXPECT_EQ(lines[2].section(QLatin1Char('\t'), 2, 2), QStringLiteral("新增"));
    // Neither the typed passwords nor any text of the stored hashes may appear in the trail.
    EXPECT_FALSE(audit.out.contains(QLatin1String("Secret"), Qt::CaseInsensitive));
    EXPECT_FALSE(audit.out.contains(QLatin1String("argon")));
    // A filter that matches nothing prints nothing; a --since date that cannot be read fails with
    // exit code 1.
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--user"), QStringLiteral("nobody")}).out, QString());
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2999-01-01")}).out, QString());
    EXPECT_EQ(Tool({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("soon")}).exitCode, 1);
}

TEST_F(CommandLineUsers, RecoveryOnAFileOfThePreviousVersionUpgradesItAfterABackup)
{
    // Builds a current file and then makes it look like an older one: two tables dropped and
    // user_version set to 0.
    Schema::CreateDatabase(File(), QStringLiteral("ADMIN"), QStringLiteral("forgotten"), QStringLiteral("1"));
    ExecIn(File(), QStringLiteral("DROP TABLE T_AUDIT"));
    ExecIn(File(), QStringLiteral("DROP TABLE T_USER_DEPT"));
    ExecIn(File(), QStringLiteral("PRAGMA user_version=0"));
    const ToolRun run = Tool({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin"),
                          QStringLiteral("--password"), QStringLiteral("remembered")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Users::PasswordMatches(Password(QStringLiteral("ADMIN")), QStringLiteral("remembered")));
    // Running passwd upgrades the file to the current schema version.
    EXPECT_EQ(ScalarIn(File(), QStringLiteral("PRAGMA user_version")).toInt(), Schema::kVersion);
    const QStringList backups = QDir(m_dir.filePath(QStringLiteral("backup"))).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // Exactly one backup is made, and it still holds the file as it was before the upgrade, with
    // version 0.
    EXPECT_EQ(ScalarIn(QDir(m_dir.filePath(QStringLiteral("backup"))).filePath(backups[0]),
                       QStringLiteral("PRAGMA user_version"))
                  .toInt(),
              0);
}

TEST_F(CommandLineUsers, NamesAreRefusedOrKeptAsTheTableOfNamesSays)
{
    ASSERT_EQ(Tool({QStringLiteral("init")}).exitCode, 0);
    // init always creates ADMIN with right 1. Each name that is kept is added after it in the
    // table's order, and list must show them in that order.
    QString listed = QStringLiteral("ADMIN\t1\n");
    for (const UserNameCase& c : UserNameCases()) {
        // Only the first 40 characters are shown, because some names in the table are long.
        SCOPED_TRACE(c.typed.left(40).toStdString());
        const ToolRun run = Tool({QStringLiteral("user"), QStringLiteral("add"), c.typed, QStringLiteral("--right"),
                                  QStringLiteral("2"), QStringLiteral("--password"), QStringLiteral("pw")});
        if (c.refusal == Users::Refusal::None) {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            listed += c.kept + QStringLiteral("\t2\n");
        } else {
            EXPECT_EQ(run.exitCode, 1);
            // A refusal must be the whole of standard error: the program prefix, the refusal text
            // and a newline.
            EXPECT_EQ(run.err, QStringLiteral("varnholt-db: ") + Users::RefusalText(c.refusal) + QLatin1Char('\n'));
        }
    }
    EXPECT_EQ(Tool({QStringLiteral("user"), QStringLiteral("list")}).out, listed);
}

TEST_F(CommandLineUsers, InitRefusesAFirstUserTheRulesForbidAndCreatesNothing)
{
    const struct {
        QStringList arguments;
        Users::Refusal refusal;
    } cases[] = {
        {{QStringLiteral("--right"), QStringLiteral("3")}, Users::Refusal::BadRight},
        {{QStringLiteral("--right"), QString()}, Users::Refusal::BadRight},
        {{QStringLiteral("--right"), QStringLiteral("abc")}, Users::Refusal::BadRight},
        {{QStringLiteral("--user"), QString()}, Users::Refusal::EmptyName},
        {{QStringLiteral("--password"), QString()}, Users::Refusal::EmptyPassword},
        {{QStringLiteral("--user"), QStringLiteral("AD\nMIN")}, Users::Refusal::BadName},
        {{QStringLiteral("--user"), QString(33, QLatin1Char('A'))}, Users::Refusal::LongName},
        {{QStringLiteral("--demo"), QStringLiteral("--right"), QStringLiteral("3")}, Users::Refusal::BadRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Both commands must refuse each case, and neither may leave a database file behind.
        for (const QString& command : {QStringLiteral("init"), QStringLiteral("demo")}) {
            const ToolRun run = Tool(QStringList{command} + c.arguments);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, QStringLiteral("varnholt-db: ") + Users::RefusalText(c.refusal) + QLatin1Char('\n'));
            EXPECT_FALSE(QFileInfo::exists(File()));
        }
    }

    // The first user's name is kept normalised; a password read from standard
    // input is not shown.
    const ToolRun run = Tool({QStringLiteral("init"), QStringLiteral("--user"), QStringLiteral(" ｂｏｓｓ "),
                              QStringLiteral("--password-stdin")},
                             QByteArrayLiteral("Piped-0\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("Log in as BOSS with the password given.\n"))) << run.out.toStdString();
    EXPECT_TRUE(PasswordIs(QStringLiteral("BOSS"), QStringLiteral("piped-0")));
}

TEST_F(CommandLineUsers, APasswordIsTypedTwiceAtAPromptThatDoesNotShowIt)
{
    ASSERT_EQ(Tool({QStringLiteral("init")}).exitCode, 0);
    const TerminalRun added = AtTerminal(
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("guest"), QStringLiteral("--right"), QStringLiteral("2")},
        {"Hidden-1", "Hidden-1"});
    EXPECT_EQ(added.exitCode, 0) << added.screen.toStdString();
    EXPECT_TRUE(added.screen.contains(QStringLiteral("用户 GUEST 的新密码："))) << added.screen.toStdString();
    EXPECT_TRUE(added.screen.contains(QStringLiteral("再输入一次新密码：")));
    // The typed password never reaches the screen, so echo was off while it was read.
    EXPECT_FALSE(added.screen.contains(QStringLiteral("Hidden"))) << added.screen.toStdString();
    EXPECT_TRUE(added.echoesAfter);
    EXPECT_TRUE(PasswordIs(QStringLiteral("GUEST"), QStringLiteral("hidden-1")));

    const struct {
        const char* what;
        QStringList arguments;
        QList<QByteArray> lines;
        QString told;
    } refused[] = {
        {"mistyped", {QStringLiteral("passwd"), QStringLiteral("guest")}, {"New-1", "New-2"},
         QStringLiteral("两次输入的新密码不一致")},
        {"not UTF-8", {QStringLiteral("passwd"), QStringLiteral("guest")}, {"\xff\xfe", "\xff\xfe"},
         Users::RefusalText(Users::Refusal::BadPassword)},
        {"empty", {QStringLiteral("passwd"), QStringLiteral("guest")}, {"", ""},
         Users::RefusalText(Users::Refusal::EmptyPassword)},
        // A name that is refused is told before a password is asked for.
        {"bad name", {QStringLiteral("add"), QStringLiteral("TAB\tBED"), QStringLiteral("--right"), QStringLiteral("2")}, {},
         Users::RefusalText(Users::Refusal::BadName)},
        {"bad right", {QStringLiteral("add"), QStringLiteral("NEW"), QStringLiteral("--right"), QStringLiteral("3")}, {},
         Users::RefusalText(Users::Refusal::BadRight)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const TerminalRun run = AtTerminal(QStringList{QStringLiteral("user")} + r.arguments, r.lines);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.screen.contains(r.told)) << run.screen.toStdString();
        // A password prompt appears exactly in the cases that type lines.
        EXPECT_EQ(run.screen.contains(QStringLiteral("新密码：")), !r.lines.isEmpty());
        EXPECT_FALSE(run.screen.contains(QStringLiteral("New-")));
        EXPECT_TRUE(run.echoesAfter);
    }
    // Ctrl-C at the prompt stops the tool with the terminal's echo back.
    const TerminalRun interrupted =
        AtTerminal({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("guest")}, {"\x03"});
    EXPECT_NE(interrupted.exitCode, 0);
    EXPECT_TRUE(interrupted.echoesAfter);

    // None of the refused or interrupted runs changed GUEST's password.
    EXPECT_TRUE(PasswordIs(QStringLiteral("GUEST"), QStringLiteral("hidden-1")));
    EXPECT_EQ(Tool({QStringLiteral("user"), QStringLiteral("list")}).out, QStringLiteral("ADMIN\t1\nGUEST\t2\n"));
}

TEST_F(CommandLineUsers, APasswordFromStandardInputOrTheCommandLineMustBeValidText)
{
    ASSERT_EQ(Tool({QStringLiteral("init")}).exitCode, 0);
    const ToolRun added = Tool({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("guest"), QStringLiteral("--right"),
                                QStringLiteral("2"), QStringLiteral("--password-stdin")},
                               QByteArrayLiteral("Piped 1\r\nnot this line\n"));
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_TRUE(PasswordIs(QStringLiteral("GUEST"), QStringLiteral("piped 1")));

    // Run through sh -c with the tool's path as $0, so a script can put a byte on the command line
    // that is not valid UTF-8, here through printf.
    const QString passwd = QStringLiteral("\"$0\" user passwd guest ");
    const struct {
        const char* what;
        QString script;
        QByteArray input;
        QString told;
    } refused[] = {
        {"bytes that are not UTF-8", passwd + QStringLiteral("--password-stdin"), QByteArrayLiteral("\xff\xfe\n"),
         Users::RefusalText(Users::Refusal::BadPassword)},
        {"a cut character", passwd + QStringLiteral("--password-stdin"), QByteArrayLiteral("ab\xe5\xaf\n"),
         Users::RefusalText(Users::Refusal::BadPassword)},
        {"not UTF-8 on the command line", passwd + QStringLiteral("--password \"$(printf '\\377')\""), {},
         Users::RefusalText(Users::Refusal::BadPassword)},
        {"nothing piped", passwd + QStringLiteral("--password-stdin"), {}, Users::RefusalText(Users::Refusal::EmptyPassword)},
        {"no terminal to ask at", passwd, {}, QStringLiteral("--password-stdin")},
        {"two ways at once", passwd + QStringLiteral("--password x --password-stdin"), QByteArrayLiteral("y\n"),
         QStringLiteral("--password-stdin")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const ToolRun run =
            Run(QStringLiteral("sh"), {QStringLiteral("-c"), r.script, QStringLiteral(VARNHOLT_DB)}, r.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(r.told)) << run.err.toStdString();
    }
    // The refusals above leave GUEST's password as it was first set.
    EXPECT_TRUE(PasswordIs(QStringLiteral("GUEST"), QStringLiteral("piped 1")));
}

// A treasurer made for two associations, his scope shown, widened to the
// whole office and narrowed again; names that are no association's refuse
// the command before anything is written. Every change is in the trail.
TEST_F(CommandLineUsers, UserAddWithDeptsAndUserScopeKeepATreasurersAssociations)
{
    ASSERT_EQ(Tool({QStringLiteral("init"), QStringLiteral("--demo")}).exitCode, 0);
    const QString db = m_dir.filePath(QStringLiteral("DB.mdb"));
    // Appends "--password pw" to every user command, including scope, which still succeeds with
    // it.
    const auto user = [this](QStringList arguments) {
        arguments.prepend(QStringLiteral("user"));
        arguments << QStringLiteral("--password") << QStringLiteral("pw");
        return Tool(arguments);
    };
    const QString dept = QStringLiteral("--dept");
    // Counts only the audit records for changes to the user-to-association links.
    const auto records = [&] {
        return ScalarIn(db, QStringLiteral("SELECT COUNT(*) FROM T_AUDIT WHERE TABLE_NAME='T_USER_DEPT'")).toInt();
    };
    ASSERT_EQ(user({QStringLiteral("add"), QStringLiteral("zhang"), QStringLiteral("--right"), QStringLiteral("1"), dept,
                    QStringLiteral("合唱团"), dept, QStringLiteral("话剧社")})
                  .exitCode,
              0);
    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("zhang")}).out, QStringLiteral("合唱团\n话剧社\n"));
    // The two associations give two links and two records.
    EXPECT_EQ(records(), 2);

    const ToolRun unknown = user({QStringLiteral("add"), QStringLiteral("li"), QStringLiteral("--right"), QStringLiteral("1"),
                                  dept, QStringLiteral("没有的社")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("没有的社"))) << unknown.err.toStdString();
    // An unknown association refuses the whole command, so not even the user row is written.
    EXPECT_EQ(ScalarIn(db, QStringLiteral("SELECT COUNT(*) FROM T_user WHERE NAME='LI'")).toInt(), 0);

    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("zhang"), QStringLiteral("--office")}).exitCode, 0);
    // With --office the scope lists no associations, only the whole-office line.
    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("zhang")}).out, QStringLiteral("全部社团\n"));
    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("zhang"), dept, QStringLiteral("话剧社")}).exitCode, 0);
    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("zhang")}).out, QStringLiteral("话剧社\n"));
    // The widening and the narrowing together add three records.
    EXPECT_EQ(records(), 5);
    EXPECT_EQ(user({QStringLiteral("scope"), QStringLiteral("nobody")}).exitCode, 1);
    // The office's last editor stays one of the whole office.
    const ToolRun last = user({QStringLiteral("scope"), QStringLiteral("admin"), dept, QStringLiteral("合唱团")});
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_TRUE(last.err.contains(QStringLiteral("管理全部社团"))) << last.err.toStdString();
}
