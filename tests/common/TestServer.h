#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test program's own: made with initdb in a
// temporary directory on first use, reached on a Unix socket in that directory
// only, and stopped and removed at the end of the program. The server's tools
// refuse to run as root; run as root, they run as the user postgres, who then
// owns the directory.
class TestServer {
public:
    // The one server of this program, started on first use.
    static TestServer& Instance();
    // Stops the server if one was started.
    static void StopIfStarted();

    // A connection URI for the server's database, whose statements work in a new,
    // empty schema of their own: every test gets books of its own.
    QString NewBooksUri();
    // The connection URI of the server's database.
    QString Uri() const;

    // Outages, as a real server meets them: every process of the server stopped
    // (SIGSTOP) and continued, and a stop with no orderly end (a crash) after
    // which the server is started again.
    void Pause();
    void Resume();
    void Crash();
    void Start();

    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

private:
    TestServer();
    void Run(const QStringList& command) const;
    void Stop();
    void StopWhenThisProgramEnds() const;
    void SignalEveryProcess(int signal) const;

    QTemporaryDir m_dir;
    int m_schemas = 0;
    bool m_running = false;
};

// Which engine the tests of this run use: the embedded file (the default) or,
// with VARNHOLT_TEST_ENGINE=postgresql, the test server.
bool TestsOnServer();
