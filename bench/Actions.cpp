// Every user action on a large book, through the program's own code, and beside
// it the same statements on the bare engine.
#include "Actions.h"

#include "Books.h"
#include "Floor.h"
#include "Measure.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "data/dbmodule.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "reports/Output.h"
#include "platform/Conversions.h"
#include "platform/ScriptedDesktop.h"
#include "platform/db/Backup.h"
#include "platform/db/Query.h"
#include "shell/DataSafety.h"
#include "shell/Main.h"
#include "shell/uLog.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <functional>
#include <memory>

namespace {

using benchmark::State;


// The criteria of one search, as the user sets them on the search tab.
struct Search {
    QString name;
    QString low, high;    // amount range, when not empty
    QDate begin, end;     // date range, when valid
};

const QString kEntryDate = QStringLiteral("2024-06-01");
const QString kEntryAmount = QStringLiteral("123.45");
const QString kEntryMemo = QStringLiteral("基准测试");

struct Context {
    Setup setup;
    std::unique_ptr<Floor> floor;
};
Context* g_context = nullptr;

Floor& TheFloor() { return *g_context->floor; }
const Setup& TheSetup() { return g_context->setup; }

platform::ScriptedDesktop& Scripted()
{
    return static_cast<platform::ScriptedDesktop&>(platform::Desktop::Current());
}

// A benchmark whose action showed a message box did not do what it measures.
void FailOnBoxes(State& state)
{
    if (!Scripted().Boxes().empty()) {
        const QString text = Scripted().Boxes().front().text;
        Scripted().Clear();
        state.SkipWithError(text.toUtf8().constData());
    }
}

void Rows(State& state, double rows) { state.counters["rows"] = rows; }

// The program's connection moved to the database in another directory, as if
// the program had been started there.
void UseDatabaseIn(const QString& dir)
{
    DM->DB->Close();
    QDir::setCurrent(dir);
    DM->DB->Open();
}

int TreeNodes() { return frmMain->TreeDeptModel->NodeCount(); }

// The rows the grids have read.
int GridRows()
{
    return frmDeptInfo->qryFixed->RecordCount() + frmDeptInfo->qryWaste->RecordCount();
}

// The grids read the rest of their results, as a user scrolling to the end.
void ReadToTheEnd()
{
    frmDeptInfo->qryFixed->FetchAll();
    frmDeptInfo->qryWaste->FetchAll();
}

// The first page of a book's statement, as the grids read it.
std::string FirstPage(const QString& statement)
{
    platform::db::Query query(DM->DB);
    query.SetPaging(QStringLiteral("ID"), TfrmDeptInfo::kPageRows);
    query.SetSQL(statement);
    QVariantList none;
    return EngineSql(query.PageStatement(-1, TfrmDeptInfo::kPageRows, none));
}

long RefreshOnFloor(const QString& id)
{
    Floor& floor = TheFloor();
    const long rows = floor.Run(FirstPage(BookStatement(Book::FixedAssets, id.toInt())))
                      + floor.Run(FirstPage(BookStatement(Book::CashFlow, id.toInt())));
    floor.Run(EngineSql(FixedAssetsTotalStatement(id.toInt())));
    floor.Run(EngineSql(CashFlowTotalStatement(id.toInt(), QStringLiteral("收入"))));
    floor.Run(EngineSql(CashFlowTotalStatement(id.toInt(), QStringLiteral("支出"))));
    return rows;
}

// Start-up: the data module connects to the database.
void StartOurs(State& state)
{
    bool connected = false;
    for (auto _ : state) {
        auto module = std::make_unique<TDM>();
        connected = module->DB->Connected();
    }
    FailOnBoxes(state);
    Rows(state, connected ? 1 : 0);
}

void StartFloor(State& state)
{
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("DB.mdb"));
    for (auto _ : state)
        Floor::Connect(file);
    Rows(state, 1);
}

// The copy the automatic backup makes in the background at start: consistent,
// synced to disk and quick-checked before it gets its name.
void BackupOurs(State& state)
{
    QDir(TheSetup().workDir).mkpath(QStringLiteral("backup"));
    const QString copy = TheSetup().workDir + QStringLiteral("/backup/ours.mdb");
    for (auto _ : state) {
        QFile::remove(copy);  // a backup never replaces a database
        WriteBackupOf(DM->DB->FilePath(), copy);
    }
    QFile::remove(copy);
    FailOnBoxes(state);
    Rows(state, 1);
}

void BackupFloor(State& state)
{
    QDir(TheSetup().workDir).mkpath(QStringLiteral("backup"));
    const QString copy = TheSetup().workDir + QStringLiteral("/backup/floor.mdb");
    for (auto _ : state) {
        QFile::remove(copy);
        TheFloor().Exec("VACUUM INTO '" + copy.toStdString() + "'");
        platform::db::SyncToDisk(copy);
        Floor(copy).Run("PRAGMA quick_check");
    }
    QFile::remove(copy);
    Rows(state, 1);
}

// Login: the user table opened whole, searched for the name, and the password
// checked against its hash.
void LoginOurs(State& state)
{
    frmLog->Edt_username->setText(QStringLiteral("ADMIN"));
    frmLog->Edt_password->setText(QStringLiteral("admin"));
    for (auto _ : state) {
        CurUserID.clear();
        frmLog->tab_user->Close();  // the login opens the table the first time
        frmLog->btn_okClick();
    }
    FailOnBoxes(state);
    Rows(state, CurUserID.isEmpty() ? 0 : 1);
}

// The floor checks the password against its hash with libsodium itself: the
// hash's deliberate cost is the login's, whoever pays it.
void LoginFloor(State& state)
{
    const std::string statement = EngineSql(QStringLiteral("SELECT * FROM T_user"));
    OpenQuery(DM->temQry, QStringLiteral("SELECT PASSWORD FROM T_user WHERE NAME='ADMIN'"));
    const QByteArray hash = DM->temQry->Fields(0).AsString().toLatin1();
    if (sodium_init() < 0)
        state.SkipWithError("libsodium cannot start");
    for (auto _ : state) {
        TheFloor().Run(statement);
        if (crypto_pwhash_str_verify(hash.constData(), "admin", 5) != 0)
            state.SkipWithError("the password does not match its hash");
    }
    Rows(state, 1);
}

void TreeOurs(State& state, const QString& dir)
{
    const bool elsewhere = dir != TheSetup().workDir;
    if (elsewhere)
        UseDatabaseIn(dir);
    // As at the first showing: no association shown, which a rebuild would
    // read again. The view lays out its rows at once, as on the screen.
    frmDeptInfo->ClearDept();
    for (auto _ : state) {
        frmMain->LoadDeptTree();
        frmMain->TreeDept->doItemsLayout();
    }
    FailOnBoxes(state);
    Rows(state, TreeNodes());
    if (elsewhere)
        UseDatabaseIn(TheSetup().workDir);
}

void TreeFloor(State& state, const QString& dir)
{
    Floor floor(dir + QStringLiteral("/DB.mdb"));
    const std::string statement = EngineSql(DeptTreeStatement());
    long rows = 0;
    for (auto _ : state)
        rows = floor.Run(statement);
    Rows(state, double(rows));
}

// The finance window shows the association with the most entries.
void LoadDeptOurs(State& state)
{
    for (auto _ : state)
        frmDeptInfo->ShowDept(TheSetup().largestDept.toInt());
    FailOnBoxes(state);
    Rows(state, GridRows());
}

void LoadDeptFloor(State& state)
{
    const QString id = TheSetup().largestDept;
    long rows = 0;
    for (auto _ : state) {
        TheFloor().Run(EngineSql(DeptHeaderStatement(id.toInt())));
        rows = RefreshOnFloor(id);
    }
    Rows(state, double(rows));
}

void SetCriteria(const Search& search)
{
    frmMain->cbo_range->setCurrentIndex(0);
    frmMain->cbo_dept->setCurrentIndex(-1);
    frmMain->cbo_dept->setEditText(QString());
    frmMain->cb_Money->setChecked(!search.low.isEmpty());
    frmMain->Edt_low->setText(search.low);
    frmMain->Edt_Hight->setText(search.high);
    frmMain->cb_date->setChecked(search.begin.isValid());
    if (search.begin.isValid()) {
        frmMain->DTP_begin->setDateTime(QDateTime(search.begin, QTime(0, 0)));
        frmMain->DTP_End->setDateTime(QDateTime(search.end, QTime(0, 0)));
    }
}

// What one search holds in memory once its results are shown, and once every
// row was read.
void MeasureSearchMemory(State& state)
{
    frmDeptInfo->CloseBooks();
    const size_t inUse = Memory::InUse();
    frmMain->btn_searchClick();
    frmDeptInfo->FinishFoundTotals();
    state.counters["held_MB"] = double(Memory::InUse() - qMin(inUse, Memory::InUse())) / 1e6;
    ReadToTheEnd();
    state.counters["all_rows_MB"] = double(Memory::InUse() - qMin(inUse, Memory::InUse())) / 1e6;
}

// The search up to its first screen: the first page of each book and the
// engine's count and sums of all the rows found.
void SearchOurs(State& state, const Search& search)
{
    SetCriteria(search);
    MeasureSearchMemory(state);
    for (auto _ : state) {
        frmMain->btn_searchClick();
        state.PauseTiming();  // the count and sums that follow on their own thread
        frmDeptInfo->FinishFoundTotals();
        state.ResumeTiming();
    }
    FailOnBoxes(state);
    Rows(state, GridRows());
}

// The search with every row read, as a user scrolling to the end.
void SearchAllRowsOurs(State& state, const Search& search)
{
    SetCriteria(search);
    for (auto _ : state) {
        frmMain->btn_searchClick();
        ReadToTheEnd();
        frmDeptInfo->FinishFoundTotals();
    }
    FailOnBoxes(state);
    Rows(state, GridRows());
}

std::pair<QString, QString> SearchStatements(const Search& search)
{
    QString fixed, waste;
    if (!search.low.isEmpty()) {
        fixed += AmountRangeCondition(Book::FixedAssets, search.low, search.high);
        waste += AmountRangeCondition(Book::CashFlow, search.low, search.high);
    }
    if (search.begin.isValid()) {
        fixed += DateRangeCondition(Book::FixedAssets, search.begin, search.end);
        waste += DateRangeCondition(Book::CashFlow, search.begin, search.end);
    }
    return {BookSearchStatement(Book::FixedAssets, fixed), BookSearchStatement(Book::CashFlow, waste)};
}

void SearchFloor(State& state, const Search& search)
{
    const auto [fixed, waste] = SearchStatements(search);
    const std::string fixedSql = FirstPage(fixed);
    const std::string wasteSql = FirstPage(waste);
    const std::string fixedTotals = EngineSql(FoundTotalsStatement(Book::FixedAssets, fixed));
    const std::string wasteTotals = EngineSql(FoundTotalsStatement(Book::CashFlow, waste));
    long rows = 0;
    for (auto _ : state) {
        rows = TheFloor().Run(fixedSql) + TheFloor().Run(wasteSql);
        TheFloor().Run(fixedTotals);
        TheFloor().Run(wasteTotals);
    }
    Rows(state, double(rows));
}

// Every row of both books in one statement each, and the totals.
void SearchAllRowsFloor(State& state, const Search& search)
{
    const auto [fixed, waste] = SearchStatements(search);
    const std::string fixedSql = EngineSql(fixed);
    const std::string wasteSql = EngineSql(waste);
    const std::string fixedTotals = EngineSql(FoundTotalsStatement(Book::FixedAssets, fixed));
    const std::string wasteTotals = EngineSql(FoundTotalsStatement(Book::CashFlow, waste));
    long rows = 0;
    for (auto _ : state) {
        rows = TheFloor().Run(fixedSql) + TheFloor().Run(wasteSql);
        TheFloor().Run(fixedTotals);
        TheFloor().Run(wasteTotals);
    }
    Rows(state, double(rows));
}

// One new cash-flow entry, written with the database's durability on, and the
// refresh that shows it. "rows" counts 1 when every entry written shows up.
// The entries a run wrote go again, so that every other benchmark, in whatever
// order it runs, reads the books as generated.
long EntriesOf(const QString& id)
{
    return TheFloor().Run(EngineSql(QStringLiteral("SELECT ID FROM T_WASTE_BOOK WHERE DEPTID=") + id));
}

void RemoveWrittenEntries()
{
    TheFloor().Exec(EngineSql(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE MEMO1='") + kEntryMemo
                              + QLatin1Char('\'')));
}

// A new entry through the program's service, and the finance window's refresh.
void AddEntryAndRefresh(const QString& id)
{
    TellRefusal(Ledger::AddEntry(*DM->DB, {kNoRow, id.toInt(), platform::StrToDate(kEntryDate),
                                           TheSetup().subjectId.toInt(), *platform::Money::FromText(kEntryAmount),
                                           kEntryMemo}));
    frmDeptInfo->btn_viewClick();
}

// The same entry inserted on the bare engine, and the refresh's statements.
void InsertAndRefreshOnFloor(const std::string& insert, const QString& id)
{
    TheFloor().Exec("BEGIN");
    TheFloor().Run(insert);
    TheFloor().Exec("COMMIT");
    RefreshOnFloor(id);
}

void WriteOurs(State& state, const QString& id)
{
    frmDeptInfo->ShowDept(id.toInt());
    const long before = EntriesOf(id);
    for (auto _ : state) {
        AddEntryAndRefresh(id);
    }
    FailOnBoxes(state);
    Rows(state, EntriesOf(id) - before == long(state.iterations()) ? 1 : 0);
    RemoveWrittenEntries();
}

// The floor's insert of the entry the program's new entry makes.
std::string EntryInsertOnFloor(const QString& id)
{
    return EngineSql(QStringLiteral("INSERT INTO T_WASTE_BOOK([DEPTID],[DATE],[TYPEID],[AMOUNT],[MEMO1]) VALUES(") + id
                     + QStringLiteral(",#") + kEntryDate + QStringLiteral("#,") + TheSetup().subjectId
                     + QLatin1Char(',') + kEntryAmount + QStringLiteral(",'") + kEntryMemo + QStringLiteral("')"));
}

void WriteFloor(State& state, const QString& id)
{
    const std::string insert = EntryInsertOnFloor(id);
    const long before = EntriesOf(id);
    for (auto _ : state) {
        InsertAndRefreshOnFloor(insert, id);
    }
    Rows(state, EntriesOf(id) - before == long(state.iterations()) ? 1 : 0);
    RemoveWrittenEntries();
}

// The same right after a search of everything, whose count and sums are still
// running: the user goes to the association and makes the entry there.
void WriteAfterSearchOurs(State& state, const Search& everything, const QString& id)
{
    const long before = EntriesOf(id);
    for (auto _ : state) {
        state.PauseTiming();
        SetCriteria(everything);
        frmMain->btn_searchClick();
        state.ResumeTiming();
        frmDeptInfo->ShowDept(id.toInt());
        AddEntryAndRefresh(id);
        state.PauseTiming();
        frmDeptInfo->WaitForDroppedTotals();
        state.ResumeTiming();
    }
    FailOnBoxes(state);
    Rows(state, EntriesOf(id) - before == long(state.iterations()) ? 1 : 0);
    RemoveWrittenEntries();
}

void WriteAfterSearchFloor(State& state, const QString& id)
{
    const std::string insert = EntryInsertOnFloor(id);
    const long before = EntriesOf(id);
    for (auto _ : state) {
        TheFloor().Run(EngineSql(DeptHeaderStatement(id.toInt())));
        RefreshOnFloor(id);
        InsertAndRefreshOnFloor(insert, id);
    }
    Rows(state, EntriesOf(id) - before == long(state.iterations()) ? 1 : 0);
    RemoveWrittenEntries();
}

// "导出到CSV..." of the cash-flow rows a search of everything found, read and
// written a page at a time; "rows" counts the records written, and
// "export_growth_MB" how far the process's resident memory rose above what it
// held before the export.
void ExportSearchOurs(State& state, const Search& everything)
{
    SetCriteria(everything);
    const QString path = TheSetup().workDir + QStringLiteral("/export.csv");
    for (auto _ : state) {
        state.PauseTiming();
        frmMain->btn_searchClick();
        frmDeptInfo->FinishFoundTotals();
        Scripted().AnswerSaveFileName(path);
        Memory::ResetPeak();
        const size_t resident = Memory::PeakResident();
        state.ResumeTiming();
        reports::ExportToCsv(*frmDeptInfo->Grid(Book::CashFlow)->model(), QStringLiteral("检索结果.csv"));
        state.counters["export_growth_MB"] = double(Memory::PeakResident() - qMin(resident, Memory::PeakResident())) / 1e6;
    }
    FailOnBoxes(state);
    QFile file(path);
    long records = 0;
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd())
            records += file.readLine().endsWith('\n') ? 1 : 0;
    }
    Rows(state, double(records - 1));
    QFile::remove(path);
}

// Every cash-flow row found, read in one statement.
void ExportSearchFloor(State& state, const Search& search)
{
    const std::string waste = EngineSql(SearchStatements(search).second);
    long rows = 0;
    for (auto _ : state)
        rows = TheFloor().Run(waste);
    Rows(state, double(rows));
}

// The engine's schema of temporary tables.
std::string Temp() { return Floor::OnServer() ? "pg_temp." : "temp."; }

// The association deleted with both its books; it is put back, with the same
// keys, outside the timing.
void SaveDept(const QString& key)
{
    TheFloor().Exec("DROP TABLE IF EXISTS " + Temp() + "saved_dept; DROP TABLE IF EXISTS " + Temp() + "saved_fixed;"
                    "DROP TABLE IF EXISTS " + Temp() + "saved_waste;"
                    "CREATE TEMP TABLE saved_dept AS " + EngineSql(QStringLiteral("SELECT * FROM T_DEPT WHERE ID=") + key) + ";"
                    "CREATE TEMP TABLE saved_fixed AS " + EngineSql(QStringLiteral("SELECT * FROM T_FIXED_ASSETS WHERE DEPTID=") + key) + ";"
                    "CREATE TEMP TABLE saved_waste AS " + EngineSql(QStringLiteral("SELECT * FROM T_WASTE_BOOK WHERE DEPTID=") + key));
}

// On a server the tables' own triggers are off meanwhile: put back by the
// benchmark, the rows would otherwise be recorded in the audit trail as
// thousands of new entries of the association at each deletion timed, and the
// list of who entered its entries (read by the finance window) would grow run
// after run with records no user made.
void RestoreDept()
{
    const std::string tables[] = {EngineSql(QStringLiteral("T_DEPT")), EngineSql(QStringLiteral("T_FIXED_ASSETS")),
                                  EngineSql(QStringLiteral("T_WASTE_BOOK"))};
    std::string triggersOff, triggersOn;
    if (Floor::OnServer()) {
        for (const std::string& table : tables) {
            triggersOff += "ALTER TABLE " + table + " DISABLE TRIGGER USER;";
            triggersOn += "ALTER TABLE " + table + " ENABLE TRIGGER USER;";
        }
    }
    TheFloor().Exec("BEGIN;" + triggersOff + "INSERT INTO " + tables[0] + " SELECT * FROM " + Temp() + "saved_dept;"
                    "INSERT INTO " + tables[1] + " SELECT * FROM " + Temp() + "saved_fixed;"
                    "INSERT INTO " + tables[2] + " SELECT * FROM " + Temp() + "saved_waste;" + triggersOn + "COMMIT");
}

bool DeptExists(const QString& id)
{
    return TheFloor().Run(EngineSql(QStringLiteral("SELECT ID FROM T_DEPT WHERE ID=") + id)) > 0;
}

void DeleteOurs(State& state)
{
    const QString id = TheSetup().largestDept;
    SaveDept(id);
    bool deleted = true;
    for (auto _ : state) {
        TellRefusal(Catalogue::DeleteDept(*DM->DB, id.toInt()));
        state.PauseTiming();
        deleted = deleted && !DeptExists(id);
        RestoreDept();
        state.ResumeTiming();
    }
    FailOnBoxes(state);
    Rows(state, deleted ? 1 : 0);
}

void DeleteFloor(State& state)
{
    const QString id = TheSetup().largestDept;
    SaveDept(id);
    const std::string statements[] = {
        EngineSql(QStringLiteral("DELETE FROM T_WASTE_BOOK WHERE DEPTID=") + id),
        EngineSql(QStringLiteral("DELETE FROM T_FIXED_ASSETS WHERE DEPTID=") + id),
        EngineSql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=") + id),
    };
    for (auto _ : state) {
        TheFloor().Exec("BEGIN");
        for (const std::string& statement : statements)
            TheFloor().Run(statement);
        TheFloor().Exec("COMMIT");
        state.PauseTiming();
        RestoreDept();
        state.ResumeTiming();
    }
    Rows(state, 1);
}

void Pair(const QString& action, std::function<void(State&)> ours, std::function<void(State&)> floor,
          int iterations = 0)
{
    auto* a = Measured(action + QStringLiteral("/ours"), std::move(ours))->UseRealTime();
    auto* b = Measured(action + QStringLiteral("/floor"), std::move(floor))->UseRealTime();
    // A warm-up first, so that neither side pays for mapping the file's pages
    // into memory that the other side met already. The long actions run a
    // fixed number of times instead.
    for (auto* benchmark : {a, b}) {
        if (iterations > 0)
            benchmark->Iterations(iterations);
        else
            benchmark->MinWarmUpTime(0.2);
    }
}

} // namespace

void RegisterActions(const Setup& setup)
{
    static Context context;
    context.setup = setup;
    context.floor = std::make_unique<Floor>(setup.workDir + QStringLiteral("/DB.mdb"));
    g_context = &context;

    Pair(QStringLiteral("start-up connection"), StartOurs, StartFloor);
    // A server's backup is a copy into a new file, with no floor of the same kind.
    if (!Floor::OnServer())
        Pair(QStringLiteral("backup at start"), BackupOurs, BackupFloor, 2);
    Pair(QStringLiteral("login lookup"), LoginOurs, LoginFloor);
    Pair(QStringLiteral("tree %1 nodes").arg(setup.treeNodes),
         [](State& s) { TreeOurs(s, TheSetup().workDir); },
         [](State& s) { TreeFloor(s, TheSetup().workDir); });
    Pair(QStringLiteral("LoadDept largest"), LoadDeptOurs, LoadDeptFloor);

    const Search everything{QStringLiteral("search all"), {}, {}, {}, {}};
    const Search month{QStringLiteral("search one month"), {}, {}, QDate(2015, 3, 1), QDate(2015, 3, 31)};
    const Search amounts{QStringLiteral("search amount 100-150"), QStringLiteral("100"), QStringLiteral("150"), {}, {}};
    for (const Search& search : {everything, month, amounts}) {
        Pair(search.name, [search](State& s) { SearchOurs(s, search); },
             [search](State& s) { SearchFloor(s, search); }, search.name == everything.name ? 3 : 0);
    }
    Pair(QStringLiteral("search all, every row read"), [everything](State& s) { SearchAllRowsOurs(s, everything); },
         [everything](State& s) { SearchAllRowsFloor(s, everything); }, 3);

    Pair(QStringLiteral("new entry + refresh, largest"), [](State& s) { WriteOurs(s, TheSetup().largestDept); },
         [](State& s) { WriteFloor(s, TheSetup().largestDept); });
    Pair(QStringLiteral("new entry + refresh, typical"), [](State& s) { WriteOurs(s, TheSetup().typicalDept); },
         [](State& s) { WriteFloor(s, TheSetup().typicalDept); });
    Pair(QStringLiteral("new entry + refresh, typical, right after search all"),
         [everything](State& s) { WriteAfterSearchOurs(s, everything, TheSetup().typicalDept); },
         [](State& s) { WriteAfterSearchFloor(s, TheSetup().typicalDept); });
    Pair(QStringLiteral("search all, export to CSV"), [everything](State& s) { ExportSearchOurs(s, everything); },
         [everything](State& s) { ExportSearchFloor(s, everything); }, 3);
    Pair(QStringLiteral("DeleteDept largest"), DeleteOurs, DeleteFloor, 5);
    // Last, as they move the program to other databases (files only).
    for (const TreeCatalogue& catalogue : Floor::OnServer() ? std::vector<TreeCatalogue>() : setup.catalogues) {
        Pair(QStringLiteral("tree %1 nodes").arg(catalogue.rows),
             [dir = catalogue.dir](State& s) { TreeOurs(s, dir); },
             [dir = catalogue.dir](State& s) { TreeFloor(s, dir); });
    }
}
