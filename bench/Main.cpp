// Benchmarks of the program's user actions on large books, each beside the
// engine's floor. Usage: varnholt_bench [--scale=S|M|L|XL] [--database=URL] [Google
// Benchmark flags]; with --database the books are on that PostgreSQL server
// (copied there first when it has none) and the floor runs through libpq.
#include "Actions.h"
#include "Books.h"
#include "Desks.h"
#include "Floor.h"
#include "Import.h"
#include "Reports.h"
#include "Startup.h"

#include "data/BookCopy.h"
#include "data/Schema.h"
#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "data/uClassData.h"
#include "platform/db/Connection.h"
#include "platform/Application.h"
#include "platform/ScriptedDesktop.h"
#include "shell/Program.h"
#include "tools/Desks.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCatalogueRows[] = {2500, 5000, 10000, 20000};

// The value of a flag such as --scale=X, taken out of the arguments.
QString TakeFlag(int& argc, char** argv, const std::string& flag, const QString& byDefault)
{
    QString value = byDefault;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0)
            value = QString::fromStdString(arg.substr(flag.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

// Books on a server: the same generated books, copied there once; a server
// database that holds them already is used as it is.
void UseServer(const QString& uri, const QString& file)
{
    TDM::SetServer(uri);
    Floor::UseServer(uri);
    platform::db::Connection server;
    server.SetServer(uri);
    if (!ServerSchema::HasTables(server))
        BookCopy::Copy(file, uri);
}

Setup Prepare(const QString& scale)
{
    const std::optional<ScaleData::Size> size = ScaleData::StandardSize(scale);
    if (!size)
        throw std::runtime_error("--scale takes S, M, L or XL");
    Setup setup;
    setup.workDir = Books::WorkingCopy(Books::Cached(scale.toUpper(), *size), scale.toUpper());
    for (int rows : kCatalogueRows)
        setup.catalogues.push_back(
            {rows, Books::Cached(QStringLiteral("catalogue-%1").arg(rows), ScaleData::CatalogueOnly(rows))});

    Floor file(setup.workDir + QStringLiteral("/DB.mdb"));
    setup.largestDept = QString::fromStdString(file.FirstText(
        "SELECT DEPTID FROM T_WASTE_BOOK GROUP BY DEPTID ORDER BY COUNT(*) DESC, DEPTID LIMIT 1"));
    setup.typicalDept = QString::fromStdString(file.FirstText(
        "SELECT DEPTID FROM (SELECT DEPTID, COUNT(*) AS N FROM T_WASTE_BOOK GROUP BY DEPTID)"
        " ORDER BY N, DEPTID LIMIT 1 OFFSET (SELECT COUNT(DISTINCT DEPTID) FROM T_WASTE_BOOK) / 2"));
    setup.importDept = QString::fromStdString(file.FirstText(
        "SELECT DEPTID FROM (SELECT DEPTID, COUNT(*) AS N FROM T_WASTE_BOOK GROUP BY DEPTID)"
        " ORDER BY N, DEPTID LIMIT 1 OFFSET (SELECT COUNT(DISTINCT DEPTID) FROM T_WASTE_BOOK) / 2 + 1"));
    setup.subjectId = QString::fromStdString(file.FirstText("SELECT MIN(ID) FROM T_WASTE_BOOK_TYPE"));
    setup.treeNodes = std::stoi(file.FirstText("SELECT COUNT(*) FROM T_DEPT"));
    return setup;
}

// The program as at start-up, with the record writers as after the login.
void CreateProgram(const Setup& setup)
{
    QDir::setCurrent(setup.workDir);
    platform::Desktop::Install(std::make_unique<platform::ScriptedDesktop>());
    platform::Application::SetTitle(QStringLiteral("Varnholt"));
    CreateInstances();
    FinanceItem = new TFinanceItem;
    Account = new TAccount;
}

// The books the program is started on as a whole process: a new, empty book
// (what a start costs whatever the books' size) and every standard scale up
// to the one chosen.
std::vector<StartupBooks> PrepareStartup(const QString& scale)
{
    std::vector<StartupBooks> books;
    const QString empty = Books::Root() + QStringLiteral("/work-startup-empty");
    QDir(empty).removeRecursively();
    QDir().mkpath(empty);
    Schema::CreateDatabase(empty + QStringLiteral("/DB.mdb"), QStringLiteral("ADMIN"), QStringLiteral("admin"),
                           QStringLiteral("1"));
    books.push_back({QStringLiteral("empty"), empty});
    for (const QString& letter : {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")}) {
        const QString cached = Books::Cached(letter, *ScaleData::StandardSize(letter));
        books.push_back({letter, Books::WorkingCopy(cached, QStringLiteral("startup-") + letter)});
        if (letter == scale.toUpper())
            break;
    }
    return books;
}

// The run's default settings, where the command line sets none: enough
// repetitions to tell a ratio of 1.5 from one of 2, reported as their
// aggregates, in an order shuffled across benchmarks, so that a change in the
// machine's load falls on both sides of a pair alike.
std::vector<char*> WithDefaults(int argc, char** argv)
{
    static const char* defaults[] = {"--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true",
                                     "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> arguments(argv, argv + argc);
    for (const char* setting : defaults) {
        const std::string flag = std::string(setting).substr(0, std::string(setting).find('=') + 1);
        if (std::none_of(argv, argv + argc, [&](const char* a) { return std::string(a).rfind(flag, 0) == 0; }))
            arguments.push_back(const_cast<char*>(setting));
    }
    return arguments;
}

// One side of an action: the median of the repetitions, and their first and
// third quartile.
struct Figures {
    double ms = -1;
    double lowMs = -1, highMs = -1;
    double cpuMs = -1;
    double rows = -1;
    double heldMB = -1;
    double peakMB = -1;
    bool process = false;  // measured as a whole process of its own
    std::string error;
};

struct Action {
    std::string name;
    Figures ours, floor;
};

// Passes every run on to the console and keeps the figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            Keep(run);
    }

    // The actions by name, numbers in names by their value (tree sizes ascending).
    std::vector<Action> Actions() const
    {
        std::vector<Action> sorted = m_actions;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Action& a, const Action& b) { return SortKey(a.name) < SortKey(b.name); });
        return sorted;
    }

private:
    // The name with every number widened to the same number of digits.
    static std::string SortKey(const std::string& name)
    {
        std::string key;
        for (size_t i = 0; i < name.size();) {
            const size_t digits = name.find_first_not_of("0123456789", i) == std::string::npos
                                      ? name.size() - i
                                      : name.find_first_not_of("0123456789", i) - i;
            if (digits == 0) {
                key += name[i++];
                continue;
            }
            key += std::string(12 - std::min<size_t>(digits, 12), '0') + name.substr(i, digits);
            i += digits;
        }
        return key;
    }

    static double Counter(const Run& run, const char* name)
    {
        const auto it = run.counters.find(name);
        return it == run.counters.end() ? -1 : it->second.value;
    }

    // A single run (without repetitions) stands for its median; of the
    // aggregates, the median and the quartiles are kept.
    void Keep(const Run& run)
    {
        const std::string aggregate = run.run_type == Run::RT_Aggregate ? run.aggregate_name : "median";
        const std::string name = run.run_name.function_name;
        for (const char* side : {"/ours", "/floor"}) {
            const size_t at = name.find(side);
            if (at == std::string::npos)
                continue;
            Action& action = Find(name.substr(0, at));
            Figures& figures = std::string(side) == "/ours" ? action.ours : action.floor;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double ms = run.GetAdjustedRealTime() * toMs;
            if (aggregate == "p25") {
                figures.lowMs = ms;
            } else if (aggregate == "p75") {
                figures.highMs = ms;
            } else if (aggregate == "median") {
                figures.ms = ms;
                figures.cpuMs = run.GetAdjustedCPUTime() * toMs;
                figures.rows = Counter(run, "rows");
                figures.heldMB = Counter(run, "held_MB");
                figures.peakMB = Counter(run, "process_peak_MB");
                figures.process = Counter(run, "whole_process") > 0;
                figures.error = run.error_occurred ? run.error_message : std::string();
            }
        }
    }

    Action& Find(const std::string& name)
    {
        for (Action& action : m_actions) {
            if (action.name == name)
                return action;
        }
        m_actions.push_back({name, {}, {}});
        return m_actions.back();
    }

    std::vector<Action> m_actions;
};

std::string Ms(const Figures& f)
{
    char text[96];
    if (f.lowMs >= 0)
        std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", f.ms, f.lowMs, f.highMs);
    else
        std::snprintf(text, sizeof text, "%.2f", f.ms);
    return text;
}

std::string Memory(const Figures& figures, const Figures& floor)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.0f / %.0f", figures.peakMB, floor.peakMB);
    if (figures.heldMB >= 0)
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " (results held: %.0f)",
                      figures.heldMB);
    return text;
}

std::string Ratio(double ours, double floor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", floor > 0 ? ours / floor : 0.0);
    return text;
}

void PrintSummary(const std::vector<Action>& actions, const std::vector<StartupBooks>& startup)
{
    std::printf("\nMedians of the repetitions in ms, with the first and third quartile.\n");
    std::printf("\n| action | ours ms | floor ms | ours/floor | CPU ours/floor | rows | peak MB of the process, ours / floor | note |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Action& a : actions) {
        std::string note = a.ours.error.empty() ? a.floor.error : a.ours.error;
        if (note.empty() && a.ours.rows != a.floor.rows)
            note = "ours gave " + std::to_string(long(a.ours.rows)) + " rows: not (fully) built yet?";
        // A process's CPU time is not the harness's; only the time it took is measured.
        const std::string cpu = a.ours.process ? "-" : Ratio(a.ours.cpuMs, a.floor.cpuMs);
        std::printf("| %s | %s | %s | %s | %s | %.0f | %s | %s |\n", a.name.c_str(), Ms(a.ours).c_str(),
                    Ms(a.floor).c_str(), Ratio(a.ours.ms, a.floor.ms).c_str(), cpu.c_str(), a.floor.rows,
                    Memory(a.ours, a.floor).c_str(), note.c_str());
    }
    // The tree is linear when doubling its rows at most doubles its time.
    std::printf("\nTree, ours per 1,000 nodes (real / CPU):");
    const Action* previous = nullptr;
    for (const Action& a : actions) {
        if (a.name.rfind("tree ", 0) != 0 || a.ours.rows <= 0)
            continue;
        std::printf("  %.0f nodes: %.2f / %.2f ms", a.ours.rows, a.ours.ms * 1000 / a.ours.rows,
                    a.ours.cpuMs * 1000 / a.ours.rows);
        if (previous && a.ours.rows == 2 * previous->ours.rows)
            std::printf(" (twice the rows: %.2fx the time)", a.ours.ms / previous->ours.ms);
        previous = &a;
    }
    std::printf("\n\nDatabase files:");
    for (const StartupBooks& books : startup)
        std::printf("  %s %.0f MB", books.scale.toUtf8().constData(),
                    double(QFileInfo(books.dir + QStringLiteral("/DB.mdb")).size()) / 1e6);
    std::printf("\n");
    PrintBackupSizes(startup);
}

} // namespace

int main(int argc, char** argv)
{
    if (RunOpenOnly(argc, argv))
        return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString scale = TakeFlag(argc, argv, "--scale=", QStringLiteral("L"));
    const QString server = TakeFlag(argc, argv, "--database=", QString());
    std::vector<char*> arguments = WithDefaults(argc, argv);
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    if (Desks::RunAsDeskIfAsked())
        return 0;
    benchmark::Initialize(&count, arguments.data());
    try {
        const Setup setup = Prepare(scale);
        if (!server.isEmpty())
            UseServer(server, setup.workDir + QStringLiteral("/DB.mdb"));
        // The start-ups are of the program on its file.
        const std::vector<StartupBooks> startup = server.isEmpty() ? PrepareStartup(scale) : std::vector<StartupBooks>();
        CreateProgram(setup);
        RegisterActions(setup);
        RegisterReports(setup);
        RegisterImport(setup);
        if (!server.isEmpty())
            RegisterDesks();
        RegisterStartup(startup);
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintSummary(reporter.Actions(), startup);
        DestroyInstances();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
