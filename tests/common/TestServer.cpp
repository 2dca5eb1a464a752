#include "TestServer.h"

#include "platform/Errors.h"
#include "platform/db/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

std::unique_ptr<TestServer>& Current()
{
    static std::unique_ptr<TestServer> server;
    return server;
}

// The server's tools as the user they may run as.
QStringList AsServerUser(const QStringList& command)
{
    if (geteuid() != 0)
        return command;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--")}
           + command;
}

} // namespace

bool TestsOnServer() { return qEnvironmentVariable("VARNHOLT_TEST_ENGINE") == QLatin1String("postgresql"); }

TestServer& TestServer::Instance()
{
    if (!Current())
        Current().reset(new TestServer);
    return *Current();
}

void TestServer::StopIfStarted() { Current().reset(); }

TestServer::TestServer() : m_dir(QStringLiteral("/tmp/varnholt-pg-XXXXXX"))
{
    if (!m_dir.isValid())
        throw platform::Error(QStringLiteral("No temporary directory for the test server."));
    if (geteuid() == 0) {
        Run({QStringLiteral("chown"), QStringLiteral("postgres:"), m_dir.path()});
    }
    StopWhenThisProgramEnds();
    const QString data = m_dir.filePath(QStringLiteral("data"));
    Run(AsServerUser({kBin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                      QStringLiteral("varnholt"), QStringLiteral("-A"), QStringLiteral("trust"),
                      QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                      QStringLiteral("--no-sync")}));
    // The tests' own administrator comes in without a password; every other
    // login, a person's above all, with the server's own password method, as
    // a real server of books asks it.
    Run(AsServerUser({QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("printf 'local all varnholt trust\\nlocal all all scram-sha-256\\n' > '%1'")
                          .arg(QDir(data).filePath(QStringLiteral("pg_hba.conf")))}));
    Start();
}

// No TCP port: the socket in the directory is the only way in. Tests need
// no durability, so the server does not wait for the disk.
void TestServer::Start()
{
    Run(AsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                      QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                      QStringLiteral("-o"), QStringLiteral("-k %1 -c listen_addresses='' -F").arg(m_dir.path()),
                      QStringLiteral("start")}));
    m_running = true;
}

void TestServer::Crash()
{
    m_running = false;
    Run(AsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                      QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")}));
}

void TestServer::Pause() { SignalEveryProcess(SIGSTOP); }
void TestServer::Resume() { SignalEveryProcess(SIGCONT); }

// The postmaster (its number is the first line of postmaster.pid) first, so
// that it starts no new process meanwhile, then its children.
void TestServer::SignalEveryProcess(int signal) const
{
    QFile pidFile(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("The test server is not running."));
    const QByteArray postmaster = pidFile.readLine().trimmed();
    kill(pid_t(postmaster.toInt()), signal);
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, so the fields are
        // read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == postmaster)
            kill(pid_t(process.toInt()), signal);
    }
}

// A test program that crashes or is killed never reaches the destructor; a
// watcher of its own then stops the server and removes the directory.
void TestServer::StopWhenThisProgramEnds() const
{
    const QString stop = AsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                                       m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                       QStringLiteral("immediate"), QStringLiteral("stop")})
                             .join(QLatin1Char(' '));
    const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done;"
                                          " %3 >/dev/null 2>&1; rm -rf '%2'")
                                .arg(QCoreApplication::applicationPid())
                                .arg(m_dir.path(), stop);
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

TestServer::~TestServer() { Stop(); }

void TestServer::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    Run(AsServerUser({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                      m_dir.filePath(QStringLiteral("data")), QStringLiteral("-w"), QStringLiteral("-m"),
                      QStringLiteral("fast"), QStringLiteral("stop")}));
}

void TestServer::Run(const QStringList& command) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw platform::Error(QStringLiteral("%1 failed: %2")
                                  .arg(command.join(QLatin1Char(' ')),
                                       QString::fromLocal8Bit(process.readAll())));
}

QString TestServer::Uri() const
{
    return QStringLiteral("postgresql://varnholt@/postgres?host=%1").arg(m_dir.path());
}

QString TestServer::NewBooksUri()
{
    const QString schema = QStringLiteral("books%1").arg(++m_schemas);
    PGconn* server = platform::db::ConnectToServer(Uri());
    try {
        platform::db::ServerExec(server, QStringLiteral("CREATE SCHEMA %1").arg(schema));
    } catch (...) {
        platform::db::DisconnectFromServer(server);
        throw;
    }
    platform::db::DisconnectFromServer(server);
    return Uri() + QStringLiteral("&options=-csearch_path%3D") + schema;
}
