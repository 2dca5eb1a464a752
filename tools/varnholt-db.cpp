// The command-line companion of the program: creates, checks and restores
// databases, and keeps their users.
#include "data/Audit.h"
#include "data/AuditChain.h"
#include "data/BookCopy.h"
#include "data/DatabaseChoice.h"
#include "data/Import.h"
#include "data/Migration.h"
#include "data/Periods.h"
#include "data/Schema.h"
#include "data/Scope.h"
#include "data/ServerSchema.h"
#include "data/UserScopes.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/SystemUser.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "tools/DemoData.h"
#include "tools/Maintenance.h"
#include "tools/ScaleData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// One name is used both to register the option and to ask whether it is set, so the two cannot
// differ.
const QString kPasswordStdin = QStringLiteral("password-stdin");

// The first line of standard input, without its line end.
QString ReadLine()
{
    std::string line;
    std::getline(std::cin, line);
    // getline already drops the line feed; a carriage return is also dropped for input with
    // Windows line ends. At the end of the input the line is empty.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A byte that is not UTF-8 becomes U+FFFD, which the user rules refuse.
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

// This is global because the signal handler can reach only state outside any object.
termios g_terminalBeforePrompt;

void RestoreTerminalAndStop(int signal)
{
    // The handler puts back the saved terminal settings, returns the signal to its default action
    // and raises it again, so the process ends as the signal would have ended it without the
    // prompt.
    tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBeforePrompt);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// While it lives, the terminal of standard input shows nothing typed but the
// line ends; Ctrl-C or a termination meanwhile gives the terminal its echo
// back before the program stops.
class HiddenInput {
public:
    HiddenInput()
    {
        // A prompt needs a terminal on standard input. The settings are saved into the global
        // before the handlers are installed, so a signal arriving right after installation
        // restores the right state.
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_terminalBeforePrompt) != 0)
            throw platform::Error(QStringLiteral("没有可输入密码的终端：请用 --password-stdin 从标准输入给出密码。"));
        std::signal(SIGINT, RestoreTerminalAndStop);
        std::signal(SIGTERM, RestoreTerminalAndStop);
        termios hidden = g_terminalBeforePrompt;
        // With ECHO off the typed characters are not shown; ECHONL still echoes the line end, so
        // the next prompt starts on a line of its own.
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        // Anything typed before the prompt shows is discarded, not taken as the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    ~HiddenInput()
    {
        // On leaving, the saved settings come back and both signals return to their default
        // action.
        tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBeforePrompt);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    // One object owns the saved terminal state, so copying it is not allowed.
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
};

// A new password typed twice at the terminal without being shown.
QString PromptedPassword(const QString& name)
{
    // The echo stays hidden for both reads and comes back when the function returns or throws.
    const HiddenInput hidden;
    // Prompts go to standard error, so standard output carries only the command's results.
    QTextStream(stderr) << QStringLiteral("用户 %1 的新密码：").arg(name) << Qt::flush;
    const QString password = ReadLine();
    QTextStream(stderr) << QStringLiteral("再输入一次新密码：") << Qt::flush;
    // When the two entries differ, nothing is saved and the command has to be run again.
    if (ReadLine() != password)
        throw platform::Error(QStringLiteral("两次输入的新密码不一致！密码没有保存，请重新执行命令。"));
    return password;
}

// The password given with the command: the first line of standard input with
// --password-stdin, or the value of --password (seen by every local user in
// the process list, so for scripts only); none when neither is given.
std::optional<QString> GivenPassword(const QCommandLineParser& parser)
{
    // Giving both options is an error rather than a choice of one of them.
    if (parser.isSet(kPasswordStdin) && parser.isSet(QStringLiteral("password")))
        throw platform::Error(QStringLiteral("--password 与 --password-stdin 只能用一个。"));
    if (parser.isSet(kPasswordStdin))
        return ReadLine();
    if (parser.isSet(QStringLiteral("password")))
        return parser.value(QStringLiteral("password"));
    return std::nullopt;
}

// The password of the user add and passwd commands: given with the command,
// or else typed twice at a prompt.
QString NewPassword(const QCommandLineParser& parser, const QString& name)
{
    if (const std::optional<QString> given = GivenPassword(parser))
        return *given;
    return PromptedPassword(name);
}

// The first user's password of init and demo: given with the command, or the
// default of --password, "admin".
QString FirstUserPassword(const QCommandLineParser& parser)
{
    // When neither option is given, value() yields the default of --password. An empty first line
    // under --password-stdin gives an empty password, not the default.
    return GivenPassword(parser).value_or(parser.value(QStringLiteral("password")));
}

// The server of --database or VARNHOLT_DATABASE; "" for the file of --file.
QString Server(const QCommandLineParser& parser)
{
    return DatabaseChoice::Server(parser.value(DatabaseChoice::kOption));
}

// The ID of the first user with the name, without regard to case; "" if none.
QString UserId(platform::db::Connection& db, const QString& name)
{
    // Both names are normalised and then compared without regard to case, so the first user whose
    // name matches in that way is returned.
    for (const Users::User& user : Users::List(db)) {
        if (Users::NormalName(user.name).compare(Users::NormalName(name), Qt::CaseInsensitive) == 0)
            return user.id;
    }
    return QString();
}

// Books made in a file of their own, as for the file, then copied to the
// server, which must not hold books yet.
template <typename Fill>
void FillServerThroughFile(const QCommandLineParser& parser, const QString& password, const QString& server, Fill fill)
{
    // The temporary folder and the file in it are deleted when the function returns, after the
    // copy to the server.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw platform::Error(QStringLiteral("No temporary folder for the books."));
    const QString file = dir.filePath(QStringLiteral("DB.mdb"));
    // The file is made exactly as init makes one, with the first user, password and right, and is
    // filled before the copy.
    Schema::CreateDatabase(file, parser.value(QStringLiteral("user")), password, parser.value(QStringLiteral("right")));
    fill(file);
    BookCopy::Copy(file, server);
    // The copy brings no password: the first user's login takes the one given.
    platform::db::Connection books;
    books.SetServer(server);
    Users::KeepServerLogin(books, Users::NormalName(parser.value(QStringLiteral("user"))), password,
                            parser.value(QStringLiteral("right")));
}

// How to log in to new books; a password read from standard input is not shown.
QString LoginHint(const QCommandLineParser& parser, const QString& password)
{
    const QString user = Users::NormalName(parser.value(QStringLiteral("user")));
    // With --password-stdin the hint does not repeat the password, so it does not end up in the
    // terminal or a log.
    if (parser.isSet(kPasswordStdin))
        return QStringLiteral("Log in as %1 with the password given.\n").arg(user);
    return QStringLiteral("Log in as %1 with the password %2.\n").arg(user, password);
}

int Init(const QCommandLineParser& parser)
{
    const QString password = FirstUserPassword(parser);
    const QString server = Server(parser);
    // On a server, --demo builds the books through a temporary file, while the plain schema is
    // created directly on the server.
    if (!server.isEmpty()) {
        if (parser.isSet(QStringLiteral("demo")))
            FillServerThroughFile(parser, password, server, [](const QString& file) { DemoData::Fill(file); });
        else
            ServerSchema::Create(server, parser.value(QStringLiteral("user")), password,
                                 parser.value(QStringLiteral("right")));
        QTextStream(stdout) << "Created the books on " << server << '\n' << LoginHint(parser, password);
        return 0;
    }
    // A relative --file is resolved against the current folder, so the printed path is absolute.
    const QString file = QDir::current().absoluteFilePath(parser.value(QStringLiteral("file")));
    Schema::CreateDatabase(file, parser.value(QStringLiteral("user")), password, parser.value(QStringLiteral("right")));
    if (parser.isSet(QStringLiteral("demo")))
        DemoData::Fill(file);
    QTextStream(stdout) << "Created " << file << '\n' << LoginHint(parser, password);
    return 0;
}

// A new database like init, filled with the small demo or, with --scale, with
// large deterministic books.
int Demo(const QCommandLineParser& parser)
{
    const QString scale = parser.value(QStringLiteral("scale"));
    const std::optional<ScaleData::Size> size = ScaleData::StandardSize(scale);
    // A --scale that names no standard size is refused before anything is created.
    if (!scale.isEmpty() && !size)
        throw platform::Error(QStringLiteral("--scale takes S, M, L or XL, not '%1'.").arg(scale));
    // The same fill serves the server path and the file path: a scaled fill when a size was found,
    // the small demo otherwise.
    const auto fill = [&size](const QString& file) {
        if (size)
            ScaleData::Fill(file, *size);
        else
            DemoData::Fill(file);
    };
    const QString password = FirstUserPassword(parser);
    const QString server = Server(parser);
    if (!server.isEmpty()) {
        FillServerThroughFile(parser, password, server, fill);
        // Unlike init, demo prints no login hint.
        QTextStream(stdout) << "Created the books on " << server << '\n';
        return 0;
    }
    const QString file = QDir::current().absoluteFilePath(parser.value(QStringLiteral("file")));
    Schema::CreateDatabase(file, parser.value(QStringLiteral("user")), password, parser.value(QStringLiteral("right")));
    fill(file);
    QTextStream(stdout) << "Created " << file << '\n';
    return 0;
}

QString DatabaseFile(const QCommandLineParser& parser)
{
    return QDir::current().absoluteFilePath(parser.value(QStringLiteral("file")));
}

int Restore(const QCommandLineParser& parser, const QString& backup)
{
    const QString server = Server(parser);
    if (!server.isEmpty()) {
        // On a server the backup file is copied into the books as a whole with BookCopy::Copy.
        BookCopy::Copy(backup, server);
        QTextStream(stdout) << "Restored " << backup << " on " << server << ".\n";
        return 0;
    }
    const QString database = DatabaseFile(parser);
    // Restore returns the path under which the replaced database was kept, or an empty string when
    // there was none to keep.
    const QString replaced = Maintenance::Restore(backup, database);
    QTextStream out(stdout);
    out << "Restored " << backup << " as " << database << ".\n";
    if (!replaced.isEmpty())
        out << "The replaced database is kept as " << replaced << ".\n";
    return 0;
}

int Check(const QCommandLineParser& parser)
{
    // On a server, its keys and rules forbid orphans and the server keeps its
    // own files sound; what is left to check is that the books are there.
    const QString server = Server(parser);
    if (!server.isEmpty()) {
        platform::db::Connection db;
        db.SetServer(server);
        // Open is given the tables the books need, and the line after it is printed only if Open
        // returns.
        db.SetRequiredTables(Schema::TableNames());
        db.Open();
        QTextStream(stdout) << server << " holds the books; the server keeps their references itself.\n";
        return 0;
    }
    const QString database = DatabaseFile(parser);
    // Damage, a newer version and orphans are printed in that order, and the exit code is 1 when
    // the result is not clean.
    const Maintenance::CheckResult result = Maintenance::Check(database);
    QTextStream out(stdout);
    for (const QString& line : result.damage)
        out << "damaged: " << line << '\n';
    if (!result.newer.isEmpty())
        out << "newer version: " << result.newer << '\n';
    for (const QString& line : result.orphans)
        out << "orphan: " << line << '\n';
    if (!result.Clean())
        return 1;
    out << database << " is sound: integrity check passed, no orphans.\n";
    return 0;
}

// The database of the user and audit commands, upgraded in place first when it
// is of an earlier version, after a backup in the folder "backup" beside it.
// Its writes are recorded under the operating-system account.
std::unique_ptr<platform::db::Connection> OpenDatabase(const QCommandLineParser& parser)
{
    const QString file = DatabaseFile(parser);
    auto db = std::make_unique<platform::db::Connection>();
    db->SetServer(Server(parser));
    // The server, empty for a file, and the file's connection string are both set; Server() below
    // tells which of them the connection went to.
    db->SetConnectionString(QStringLiteral("Data Source=") + file);
    db->SetRequiredTables(Schema::TableNames());
    db->Open();
    // The actor is set before any write, so the upgrade and the user changes are recorded under
    // the operating-system account.
    Audit::SetActor(QString(), platform::SystemUserName());
    if (!db->Server().isEmpty()) {
        // Server books of another version are refused here; the upgrade command is the way to
        // bring them up to date.
        const QString problem = ServerSchema::VersionProblem(*db);
        if (!problem.isEmpty())
            throw platform::Error(problem);
        return db;
    }
    if (Migration::NeedsUpgrade(*db)) {
        const QDir folder(QFileInfo(file).dir().filePath(QStringLiteral("backup")));
        if (!QDir().mkpath(folder.path()))
            throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder.path()));
        // The backup goes beside the file, in the backup folder; for DB.mdb at 2024-03-05 14:07:09
        // it is backup/DB-20240305-140709-upgrade.mdb.
        const QString backup = folder.filePath(
            QFileInfo(file).completeBaseName() + QLatin1Char('-')
            + platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-upgrade.mdb"));
        // The backup is written before the upgrade, so an error while writing it stops the command
        // with the file not yet upgraded.
        platform::db::WriteBackup(*db, backup);
        Migration::Upgrade(*db);
        QTextStream(stdout) << "Upgraded " << file << " to version " << Schema::kVersion << "; the earlier file is kept as "
                            << backup << ".\n";
    }
    return db;
}

// A refusal of the user rules, as the program's dictionary words it.
int Refused(Users::Refusal refusal)
{
    // No refusal gives exit 0; any other refusal prints its text on standard error and gives exit
    // 1.
    if (refusal == Users::Refusal::None)
        return 0;
    QTextStream(stderr) << "varnholt-db: " << Users::RefusalText(refusal) << '\n';
    return 1;
}

QString RequiredValue(const QCommandLineParser& parser, const QString& option)
{
    // isSet asks whether the option was typed, so an option with a default, such as --right, still
    // counts as missing when it is not given.
    if (!parser.isSet(option))
        throw platform::Error(QStringLiteral("--%1 is required.").arg(option));
    return parser.value(option);
}


// The tool's own connection to the server of the books, for the login roles,
// which belong to the whole server and to no transaction of the books.
class RoleKeeper {
public:
    // Each keeper holds exactly one server connection, opened on construction and closed by the
    // destructor; copying is not allowed, so it is closed only once.
    explicit RoleKeeper(const QString& uri) : m_server(platform::db::ConnectToServer(uri)) {}
    ~RoleKeeper() { platform::db::DisconnectFromServer(m_server); }
    RoleKeeper(const RoleKeeper&) = delete;
    RoleKeeper& operator=(const RoleKeeper&) = delete;
    PGconn* Server() const { return m_server; }

private:
    PGconn* m_server;
};

// On a server each user is also a login role of the server's own, which the
// users' rules keep beside the user's row (see Users).
int AddUser(platform::db::Connection& db, const QString& name, const QString& password, const QString& right)
{
    return Refused(Users::Add(db, name, password, right));
}

int ResetPassword(platform::db::Connection& db, const QString& id, const QString& password)
{
    return Refused(Users::ResetPassword(db, id, password));
}

int RemoveUser(platform::db::Connection& db, const QString& id)
{
    return Refused(Users::Remove(db, id, QString()));
}

int RefusedScope(UserScopes::Refusal refusal)
{
    if (refusal == UserScopes::Refusal::None)
        return 0;
    QTextStream(stderr) << "varnholt-db: " << UserScopes::RefusalText(refusal) << '\n';
    return 1;
}

// The associations named by --dept; every name must be an association's.
std::vector<RowId> NamedDepts(platform::db::Connection& db, const QCommandLineParser& parser)
{
    QStringList missing;
    // Every name that matches no association is collected, and all of them are reported in one
    // message, joined with 、.
    const std::vector<RowId> depts = Scope::DeptIds(db, parser.values(QStringLiteral("dept")), missing);
    if (!missing.isEmpty())
        throw platform::Error(QStringLiteral("没有名为 %1 的社团，请检查社团名称。").arg(missing.join(QStringLiteral("、"))));
    return depts;
}

// "user scope NAME": prints the user's associations, one a line, or "全部社团"
// for the whole office; with --dept (repeated) gives him those associations,
// with --office the whole office again.
int UserScope(platform::db::Connection& db, const QCommandLineParser& parser, const QString& id)
{
    const bool office = parser.isSet(QStringLiteral("office"));
    // --office and --dept together are refused. With --office an empty list is stored, and that
    // empty list is what the printing below shows as the whole office.
    if (office && parser.isSet(QStringLiteral("dept")))
        throw platform::Error(QStringLiteral("--office 与 --dept 不能同时使用。"));
    if (office || parser.isSet(QStringLiteral("dept")))
        return RefusedScope(UserScopes::SetDepts(db, id, office ? std::vector<RowId>() : NamedDepts(db, parser)));
    QTextStream out(stdout);
    const std::vector<RowId> depts = Scope::OfUser(db, id);
    if (depts.empty())
        out << "全部社团\n";
    for (RowId dept : depts) {
        // One lookup per association. A stored id that no longer has a row is printed with that id
        // as a deleted association.
        platform::db::Query name(&db);
        name.SetSQL(QStringLiteral("SELECT NAME FROM T_DEPT WHERE ID=?"));
        name.SetParameters({dept});
        name.Open();
        out << (name.Eof() ? QStringLiteral("（已删除的社团 %1）").arg(dept) : name.Fields(0).AsString()) << '\n';
    }
    return 0;
}

int User(const QCommandLineParser& parser, const QStringList& args)
{
    // args[0] is "user"; value() gives an empty string past the end of the list, so a missing name
    // reads as "".
    const QString command = args.value(1);
    const QString name = args.value(2);
    // The database is opened, and upgraded if it needs it, before the subcommand is recognised.
    const std::unique_ptr<platform::db::Connection> db = OpenDatabase(parser);
    if (command == QLatin1String("list") && args.size() == 2) {
        QTextStream out(stdout);
        for (const Users::User& user : Users::List(*db))
            out << user.name << '\t' << user.right << '\n';
        return 0;
    }
    if (command == QLatin1String("add") && args.size() == 3) {
        // The name and the right are checked before the password is asked for.
        const QString right = RequiredValue(parser, QStringLiteral("right"));
        if (const Users::Refusal refusal = Users::CheckNewName(*db, name); refusal != Users::Refusal::None)
            return Refused(refusal);
        if (const Users::Refusal refusal = Users::CheckRight(right); refusal != Users::Refusal::None)
            return Refused(refusal);
        const std::vector<RowId> depts = NamedDepts(*db, parser);
        if (const int refused = AddUser(*db, name, NewPassword(parser, Users::NormalName(name)), right); refused != 0)
            return refused;
        if (depts.empty())
            return 0;
        // A user meant for chosen associations never stays one of the whole office.
        const QString id = UserId(*db, name);
        if (const int refused = RefusedScope(UserScopes::SetDepts(*db, id, depts)); refused != 0) {
            RemoveUser(*db, id);
            return refused;
        }
        return 0;
    }
    const QString id = UserId(*db, name);
    // An unknown name for passwd, remove or scope is refused before any password is asked for.
    if (args.size() == 3 && id.isEmpty()
        && (command == QLatin1String("passwd") || command == QLatin1String("remove") || command == QLatin1String("scope")))
        return Refused(Users::Refusal::NoSuchUser);
    if (command == QLatin1String("passwd") && args.size() == 3)
        return ResetPassword(*db, id, NewPassword(parser, Users::NormalName(name)));
    if (command == QLatin1String("remove") && args.size() == 3)
        return RemoveUser(*db, id);
    if (command == QLatin1String("scope") && args.size() == 3)
        return UserScope(*db, parser, id);
    throw platform::Error(QStringLiteral("user takes add NAME, passwd NAME, list, remove NAME or scope NAME."));
}

// The type of that name, for --type; kNoRow without the option.
RowId TypeNamed(platform::db::Connection& db, const QCommandLineParser& parser)
{
    // Without --type the result is kNoRow, which Period reads as all associations; a type is a
    // T_DEPT row with UPID=0.
    if (!parser.isSet(QStringLiteral("type")))
        return kNoRow;
    const QString name = parser.value(QStringLiteral("type"));
    platform::db::Query type(&db);
    type.SetSQL(QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID=0 AND NAME=?"));
    type.SetParameters({name});
    type.Open();
    if (type.Eof())
        throw platform::Error(QStringLiteral("没有名为“%1”的社团类型。").arg(name));
    return type.Fields(0).AsInteger();
}

// A service's refusal on the command line: its text on standard error, exit 1.
int Told(const Outcome& outcome)
{
    if (outcome.Done())
        return 0;
    QString text;
    switch (outcome.refusal) {
    case Refusal::Failed:
        // A failed service keeps its exception; rethrowing it recovers the message from
        // platform::Error or from any std::exception.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const platform::Error& e) {
            text = e.message();
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        }
        break;
    case Refusal::PeriodClosed: text = Periods::RefusalText(outcome.closedUntil); break;
    // Any other refusal gets a generic message saying the books were left unchanged.
    default: text = QStringLiteral("操作被拒绝，账目未改动。"); break;
    }
    QTextStream(stderr) << "varnholt-db: " << text << '\n';
    return 1;
}

// Closes the books up to a date, reopens them, or lists the closings.
int Period(const QCommandLineParser& parser, const QString& command)
{
    const std::unique_ptr<platform::db::Connection> db = OpenDatabase(parser);
    QTextStream out(stdout);
    if (command == QLatin1String("list")) {
        for (const Periods::Closing& closing : Periods::List(*db))
            out << closing.typeName << '\t' << closing.deptName << '\t' << closing.until.toString(Qt::ISODate) << '\n';
        return 0;
    }
    const RowId typeId = TypeNamed(*db, parser);
    const QString scope = typeId == kNoRow ? QStringLiteral("全部社团")
                                           : QStringLiteral("社团类型“%1”").arg(parser.value(QStringLiteral("type")));
    if (command == QLatin1String("close")) {
        // The date is required and must parse as ISO; an impossible date such as 2024-02-30 is
        // invalid and refused.
        const QDate until = QDate::fromString(RequiredValue(parser, QStringLiteral("until")), Qt::ISODate);
        if (!until.isValid())
            throw platform::Error(QStringLiteral("--until takes a date YYYY-MM-DD, not '%1'.")
                                      .arg(parser.value(QStringLiteral("until"))));
        if (const int refused = Told(Periods::Close(*db, until, typeId)))
            return refused;
        out << QStringLiteral("%1的账目已结账至 %2。").arg(scope, until.toString(Qt::ISODate)) << '\n';
        return 0;
    }
    if (command == QLatin1String("reopen")) {
        // The latest closing is read before reopening, so the message can say up to which date the
        // books had been closed.
        const QDate latest = Periods::LatestClosing(*db, typeId);
        if (const int refused = Told(Periods::Reopen(*db, typeId)))
            return refused;
        if (latest.isValid())
            out << QStringLiteral("%1已取消结账（原结账至 %2）。").arg(scope, latest.toString(Qt::ISODate)) << '\n';
        else
            out << QStringLiteral("%1没有已结账的期间。").arg(scope) << '\n';
        return 0;
    }
    throw platform::Error(QStringLiteral("period takes close --until YYYY-MM-DD [--type NAME], reopen [--type NAME] or list."));
}

// Walks the audit trail's chain: exit 0 and its head when every record follows
// the one before, 1 and the first record that does not otherwise.
int VerifyAuditTrail(const QCommandLineParser& parser)
{
    const std::unique_ptr<platform::db::Connection> db = OpenDatabase(parser);
    const AuditChain::Verdict verdict = AuditChain::Verify(*db);
    if (!verdict.sound) {
        QTextStream(stderr) << "varnholt-db: " << verdict.problem << '\n'
                            << QStringLiteral("在它之前的 %1 条记录完好。").arg(verdict.records) << '\n';
        return 1;
    }
    QTextStream(stdout) << QStringLiteral("审计记录完好：共 %1 条，环环相扣；最新一条的校验值为 %2。")
                               .arg(verdict.records)
                               .arg(verdict.head.isEmpty() ? QStringLiteral("（无）") : verdict.head)
                        << '\n';
    return 0;
}

// Prints the audit trail, newest first, one record a line.
int AuditTrail(const QCommandLineParser& parser)
{
    // With --verify the trail is only checked; --since and --user are not used.
    if (parser.isSet(QStringLiteral("verify")))
        return VerifyAuditTrail(parser);
    Audit::Filter filter;
    if (parser.isSet(QStringLiteral("since"))) {
        filter.from = QDate::fromString(parser.value(QStringLiteral("since")), Qt::ISODate);
        if (!filter.from.isValid())
            throw platform::Error(QStringLiteral("--since takes a date YYYY-MM-DD, not '%1'.")
                                      .arg(parser.value(QStringLiteral("since"))));
    }
    // --user has a default of ADMIN but is only set when typed, so without it the records of all
    // users are listed.
    if (parser.isSet(QStringLiteral("user")))
        filter.userName = parser.value(QStringLiteral("user"));
    // The filter is checked before the database is opened, so a bad date neither opens nor
    // upgrades it.
    const std::unique_ptr<platform::db::Connection> db = OpenDatabase(parser);
    platform::db::Query records(db.get());
    records.SetSQL(Audit::ListStatement(filter));
    records.Open();
    QTextStream out(stdout);
    // These columns are printed in this order, tab-separated, for every record.
    const QStringList columns = {QStringLiteral("AUDIT_TIME"), QStringLiteral("USER_NAME"), QStringLiteral("ACTION"),
                                 QStringLiteral("TABLE_NAME"), QStringLiteral("ROW_ID"),    QStringLiteral("BEFORE_VALUES"),
                                 QStringLiteral("AFTER_VALUES")};
    for (records.First(); !records.Eof(); records.Next()) {
        QStringList fields;
        for (const QString& column : columns)
            fields << records.FieldByName(column).AsString();
        out << fields.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
}

// The login roles of the users the copy brought to a server. Passwords cannot
// be carried over from their hashes: each new role gets a one-time password,
// printed here once, which the person replaces with "user passwd".
void MakeLoginRoles(const QString& uri)
{
    platform::db::Connection db;
    db.SetServer(uri);
    QTextStream out(stdout);
    out << QStringLiteral("各用户在服务器上的登录角色及一次性密码（只显示这一次，%1 天内有效；"
                          "请用 varnholt-db user passwd 用户名 --database 服务器地址 设定各自的密码）：")
               .arg(ServerSchema::kOneTimeDays)
        << '\n';
    // The roles go through a connection of their own, apart from the one that lists the users.
    const RoleKeeper roles(uri);
    for (const Users::User& user : Users::List(db)) {
        // A role that already exists is left as it is and marked as such; a new one gets a
        // one-time password, which is printed here and nowhere else.
        if (ServerSchema::RoleExists(roles.Server(), user.name))
            out << user.name << '\t' << QStringLiteral("（服务器上已有这个登录角色，未改动）") << '\n';
        else
            out << user.name << '\t' << ServerSchema::AddOneTimeLoginRole(roles.Server(), user.name, user.right) << '\n';
    }
}

// Books on a server made by an earlier version brought to the current one.
int UpgradeServer(const QCommandLineParser& parser)
{
    const QString server = Server(parser);
    if (server.isEmpty())
        throw platform::Error(QStringLiteral("upgrade 只用于服务器上的账目（--database URL）；数据库文件在打开时自动升级。"));
    // Login roles are made only when the upgrade reports that it changed the books.
    if (ServerSchema::Upgrade(server, platform::SystemUserName())) {
        QTextStream(stdout) << QStringLiteral("服务器上的账目已升级到格式版本 %1。").arg(ServerSchema::kVersion) << '\n';
        MakeLoginRoles(server);
    } else
        QTextStream(stdout) << QStringLiteral("服务器上的账目已是格式版本 %1，无需升级。").arg(ServerSchema::kVersion) << '\n';
    return 0;
}

// Books from a file to a server, or from a server to a new file.
int Copy(const QCommandLineParser& parser)
{
    const QString from = parser.value(QStringLiteral("from"));
    const QString to = parser.value(QStringLiteral("to"));
    // Both options are needed, and an empty value counts as missing.
    if (from.isEmpty() || to.isEmpty())
        throw platform::Error(QStringLiteral("copy needs --from and --to."));
    BookCopy::Copy(from, to);
    QTextStream(stdout) << "Copied the books of " << from << " to " << to
                        << "; row counts and sums agree.\n";
    // Login roles are made only when the target is a server; a copy to a file needs none.
    if (BookCopy::IsServer(to))
        MakeLoginRoles(to);
    return 0;
}

// The program's data module and writers on the database of the command, for
// the services, which write through them; the tool's writes may edit.
class DataModule {
public:
    explicit DataModule(const QCommandLineParser& parser)
    {
        // The connection returned here is destroyed at the end of the statement: it serves only to
        // check the version and upgrade the file before TDM opens its own connection.
        OpenDatabase(parser);  // upgraded first where it is of an earlier version
        // The server is given to TDM before TDM is made, and DM's database is then reopened on the
        // file of --file.
        TDM::SetServer(Server(parser));
        DM = new TDM;
        DM->DB->Close();
        DM->DB->SetConnectionString(QStringLiteral("Data Source=") + DatabaseFile(parser));
        DM->DB->Open();
        Account = new TAccount;
        FinanceItem = new TFinanceItem;
        // The session gets the edit right, so the services accept the tool's writes.
        Users::SetSessionRight(Users::kEditRight);
    }
    ~DataModule()
    {
        // Objects are deleted in the reverse order of their creation, and each global is reset to
        // null after its object is deleted.
        delete FinanceItem;
        FinanceItem = nullptr;
        delete Account;
        Account = nullptr;
        delete DM;
        DM = nullptr;
    }
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
};

// Imports a CSV file's entries into one association's cash-flow book, or with
// --dry-run only says what it would do; every row not taken is listed.
int ImportEntries(const QCommandLineParser& parser, const QString& path)
{
    // --dept is required before the file is read.
    const QString deptName = RequiredValue(parser, QStringLiteral("dept"));
    std::optional<Import::Encoding> encoding;
    if (parser.isSet(QStringLiteral("encoding"))) {
        // The encoding name is lower-cased first, so GBK and UTF-8 are also accepted, and gbk is
        // read as GB18030. Without the option, Read is given no encoding.
        const QString name = parser.value(QStringLiteral("encoding")).toLower();
        if (name == QLatin1String("gb18030") || name == QLatin1String("gbk"))
            encoding = Import::Encoding::Gb18030;
        else if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
            encoding = Import::Encoding::Utf8;
        else
            throw platform::Error(QStringLiteral("--encoding takes utf-8 or gb18030, not '%1'.").arg(name));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    const Import::Reading reading = Import::Read(file.readAll(), encoding);
    if (!reading.refusal.isEmpty())
        throw platform::Error(reading.refusal);

    // The database is opened only after the file has been read and accepted, so a file that cannot
    // be read never opens or upgrades the books.
    DataModule data(parser);
    Import::Mapping mapping = Import::AutoMap(reading.sheet.header);
    mapping.dept = Import::DeptNamed(*DM->DB, deptName);
    if (mapping.dept == kNoRow)
        throw platform::Error(QStringLiteral("社团“%1”不存在。").arg(deptName));
    mapping.association = -1;
    if (const QString unusable = mapping.Unusable(); !unusable.isEmpty())
        throw platform::Error(unusable);
    const Import::Preview preview = Import::MakePreview(*DM->DB, reading.sheet, mapping);
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    // A dry run works from the preview alone and is given no database to write to.
    const Import::Summary summary = dryRun ? Import::DryRun(preview) : Import::Commit(*DM->DB, preview);
    if (!summary.outcome.Done()) {
        // When nothing was imported, the message says so and adds the text of the exception, if
        // there is one.
        QString reason = QStringLiteral("没有导入任何一行。");
        if (summary.outcome.error) {
            try {
                std::rethrow_exception(summary.outcome.error);
            } catch (const std::exception& error) {
                reason += QString::fromUtf8(error.what());
            }
        }
        throw platform::Error(reason);
    }
    QTextStream out(stdout);
    if (dryRun)
        out << "试运行，数据库没有改动。\n";
    out << Import::SummaryText(summary) << '\n';
    // Every row that was not taken is listed after the summary.
    for (const QString& line : Import::SkippedLines(summary))
        out << line << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnholt-db"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Companion tool of Varnholt.\n\n"
        "  init    create a new database with the schema and a first user\n"
        "          (--demo also fills a small demo catalogue and books)\n"
        "  demo    init with demo data; --scale S|M|L|XL writes large deterministic books\n"
        "          (L: 2,000 associations, 100,000 assets, 1,000,000 entries)\n"
        "  check   run the integrity check and list rows whose association,\n"
        "          subject or type is gone (exit 1 when anything is found)\n"
        "  restore FILE\n"
        "          put a checked backup in place of the database; the replaced\n"
        "          file is kept beside it as <file>.replaced-YYYYMMDD-HHMMSS\n"
        "  user add NAME --right 1|2 [--password-stdin]\n"
        "  user passwd NAME [--password-stdin]\n"
        "  user list\n"
        "  user remove NAME\n"
        "          keep the users as the program's user dictionary does, with the\n"
        "          same refusals (names of 1 to 32 visible characters, none that\n"
        "          looks like another's, rights 1 or 2 only, always a user of\n"
        "          right 1); the password is typed twice at a prompt that does\n"
        "          not show it, or read from the first line of standard input\n"
        "          with --password-stdin\n"
        "  audit [--since YYYY-MM-DD] [--user NAME]\n"
        "          print the audit trail, newest first, tab-separated\n"
        "  audit --verify\n"
        "          walk the trail's chain of SHA-256 values; exit 1 and name the\n"
        "          first record changed, removed or inserted out of order\n"
        "  upgrade --database URL\n"
        "          bring books on a server made by an earlier version to this\n"
        "          one, in one transaction; the program refuses books of another\n"
        "          version until then\n"
        "  import --dept NAME FILE.csv [--encoding gb18030|utf-8] [--dry-run]\n"
        "          add a spreadsheet's cash-flow entries (CSV, UTF-8 or GB18030,\n"
        "          comma, semicolon or tab) to the association's book, all or\n"
        "          nothing; rows that do not read, unknown subjects and duplicates\n"
        "          are skipped and listed; --dry-run writes nothing\n"
        "  period close --until YYYY-MM-DD [--type NAME]\n"
        "  period reopen [--type NAME]\n"
        "  period list\n"
        "          close the books of all associations (or of one type's) up to\n"
        "          a date, so that no entry or asset dated then or before can be\n"
        "          added, changed or deleted; reopen them; list the closings.\n"
        "          Closing and reopening are recorded in the audit trail\n"
        "  copy --from FILE|URL --to URL|FILE\n"
        "          copy the books with their keys, in one transaction, from a file to\n"
        "          a new server database or from a server to a new file; the row\n"
        "          counts and sums are compared before the copy is committed\n"
        "Every command works on the file of --file or, with --database URL (or the\n"
        "environment variable VARNHOLT_DATABASE), on books on a PostgreSQL server,\n"
        "postgresql://user@host:port/dbname; the password comes from PGPASSWORD or\n"
        "~/.pgpass.\n"
        "The user commands' changes are recorded in the audit trail under the\n"
        "operating-system account. A database of an earlier version is upgraded\n"
        "first, after a backup in the folder \"backup\" beside it."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init | demo | check | restore FILE | user ... | audit | import | period ... | copy | upgrade"));
    // Options with a default (file, user, password, right) always have a value; the commands use
    // isSet to tell whether one was actually typed.
    parser.addOption({QStringLiteral("file"), QStringLiteral("Database file (default DB.mdb)."),
                      QStringLiteral("path"), QStringLiteral("DB.mdb")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("First user's name (default ADMIN); audit: that user's records only."),
                      QStringLiteral("name"), QStringLiteral("ADMIN")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("First user's password (default admin); user add/passwd: the password. For "
                                     "scripts only: every local user sees it in the process list. Prefer the "
                                     "prompt or --password-stdin."),
                      QStringLiteral("password"), QStringLiteral("admin")});
    parser.addOption({kPasswordStdin, QStringLiteral("Read the password (init: the first user's) from the first "
                                                     "line of standard input.")});
    parser.addOption({QStringLiteral("right"), QStringLiteral("First user's right: 1 edit, 2 read only (default 1)."),
                      QStringLiteral("right"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("dept"),
                      QStringLiteral("user add/scope: an association the user keeps (repeat for several); "
                                     "without it a new user keeps the whole office. import: the association "
                                     "the entries belong to."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("office"), QStringLiteral("user scope: the user keeps the whole office again.")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Fill in demo data.")});
    parser.addOption({DatabaseChoice::kOption, QStringLiteral("Books on a PostgreSQL server, by its URI."),
                      QStringLiteral("url")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("copy: the file or server URI to copy from."),
                      QStringLiteral("place")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("copy: the new file or server URI to copy to."),
                      QStringLiteral("place")});
    parser.addOption({QStringLiteral("verify"), QStringLiteral("audit: check the chain of the trail's records.")});
    parser.addOption({QStringLiteral("since"), QStringLiteral("audit: records from this day on."), QStringLiteral("date")});
    parser.addOption({QStringLiteral("until"), QStringLiteral("period close: the last day closed."),
                      QStringLiteral("date")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("period: the associations of this type only."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Size of the demo books: S, M, L or XL."),
                      QStringLiteral("size")});
    parser.addOption({QStringLiteral("encoding"), QStringLiteral("import: the file's encoding, utf-8 or gb18030 "
                                                                 "(default: detected)."),
                      QStringLiteral("encoding")});
    parser.addOption({QStringLiteral("dry-run"), QStringLiteral("import: say what would be imported, write nothing.")});
    // process() handles --help and exits, and it also stops the program on an unknown option.
    parser.process(app);

    // Dispatch is by the first positional argument and the number of them; init and demo accept
    // extra arguments, while the other commands need their exact count.
    const QStringList args = parser.positionalArguments();
    try {
        if (args.value(0) == QLatin1String("init"))
            return Init(parser);
        if (args.value(0) == QLatin1String("demo"))
            return Demo(parser);
        if (args.value(0) == QLatin1String("check") && args.size() == 1)
            return Check(parser);
        if (args.value(0) == QLatin1String("restore") && args.size() == 2)
            return Restore(parser, args.value(1));
        if (args.value(0) == QLatin1String("user") && args.size() >= 2)
            return User(parser, args);
        if (args.value(0) == QLatin1String("audit") && args.size() == 1)
            return AuditTrail(parser);
        if (args.value(0) == QLatin1String("import") && args.size() == 2)
            return ImportEntries(parser, args.value(1));
        if (args.value(0) == QLatin1String("period") && args.size() == 2)
            return Period(parser, args.value(1));
        if (args.value(0) == QLatin1String("copy") && args.size() == 1)
            return Copy(parser);
        if (args.value(0) == QLatin1String("upgrade") && args.size() == 1)
            return UpgradeServer(parser);
    } catch (const platform::Error& e) {
        // A platform::Error from any command is printed with the tool's name and gives exit 1.
        QTextStream(stderr) << "varnholt-db: " << e.message() << '\n';
        return 1;
    }
    // A command that is not recognised, or has the wrong number of arguments, prints the help on
    // standard error and gives exit 2.
    QTextStream(stderr) << parser.helpText();
    return 2;
}
