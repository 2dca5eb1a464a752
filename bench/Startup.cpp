// The program started as a user starts it: a process of its own, with its own
// windows (offscreen), the probe from bench/probe acting as the user.
#include "Startup.h"

#include "Books.h"
#include "Floor.h"
#include "Measure.h"

#include "data/BookStatements.h"
#include "platform/db/LeftOutIndexes.h"
#include "shell/DataSafety.h"
#include "tools/Maintenance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using benchmark::State;

const char kOpenOnly[] = "--open-only=";
constexpr int kTimeoutMs = 120000;

long long Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One process run to its end: when it was launched, what it said on standard
// output ("name number" lines: times in nanoseconds, its peak memory as
// "peak-kb"), and when it ended. The process says its peak memory itself: the
// kernel's account of a child started this way also holds the parent's.
struct ProcessRun {
    long long launched = 0;
    long long ended = 0;
    std::map<std::string, long long> said;
    std::string failure;

    double PeakMB() const { return said.count("peak-kb") ? double(said.at("peak-kb")) / 1024.0 : 0; }
};

ProcessRun Run(const std::vector<std::string>& arguments, const QString& dir,
               const std::vector<std::string>& environment)
{
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(dir).constData());
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    ProcessRun run;
    pid_t pid = 0;
    run.launched = Now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned));
    }

    std::string text;
    char buffer[4096];
    pollfd readable{out[0], POLLIN, 0};
    for (;;) {
        if (poll(&readable, 1, int(qMax(0LL, kTimeoutMs - (Now() - run.launched) / 1000000))) <= 0) {
            kill(pid, SIGKILL);  // the process this run started, and only it
            run.failure = "no end within the time allowed";
            break;
        }
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ended = Now();
    if (run.failure.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        run.failure = "the process ended with status " + std::to_string(status);

    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            run.said[line.substr(0, space)] = std::stoll(line.substr(space + 1));
    }
    return run;
}

// The program on the books in dir, logged in as the demo's administrator.
ProcessRun RunProgram(const QString& dir)
{
    ProcessRun run = Run({VARNHOLT_PROGRAM, "-plugin", "varnholtprobe"}, dir,
                               {"QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" PROBE_PLUGINS,
                                "PROBE_USER=ADMIN", "PROBE_PASSWORD=admin"});
    if (run.failure.empty() && run.said.count("main-idle") == 0)
        run.failure = "the program did not reach its idle main window";
    return run;
}

double Ms(long long from, long long to) { return double(to - from) / 1e6; }

// The time of a run, measured by the harness, and its peak memory; false
// when the run failed (the benchmark then says why).
bool Report(State& state, const ProcessRun& run, double ms)
{
    if (!run.failure.empty()) {
        state.SkipWithError(run.failure.c_str());
        return false;
    }
    state.SetIterationTime(ms / 1000);
    state.counters["process_peak_MB"] = run.PeakMB();
    state.counters["whole_process"] = 1;
    state.counters["rows"] = 1;
    return true;
}

// The automatic backup finds the books changed since its newest copy, as after
// a day of work, and makes a new one while the user logs in; or it finds them
// unchanged and makes none.
void Prepare(const QString& dir, bool changed)
{
    QDir(dir + QStringLiteral("/backup")).removeRecursively();
    if (!changed)
        MakeAutomaticBackup(dir + QStringLiteral("/DB.mdb"), dir + QStringLiteral("/backup"));
}

void LaunchOurs(State& state, const QString& dir, bool changed)
{
    for (auto _ : state) {
        Prepare(dir, changed);
        const ProcessRun run = RunProgram(dir);
        if (!Report(state, run, Ms(run.launched, run.said.count("login-window") ? run.said.at("login-window") : run.ended)))
            break;
    }
}

void LaunchFloor(State& state, const QString& dir)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string file = (dir + QStringLiteral("/DB.mdb")).toStdString();
    for (auto _ : state) {
        const ProcessRun run = Run({self, kOpenOnly + file}, dir, {});
        if (!Report(state, run, Ms(run.launched, run.ended)))
            break;
    }
}

void LoginOurs(State& state, const QString& dir)
{
    Prepare(dir, false);
    for (auto _ : state) {
        const ProcessRun run = RunProgram(dir);
        if (!Report(state, run, run.said.count("main-idle") ? Ms(run.said.at("login-clicked"), run.said.at("main-idle")) : 0))
            break;
    }
}

// What the login and the first showing of the main window cannot do without:
// read the user table, check the password against its hash, read the catalogue.
void LoginFloor(State& state, const QString& dir)
{
    Floor floor(dir + QStringLiteral("/DB.mdb"));
    const std::string users = EngineSql(QStringLiteral("SELECT * FROM T_user"));
    const std::string tree = EngineSql(DeptTreeStatement());
    const std::string hash = floor.FirstText("SELECT PASSWORD FROM T_user WHERE NAME='ADMIN'");
    if (sodium_init() < 0)
        state.SkipWithError("libsodium cannot start");
    for (auto _ : state) {
        const long long start = Now();
        floor.Run(users);
        if (crypto_pwhash_str_verify(hash.c_str(), "admin", 5) != 0)
            state.SkipWithError("the password does not match its hash");
        floor.Run(tree);
        state.SetIterationTime(Ms(start, Now()) / 1000);
    }
    state.counters["rows"] = 1;
}

// One process, or one pass of the statements, per repetition.
void Register(const QString& name, std::function<void(State&)> run)
{
    Measured(name, std::move(run))->UseManualTime()->Iterations(1);
}

} // namespace

void RegisterStartup(const std::vector<StartupBooks>& books)
{
    for (const StartupBooks& b : books) {
        const QString dir = b.dir;
        Register(QStringLiteral("launch to login window, %1, books changed/ours").arg(b.scale),
                 [dir](State& s) { LaunchOurs(s, dir, true); });
        Register(QStringLiteral("launch to login window, %1, books changed/floor").arg(b.scale),
                 [dir](State& s) { LaunchFloor(s, dir); });
        Register(QStringLiteral("launch to login window, %1, no change/ours").arg(b.scale),
                 [dir](State& s) { LaunchOurs(s, dir, false); });
        Register(QStringLiteral("launch to login window, %1, no change/floor").arg(b.scale),
                 [dir](State& s) { LaunchFloor(s, dir); });
        Register(QStringLiteral("login to idle main window, %1/ours").arg(b.scale),
                 [dir](State& s) { LoginOurs(s, dir); });
        Register(QStringLiteral("login to idle main window, %1/floor").arg(b.scale),
                 [dir](State& s) { LoginFloor(s, dir); });
    }
}

namespace {

double SecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The step of the automatic backup that leaves out the indexes, on a plain copy.
double SecondsToLeaveOutIndexes(const QString& book, const QString& folder)
{
    const QString plain = folder + QStringLiteral("/plain.mdb");
    WriteBackupOf(book, plain);
    const double seconds = SecondsOf([&] { platform::db::LeaveOutIndexes(plain); });
    QFile::remove(plain);
    return seconds;
}

} // namespace

void PrintBackupSizes(const std::vector<StartupBooks>& books)
{
    std::printf("\nAutomatic backups (compressed, without the indexes made again at restore), one and the ten"
                " kept, against the book; the time to make one (of it, to leave the indexes out) and to"
                " restore it:");
    for (const StartupBooks& b : books) {
        const QString folder = b.dir + QStringLiteral("/backup-size");
        QDir(folder).removeRecursively();
        const QString book = b.dir + QStringLiteral("/DB.mdb");
        const double made = SecondsOf([&] { MakeAutomaticBackup(book, folder); });
        const QFileInfoList copies = QDir(folder).entryInfoList({QStringLiteral("DB-*-auto.mdb")}, QDir::Files);
        const double bookSize = double(QFileInfo(book).size());
        const double one = copies.isEmpty() ? 0 : double(copies.first().size());
        const double restored = copies.isEmpty() ? 0 : SecondsOf([&] {
            Maintenance::Restore(copies.first().filePath(), folder + QStringLiteral("/restored.mdb"));
        });
        const double leftOut = SecondsToLeaveOutIndexes(book, folder);
        std::printf("\n  %s %.1f MB, ten %.1f MB = %.2fx the book; made in %.2f s (%.2f s), restored in %.2f s",
                    b.scale.toUtf8().constData(), one / 1e6, 10 * one / 1e6, bookSize > 0 ? 10 * one / bookSize : 0.0,
                    made, leftOut, restored);
        QDir(folder).removeRecursively();
    }
    std::printf("\n");
}

bool RunOpenOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOpenOnly, sizeof kOpenOnly - 1) == 0) {
            Floor::Connect(QString::fromLocal8Bit(argv[i] + sizeof kOpenOnly - 1));
            std::printf("peak-kb %.0f\n", double(Memory::PeakResident()) / 1024);
            return true;
        }
    }
    return false;
}
