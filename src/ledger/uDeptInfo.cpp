/*
 * Shows one association's header and its two books, fixed assets and cash-flow entries, in paged
 * grids with their totals. It can instead show search results that span many associations.
 * ShowDept stores the ID; LoadDept then reads the header and calls btn_viewClick, which opens both
 * book queries and fills the totals. In search mode, ShowSearchResults opens the given statements,
 * and ShowFoundTotals sums every matching row. It does this at once or, when a book has more
 * pages, in a background job on its own connection. m_totalsGeneration makes sure only the latest
 * job's figures appear. The book commands open a modal editor, pass the result to Ledger, and
 * reread the books while keeping the selected rows.
 */
#include "ledger/uDeptInfo.h"

#include "data/Periods.h"
#include "data/RowStamps.h"
#include "data/dbmodule.h"
#include "data/Ledger.h"
#include "ui/uPublic.h"
#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptWasteEdit.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/BadgeIcon.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/StopSwitch.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QScopeGuard>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

TfrmDeptInfo* frmDeptInfo = nullptr;

using platform::Application;
using platform::DataGrid;
using platform::Money;
using platform::db::Query;

namespace {

// These are the IN_OUT texts of the cash book: WasteRowColor compares rows against them, and
// CashFlowTotalStatement uses them to pick which rows to sum.
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

platform::FigureLabel* TotalLabel(QWidget* parent, const QString& caption)
{
    // "0000" is the same placeholder figure that ClearTotals writes.
    auto* label = new platform::FigureLabel(caption, QStringLiteral("0000"), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    return label;
}

// Stands before a book's totals while they are those of search results.
QLabel* FoundLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::darkBlue);
    label->setPalette(palette);
    label->hide();
    return label;
}

// Empty by default. When SetSummingHold sets it, each background job takes a copy at its start and
// calls it on its own thread once its connection is open, before summing.
std::function<void()> g_summingHold;

// For example, 3 rows give "检索结果（共3条）：".
QString FoundText(int rows) { return QStringLiteral("检索结果（共%1条）：").arg(rows); }

platform::UpperCaseEdit* ReadOnlyEdit(QWidget* parent)
{
    auto* edit = new platform::UpperCaseEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

struct Column {
    const char* field;
    const char* title;
    int width;  // 0: takes the rest of the grid's width
    bool number = false;
};

// The first column shows a paperclip for the rows with receipts.
void AddColumns(DataGrid* grid, std::initializer_list<Column> columns)
{
    grid->AddIconColumn(QStringLiteral("RECEIPTS"), QStringLiteral("凭证"),
                        platform::BadgeIcon(QColor(0x4a, 0x7a, 0xb5), platform::Glyph::Paperclip));
    // Column 0 is the paperclip column, so the first listed column has index 1. A width of 0 sets
    // no width.
    int index = 1;
    for (const Column& column : columns) {
        grid->AddColumn(QString::fromLatin1(column.field), QString::fromUtf8(column.title),
                        (column.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (column.width > 0)
            grid->setColumnWidth(index, column.width);
        ++index;
    }
}

QWidget* GridPage(QWidget* totals, DataGrid* grid)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(totals);
    layout->addWidget(grid, 1);
    return page;
}

} // namespace

// Stops a summing job that is still running, so no late result reaches a window being destroyed.
TfrmDeptInfo::~TfrmDeptInfo() { DropFoundTotals(); }

TfrmDeptInfo::TfrmDeptInfo(QWidget* parent)
    : QWidget(parent), qryDept(new Query(DM->DB, this)), qryFixed(new Query(DM->DB, this)),
      qryWaste(new Query(DM->DB, this)), qrySum(new Query(DM->DB, this))
{
    setWindowTitle(QStringLiteral("社团财务管理"));
    // Each book reads kPageRows rows at a time, ordered by ID. This is why a book can still have
    // rows to fetch when ShowFoundTotals runs.
    qryFixed->SetPaging(QStringLiteral("ID"), kPageRows);
    qryWaste->SetPaging(QStringLiteral("ID"), kPageRows);
    // Every result and every added page has its rows' stamps recorded for its table.
    RememberVersions(qryFixed, QStringLiteral("T_FIXED_ASSETS"));
    RememberVersions(qryWaste, QStringLiteral("T_WASTE_BOOK"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(BuildHeader());
    PC_date = new QTabWidget(Splitter1);
    TabSheet1 = BuildFixedPage();
    TabSheet2 = BuildWastePage();
    PC_date->addTab(TabSheet1, QStringLiteral("固定资产"));
    PC_date->addTab(TabSheet2, QStringLiteral("流水帐"));
    // The cash-flow book (tab 1) is shown first; ActiveBook maps tab 0 to the fixed-asset book.
    PC_date->setCurrentIndex(1);
    Splitter1->addWidget(PC_date);
    // When the window grows, the header keeps its height and the books take the extra room.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Splitter1);

    BuildMenus();
    ConnectHandlers();
}

QWidget* TfrmDeptInfo::BuildHeader()
{
    GP_dept = new QGroupBox(QStringLiteral("社团基本情况："));
    Edt_name = ReadOnlyEdit(GP_dept);
    Edt_typename = ReadOnlyEdit(GP_dept);
    dtp_found = new platform::DatePicker(GP_dept);
    dtp_found->setEnabled(false);
    Edt_Manager = ReadOnlyEdit(GP_dept);
    Edt_Manager_Tel = ReadOnlyEdit(GP_dept);
    Memo1 = new QPlainTextEdit(GP_dept);
    Memo1->setReadOnly(true);
    // The profile starts at a few lines so the books get the room; the splitter
    // lets the user give the header more.
    Memo1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 3 + 12);
    btn_view = new QPushButton(QStringLiteral("财务状况"), GP_dept);
    btn_view->setAutoDefault(false);
    // The button is hidden, but its handler does the real reading: LoadDept and RefreshInPlace
    // call it directly.
    btn_view->setVisible(false);
    lab_closed = new QLabel(GP_dept);

    auto* grid = new QGridLayout(GP_dept);
    grid->addWidget(platform::CaptionFor(Edt_name, QStringLiteral("社团名称")), 0, 0);
    grid->addWidget(Edt_name, 0, 1);
    grid->addWidget(platform::CaptionFor(Edt_typename, QStringLiteral("类别")), 0, 2);
    grid->addWidget(Edt_typename, 0, 3);
    grid->addWidget(platform::CaptionFor(dtp_found, QStringLiteral("成立时间")), 0, 4);
    grid->addWidget(dtp_found, 0, 5);
    grid->addWidget(platform::CaptionFor(Edt_Manager, QStringLiteral("负责人")), 1, 0);
    grid->addWidget(Edt_Manager, 1, 1);
    grid->addWidget(platform::CaptionFor(Edt_Manager_Tel, QStringLiteral("联系方式")), 1, 2);
    grid->addWidget(Edt_Manager_Tel, 1, 3);
    grid->addWidget(lab_closed, 1, 4, 1, 2);
    grid->addWidget(btn_view, 1, 5);
    grid->addWidget(platform::CaptionFor(Memo1, QStringLiteral("社团简介")), 2, 0, Qt::AlignTop);
    grid->addWidget(Memo1, 2, 1, 1, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(2, 1);
    return GP_dept;
}

QWidget* TfrmDeptInfo::BuildFixedPage()
{
    auto* totals = new QWidget;
    auto* row = new QHBoxLayout(totals);
    row->setContentsMargins(0, 0, 0, 0);
    lab_fixedFound = FoundLabel(totals);
    Label1 = new QLabel(QStringLiteral("资产总计："), totals);
    lab_fixed = TotalLabel(totals, Label1->text());
    row->addWidget(lab_fixedFound);
    row->addWidget(Label1);
    row->addWidget(lab_fixed);
    row->addStretch(1);

    DBGrid1 = new DataGrid;
    DBGrid1->SetQuery(qryFixed);
    AddColumns(DBGrid1, {{"DEPTNAME", "社团名称", 160},
                         {"NAME", "名称", 180},
                         {"BEGIN_USE_DATE", "开始使用时间", 110},
                         {"FIRST_PRICE", "价值", 100, true},
                         {"STATUS", "状态", 70},
                         {"MEMO1", "说明", 0}});
    return GridPage(totals, DBGrid1);
}

QWidget* TfrmDeptInfo::BuildWastePage()
{
    auto* totals = new QWidget;
    auto* row = new QHBoxLayout(totals);
    row->setContentsMargins(0, 0, 0, 0);
    lab_wasteFound = FoundLabel(totals);
    Label2 = new QLabel(QStringLiteral("收入总计："), totals);
    Lab_Waste_in = TotalLabel(totals, Label2->text());
    Label6 = new QLabel(QStringLiteral("支出总计："), totals);
    Lab_Waste_out = TotalLabel(totals, Label6->text());
    Label3 = new QLabel(QStringLiteral("合计："), totals);
    Lab_Waste = TotalLabel(totals, Label3->text());
    cbo_enteredBy = new QComboBox(totals);
    cbo_enteredBy->setMinimumWidth(120);
    cbo_enteredBy->setEnabled(false);
    // The casts give the list a single element type. The 24-pixel gaps after the income and
    // expense totals keep the three figures apart.
    for (QLabel* label : {lab_wasteFound, Label2, static_cast<QLabel*>(Lab_Waste_in), Label6,
                          static_cast<QLabel*>(Lab_Waste_out), Label3, static_cast<QLabel*>(Lab_Waste)}) {
        row->addWidget(label);
        if (label == Lab_Waste_in || label == Lab_Waste_out)
            row->addSpacing(24);
    }
    row->addStretch(1);
    row->addWidget(platform::CaptionFor(cbo_enteredBy, QStringLiteral("录入人"), totals));
    row->addWidget(cbo_enteredBy);

    DBG = new DataGrid;
    DBG->SetQuery(qryWaste);
    AddColumns(DBG, {{"DEPTNAME", "社团名称", 160},
                     {"DATE", "日期", 110},
                     {"AMOUNT", "金额", 100, true},
                     {"TYPENAME", "科目名称", 150},
                     {"IN_OUT", "收入/支出", 80},
                     {"MEMO1", "说明", 0}});
    // Each cash-flow row gets a tint according to whether it is income or expense.
    DBG->SetRowColor(&TfrmDeptInfo::WasteRowColor);
    return GridPage(totals, DBG);
}

// Each book's new, modify and delete, also from the keyboard while its grid
// has the focus: Insert, F2 and Delete.
void TfrmDeptInfo::BuildMenus()
{
    // Each action is added to its grid with WidgetWithChildrenShortcut, so its key works only
    // while that grid has the focus. Pressing Delete in another field never deletes a book row.
    const auto entry = [](QMenu* menu, DataGrid* grid, const char* caption, char accessKey, Qt::Key shortcut) {
        QAction* action = menu->addAction(platform::WithAccessKey(QString::fromUtf8(caption), accessKey));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(action);
        return action;
    };
    pmFixed = new QMenu(this);
    NNewFixed = entry(pmFixed, DBGrid1, "新增固定资产", 'N', Qt::Key_Insert);
    NModiFixed = entry(pmFixed, DBGrid1, "修改固定资产", 'M', Qt::Key_F2);
    NDeleFixed = entry(pmFixed, DBGrid1, "删除固定资产", 'D', Qt::Key_Delete);
    pmWaste = new QMenu(this);
    nNewWaste = entry(pmWaste, DBG, "新增流水帐目", 'N', Qt::Key_Insert);
    nModiWaste = entry(pmWaste, DBG, "修改流水帐目", 'M', Qt::Key_F2);
    nDeleWaste = entry(pmWaste, DBG, "删除流水帐目", 'D', Qt::Key_Delete);
    // With the custom policy, a right-click emits customContextMenuRequested, and ConnectHandlers
    // pops up the matching book's menu at the cursor.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBG->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TfrmDeptInfo::ConnectHandlers()
{
    // When the shared connection loses its server, the window forgets what it showed; see
    // ForgetServersBooks.
    connect(DM->DB, &platform::db::Connection::ServerLost, this, &TfrmDeptInfo::ForgetServersBooks);
    Application::On(btn_view, &QPushButton::clicked, this, [this] { btn_viewClick(); });
    // activated is emitted only by a user's choice. The new author filter is applied by rereading
    // the books in place.
    Application::On(cbo_enteredBy, &QComboBox::activated, this, [this] { RefreshInPlace(); });
    Application::On(DBGrid1, &QWidget::customContextMenuRequested, this,
                    [this] { pmFixed->popup(QCursor::pos()); });
    Application::On(DBG, &QWidget::customContextMenuRequested, this,
                    [this] { pmWaste->popup(QCursor::pos()); });
    // A double-click on a row opens its editor, as the modify command does.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, NModiFixed, &QAction::trigger);
    connect(DBG, &QAbstractItemView::doubleClicked, nModiWaste, &QAction::trigger);
    Application::On(NNewFixed, &QAction::triggered, this, [this] { NNewFixedClick(); });
    Application::On(NModiFixed, &QAction::triggered, this, [this] { NModiFixedClick(); });
    Application::On(NDeleFixed, &QAction::triggered, this, [this] { NDeleFixedClick(); });
    Application::On(nNewWaste, &QAction::triggered, this, [this] { nNewWasteClick(); });
    Application::On(nModiWaste, &QAction::triggered, this, [this] { nModiWasteClick(); });
    Application::On(nDeleWaste, &QAction::triggered, this, [this] { nDeleWasteClick(); });
}

QColor TfrmDeptInfo::WasteRowColor(const Query& query, int row)
{
    const QVariant inOut = query.ValueAt(row, query.FieldIndex(QStringLiteral("IN_OUT")));
    // Rows marked as income get the greenish tint; every other IN_OUT value gets the beige one.
    return inOut.toString() == kIncome ? QColor(224, 239, 238) : QColor(248, 239, 224);
}

RowId TfrmDeptInfo::CurrentID(const Query* query)
{
    return query->FieldByName(QStringLiteral("ID")).AsInteger();
}

QString TfrmDeptInfo::CurrentRowDetails(const Query* query, std::initializer_list<Detail> details)
{
    QStringList lines;
    // For example, {{"名称", "NAME"}, {"价值", "FIRST_PRICE"}} gives "名称：<name>" and "价值：<value>"
    // joined by '\r'.
    for (const auto& [caption, field] : details)
        lines << QString::fromUtf8(caption) + QStringLiteral("：")
                     + query->FieldByName(QString::fromLatin1(field)).AsString();
    return lines.join(QLatin1Char('\r'));
}

void TfrmDeptInfo::ShowDept(RowId deptId)
{
    // Switching to another association resets the author filter to "全部" before LoadDept reads it.
    // Showing the same association again keeps the chosen author.
    if (deptId != m_deptId)
        cbo_enteredBy->setCurrentIndex(0);
    m_deptId = deptId;
    LoadDept();
}

RowId TfrmDeptInfo::ShownDeptId() const { return m_deptId; }

QString TfrmDeptInfo::DeptName() const { return Edt_name->text(); }

QString TfrmDeptInfo::DeptTypeName() const { return Edt_typename->text(); }

void TfrmDeptInfo::EnterSearchMode()
{
    // ClearDept closes both books, so these totals start from empty statements until
    // ShowSearchResults opens the found ones.
    GP_dept->hide();
    ClearDept();
    ShowFoundTotals();
}

void TfrmDeptInfo::LeaveSearchMode(RowId deptId)
{
    GP_dept->show();
    // With an association to return to, ShowDept reloads its header and books. Otherwise the
    // window is left empty with blank totals.
    if (deptId != kNoRow) {
        ShowDept(deptId);
        return;
    }
    ClearDept();
    MarkTotalsFound(false);
    SetAllTotals(QString());
    emit ShowingChanged();
}

QString TfrmDeptInfo::ShowingText() const
{
    if (!NoDept())
        return QStringLiteral("当前社团：") + Edt_name->text();
    // This is the number of rows found in both books together: 3 fixed assets and 5 entries give
    // "共8条".
    if (m_showingFound)
        return QStringLiteral("检索结果（共%1条）").arg(m_fixedFound + m_wasteFound);
    return QStringLiteral("未选择社团");
}

void TfrmDeptInfo::CloseBooks()
{
    qryFixed->Close();
    qryWaste->Close();
    // In search mode the totals are recomputed, so that closed books show no leftover figures.
    if (m_showingFound)
        ShowFoundTotals();
}

void TfrmDeptInfo::ShowSearchResults(const QString& fixedStatement, const QString& wasteStatement)
{
    CloseBooks();
    // An empty statement leaves that book closed, and its found totals then count nothing.
    if (!fixedStatement.isEmpty())
        OpenQuery(qryFixed, fixedStatement);
    if (!wasteStatement.isEmpty())
        OpenQuery(qryWaste, wasteStatement);
    ShowFoundTotals();
}

// Sums of the rows found, so that the totals never show one association's
// figures beside the rows of others. The engine counts and sums them all,
// also the rows not yet read: for a result of one page at once, for a larger
// one on a thread and a connection of its own, so that the first rows show
// before the whole result is summed.
void TfrmDeptInfo::ShowFoundTotals()
{
    // This also raises the generation, so the completion of any earlier job is ignored.
    DropFoundTotals();
    // The totals statements are built from each open book's own SQL; a closed book gives an empty
    // statement, which SumFound skips.
    const QString fixed = qryFixed->Active() ? FoundTotalsStatement(Book::FixedAssets, qryFixed->SQL()) : QString();
    const QString waste = qryWaste->Active() ? FoundTotalsStatement(Book::CashFlow, qryWaste->SQL()) : QString();
    m_foundTotals = std::make_shared<FoundTotals>();
    // When both books are fully read or closed, the sums run on the shared connection in this
    // thread, with a StopSwitch that is never stopped.
    if (!qryFixed->CanFetchMore() && !qryWaste->CanFetchMore()) {
        SumFound(*DM->DB, fixed, waste, platform::db::StopSwitch(), *m_foundTotals);
        ApplyFoundTotals();
        return;
    }
    const QString counting = QStringLiteral("计算中…");
    for (platform::FigureLabel* total : {lab_fixed, Lab_Waste_in, Lab_Waste_out, Lab_Waste})
        total->setText(counting);
    lab_fixedFound->setText(QStringLiteral("检索结果（计算中…）："));
    lab_wasteFound->setText(lab_fixedFound->text());
    MarkTotalsFound(true);
    emit ShowingChanged();
    // The job runs on another thread with a connection of its own, so it takes copies of the
    // server and connection string instead of using DM->DB.
    const QString server = DM->DB->Server();
    const QString connectionString = DM->DB->ConnectionString();
    // The job writes into this same object. A later call replaces m_foundTotals, so a dropped
    // job's figures never reach the labels.
    const std::shared_ptr<FoundTotals> totals = m_foundTotals;
    const auto stop = std::make_shared<platform::db::StopSwitch>();
    const std::function<void()> hold = g_summingHold;
    m_totalsStop = stop;
    // The generation at the start lets the completion tell whether a later call or a drop has made
    // this job stale.
    const int generation = m_totalsGeneration;
    m_totalsJob = std::make_unique<platform::BackgroundJob>(
        [server, connectionString, fixed, waste, totals, stop, hold] {
            platform::db::Connection connection;
            connection.SetServer(server);
            connection.SetConnectionString(connectionString);
            connection.SetReadOnly(true);
            connection.Open();
            // Attaching lets Stop end the statement that is running. The scope guard detaches on
            // return and on a throw alike.
            stop->Attach(connection.GetEngine());
            const auto detach = qScopeGuard([&stop] { stop->Detach(); });
            if (hold)
                hold();
            SumFound(connection, fixed, waste, *stop, *totals);
        },
        [this, generation] {
            // The completion is queued onto the window's thread, where the labels and the job
            // members may be touched.
            QMetaObject::invokeMethod(
                this, [this, generation] {
                    // Ended dropped jobs are released first. Only the current generation's job is
                    // finished and shown.
                    ForgetEndedJobs();
                    if (generation == m_totalsGeneration)
                        FinishFoundTotals();
                },
                Qt::QueuedConnection);
        });
}

void TfrmDeptInfo::SetSummingHold(std::function<void()> hold) { g_summingHold = std::move(hold); }

// Stops a job still summing, whose figures no longer belong to what is shown,
// without waiting for it: its statement ends at once, and what it found is
// never shown.
void TfrmDeptInfo::DropFoundTotals()
{
    ++m_totalsGeneration;
    if (!m_totalsJob)
        return;
    // The stopped job is kept in m_droppedJobs while it ends; ForgetEndedJobs releases it once it
    // is no longer running.
    m_totalsStop->Stop();
    m_droppedJobs.push_back(std::move(m_totalsJob));
}

void TfrmDeptInfo::WaitForDroppedTotals() { m_droppedJobs.clear(); }

void TfrmDeptInfo::ForgetEndedJobs()
{
    m_droppedJobs.erase(std::remove_if(m_droppedJobs.begin(), m_droppedJobs.end(),
                                       [](const auto& job) { return !job->Running(); }),
                        m_droppedJobs.end());
}

void TfrmDeptInfo::SumFound(platform::db::Connection& connection, const QString& fixed, const QString& waste,
                            const platform::db::StopSwitch& stop, FoundTotals& totals)
{
    platform::db::Engine& engine = connection.GetEngine();
    // The stop is checked before each statement. A stopped job skips the rest and leaves those
    // totals at their defaults.
    if (!fixed.isEmpty() && !stop.Stopped()) {
        // The fixed-asset statement returns the row count and the sum. The cash-flow statement
        // returns the count, income and expense. A result with no row leaves the totals unchanged.
        const auto sums = engine.Prepare(engine.ToEngine(fixed));
        if (sums->Next()) {
            totals.fixedRows = sums->Integer(0);
            totals.fixed = Money::FromValue(sums->Value(1));
        }
    }
    if (!waste.isEmpty() && !stop.Stopped()) {
        const auto sums = engine.Prepare(engine.ToEngine(waste));
        if (sums->Next()) {
            totals.wasteRows = sums->Integer(0);
            totals.income = Money::FromValue(sums->Value(1));
            totals.expense = Money::FromValue(sums->Value(2));
        }
    }
}

void TfrmDeptInfo::FinishFoundTotals()
{
    if (!m_totalsJob)
        return;
    const std::exception_ptr failure = [this] {
        // The job has already called back, so this wait only covers the short time until Running
        // turns false. Then its failure, if any, can be read.
        while (m_totalsJob->Running())
            QThread::msleep(1);
        return m_totalsJob->Failure();
    }();
    m_totalsJob.reset();
    // On failure the figures are blanked, and the exception is rethrown inside Application::Guard.
    if (failure) {
        SetAllTotals(QString());
        platform::Application::Guard([failure] { std::rethrow_exception(failure); });
        return;
    }
    ApplyFoundTotals();
}

void TfrmDeptInfo::ApplyFoundTotals()
{
    const FoundTotals& totals = *m_foundTotals;
    m_fixedFound = totals.fixedRows;
    m_wasteFound = totals.wasteRows;
    // With no fixed assets found, the total is blank rather than a zero figure.
    lab_fixed->setText(m_fixedFound == 0 ? QString() : totals.fixed.ToText());
    ShowCashTotals(totals.income, totals.expense);
    lab_fixedFound->setText(FoundText(m_fixedFound));
    lab_wasteFound->setText(FoundText(m_wasteFound));
    MarkTotalsFound(true);
    emit ShowingChanged();
}

// The marks are the labels before the totals and, for a screen reader, the
// description of each total.
void TfrmDeptInfo::MarkTotalsFound(bool found)
{
    m_showingFound = found;
    lab_fixedFound->setVisible(found);
    lab_wasteFound->setVisible(found);
    // With no found state, the descriptions are emptied, so a screen reader no longer calls the
    // figures search results.
    lab_fixed->setAccessibleDescription(found ? lab_fixedFound->text() : QString());
    for (QLabel* total : {Lab_Waste_in, Lab_Waste_out, Lab_Waste})
        total->setAccessibleDescription(found ? lab_wasteFound->text() : QString());
}

void TfrmDeptInfo::RereadBooks()
{
    // With an association shown, the books are refreshed. In search mode the same statements are
    // run again. With neither, there is nothing to reread.
    if (!NoDept()) {
        RefreshInPlace();
        return;
    }
    if (!m_showingFound)
        return;
    KeepingPlaces([this] {
        // The arguments are evaluated before ShowSearchResults closes the books, so the SQL of
        // both open results is still readable here.
        ShowSearchResults(qryFixed->Active() ? qryFixed->SQL() : QString(),
                          qryWaste->Active() ? qryWaste->SQL() : QString());
    });
}

void TfrmDeptInfo::SetEditing(bool enabled)
{
    // Enables or disables all six book commands, including their keyboard shortcuts.
    for (QAction* action : {NNewFixed, NModiFixed, NDeleFixed, nNewWaste, nModiWaste, nDeleWaste})
        action->setEnabled(enabled);
}

Book TfrmDeptInfo::ActiveBook() const
{
    return PC_date->currentIndex() == 0 ? Book::FixedAssets : Book::CashFlow;
}

void TfrmDeptInfo::SetActiveBook(Book book) { PC_date->setCurrentIndex(book == Book::FixedAssets ? 0 : 1); }

DataGrid* TfrmDeptInfo::Grid(Book book) const { return book == Book::FixedAssets ? DBGrid1 : DBG; }

QMenu* TfrmDeptInfo::ContextMenu(Book book) const { return book == Book::FixedAssets ? pmFixed : pmWaste; }

QString TfrmDeptInfo::ActiveBookTitle() const { return PC_date->tabText(PC_date->currentIndex()); }

void TfrmDeptInfo::ClearDept()
{
    m_deptId = kNoRow;
    Edt_name->setText(QString());
    Edt_typename->setText(QString());
    Edt_Manager->setText(QString());
    Edt_Manager_Tel->setText(QString());
    // An empty header shows today's date as the founding date.
    dtp_found->setDateTime(platform::Clock::Now());
    Memo1->clear();
    // The author filter stays empty and disabled until FillEntryAuthors refills it for an
    // association.
    cbo_enteredBy->clear();
    cbo_enteredBy->setEnabled(false);
    lab_closed->clear();
    CloseBooks();
    emit ShowingChanged();
}

// Choosing an association again reads it anew.
void TfrmDeptInfo::ForgetServersBooks()
{
    // Besides clearing the association, all four totals are blanked, including totals left over
    // from search results.
    ClearDept();
    SetAllTotals(QString());
}

void TfrmDeptInfo::LoadDept()
{
    const RowId deptId = ShownDeptId();
    if (deptId == kNoRow)
        return;
    // If the header cannot be read, the books are not opened.
    if (!ShowHeader(deptId))
        return;
    btn_viewClick();
}

bool TfrmDeptInfo::ShowHeader(RowId deptId)
{
    // The closing date comes back with the header, in one round trip.
    const platform::db::ReadingAhead closing(DM->DB->GetEngine(), {Periods::ClosedUntilStatement(deptId)});
    OpenQuery(qryDept, DeptHeaderStatement(deptId));
    qryDept->First();
    // No row means the association was not found. The error box is shown, and the header fields
    // keep whatever they showed before.
    if (qryDept->Eof()) {
        platform::Desktop::Current().MessageBox(QStringLiteral("取出社团信息时发生错误！"),
                                                QStringLiteral("错误"), platform::Icon::Error,
                                                platform::Buttons::Ok);
        return false;
    }
    auto field = [this](const char* name) { return qryDept->FieldByName(QString::fromLatin1(name)); };
    Edt_name->setText(field("NAME").AsString());
    Edt_typename->setText(field("TYPENAME").AsString());
    Edt_Manager->setText(field("MANAGER").AsString());
    Edt_Manager_Tel->setText(field("MANAGER_TEL").AsString());
    dtp_found->setDateTime(field("FOUND_DATE").AsDateTime());
    Memo1->setPlainText(field("BASIC_THING").AsString());
    ShowClosing();
    return true;
}

void TfrmDeptInfo::ShowClosing()
{
    // An invalid date means the association has no closed period, so the label stays empty.
    const QDate closed = Periods::ClosedUntil(*DM->DB, ShownDeptId());
    lab_closed->setText(closed.isValid() ? QStringLiteral("已结账至 ") + closed.toString(Qt::ISODate) : QString());
}

Money TfrmDeptInfo::WasteTotal(const QString& inOut)
{
    OpenQuery(qrySum, CashFlowTotalStatement(ShownDeptId(), inOut));
    return Money::FromValue(qrySum->Fields(0).Value());
}

void TfrmDeptInfo::ShowCashTotals(const Money& income, const Money& expense)
{
    Lab_Waste_in->setText(income.ToText());
    Lab_Waste_out->setText(expense.ToText());
    // The net figure is income minus expense: 500 in and 120 out show 380.
    Lab_Waste->setText((income - expense).ToText());
}

void TfrmDeptInfo::btn_viewClick()
{
    const RowId deptId = ShownDeptId();
    if (deptId == kNoRow)
        return;
    // The books are about to show one association, so any search-result summing still running is
    // stopped.
    DropFoundTotals();
    // The totals come back with the refresh's first statement, in one round trip.
    const platform::db::ReadingAhead totals(DM->DB->GetEngine(),
                                            {FixedAssetsTotalStatement(deptId), CashFlowTotalStatement(deptId, kIncome),
                                             CashFlowTotalStatement(deptId, kExpense)});
    // The author list is refilled first, because EnteredByChosen reads the combo's choice to
    // filter the cash book.
    FillEntryAuthors();
    OpenQuery(qryFixed, BookStatement(Book::FixedAssets, deptId));
    OpenQuery(qryWaste, BookStatement(Book::CashFlow, deptId) + EnteredByChosen());
    // The marks are cleared before the figures are written, so the new totals do not carry
    // search-result descriptions.
    MarkTotalsFound(false);
    OpenQuery(qrySum, FixedAssetsTotalStatement(deptId));
    // No fixed assets sum to NULL, which shows as no figure.
    const QVariant fixed = qrySum->Fields(0).Value();
    lab_fixed->setText(fixed.isNull() ? QString() : Money::FromValue(fixed).ToText());
    // Each WasteTotal call reopens qrySum and reads its figure before the next call reuses it.
    const Money income = WasteTotal(kIncome);
    ShowCashTotals(income, WasteTotal(kExpense));
    emit ShowingChanged();
}

void TfrmDeptInfo::RememberVersions(Query* query, const QString& table)
{
    // A new result records its stamps from row 0. Each page fetched afterwards records its stamps
    // from its first new row.
    connect(query, &Query::ResultChanged, this, [query, table] { RowStamps::RememberRows(table, *query, 0); });
    connect(query, &Query::RowsAdded, this,
            [query, table](int first) { RowStamps::RememberRows(table, *query, first); });
}

void TfrmDeptInfo::FillEntryAuthors()
{
    // A null text stands for "全部"; any other choice is looked up again after the refill.
    const QString chosen = cbo_enteredBy->currentIndex() > 0 ? cbo_enteredBy->currentText() : QString();
    // The combo's signals are blocked, so clearing and refilling it does not trigger a reread.
    const QSignalBlocker quiet(cbo_enteredBy);
    cbo_enteredBy->clear();
    cbo_enteredBy->addItem(QStringLiteral("全部"));
    platform::db::Query authors(DM->DB);
    // If the statement fails, the list offers only "全部".
    if (OpenQuery(&authors, EntryAuthorsStatement(ShownDeptId()))) {
        for (authors.First(); !authors.Eof(); authors.Next())
            cbo_enteredBy->addItem(authors.Fields(0).AsString());
    }
    // "全部" stays chosen even where a record names no one (an empty name).
    cbo_enteredBy->setCurrentIndex(chosen.isNull() ? 0 : std::max(0, cbo_enteredBy->findText(chosen)));
    cbo_enteredBy->setEnabled(true);
}

QString TfrmDeptInfo::EnteredByChosen() const
{
    // Index 0 ("全部") adds no condition, so every entry of the association is listed.
    return cbo_enteredBy->currentIndex() > 0 ? EnteredByCondition(ShownDeptId(), cbo_enteredBy->currentText()) : QString();
}

void TfrmDeptInfo::RefreshInPlace()
{
    KeepingPlaces([this] { btn_viewClick(); });
}

void TfrmDeptInfo::ShowAdded(DataGrid* grid, RowId id)
{
    // kNoRow means nothing was added, for example when the service refused the row. The selection
    // then stays where RefreshInPlace put it.
    if (id != kNoRow)
        grid->ReturnTo({QStringLiteral("ID"), qlonglong(id), QVariant()});
}

void TfrmDeptInfo::KeepingPlaces(const std::function<void()>& reread)
{
    // The current rows are remembered by ID before the reread and selected again afterwards, so a
    // refresh does not move the user's place in either book.
    const DataGrid::Place fixedPlace = DBGrid1->CurrentPlace(QStringLiteral("ID"));
    const DataGrid::Place wastePlace = DBG->CurrentPlace(QStringLiteral("ID"));
    reread();
    DBGrid1->ReturnTo(fixedPlace);
    DBG->ReturnTo(wastePlace);
}

void TfrmDeptInfo::NNewFixedClick()
{
    if (NoDept())
        return;
    // The association's name is set before the editor is cleared, because ClearFixed does not
    // touch it.
    frmDeptFixedEdit->Edt_DeptName->setText(Edt_name->text());
    frmDeptFixedEdit->ClearFixed();
    if (frmDeptFixedEdit->ShowModal() != platform::mrOk)
        return;
    Asset asset = frmDeptFixedEdit->FixedAsset();
    // The editor leaves the IDs unset, so the window supplies the association and, on modify, the
    // row ID.
    asset.deptId = ShownDeptId();
    const Outcome outcome = Ledger::AddAsset(*DM->DB, asset);
    TellRefusal(outcome);
    // The books are reread whether or not the service refused the change. The added row can be
    // selected only after this reread.
    RefreshInPlace();
    ShowAdded(DBGrid1, outcome.added);
}

void TfrmDeptInfo::NModiFixedClick()
{
    // Modify and delete need an open book and a current row.
    if (NoDept() || !qryFixed->Active())
        return;
    const RowId id = CurrentID(qryFixed);
    if (id == kNoRow)
        return;
    frmDeptFixedEdit->Edt_DeptName->setText(Edt_name->text());
    frmDeptFixedEdit->LoadFixed(QString::number(id));
    if (frmDeptFixedEdit->ShowModal() != platform::mrOk)
        return;
    Asset asset = frmDeptFixedEdit->FixedAsset();
    asset.id = id;
    asset.deptId = ShownDeptId();
    TellRefusal(Ledger::ModifyAsset(*DM->DB, asset));
    RefreshInPlace();
}

void TfrmDeptInfo::NDeleFixedClick()
{
    if (NoDept() || !qryFixed->Active())
        return;
    const RowId id = CurrentID(qryFixed);
    if (id == kNoRow)
        return;
    // The confirmation shows the row's name and value under the question, so the user sees which
    // asset is about to go.
    if (!Confirmed(QStringLiteral("确实要删除该固定资产数据吗？"),
                   CurrentRowDetails(qryFixed, {{"名称", "NAME"}, {"价值", "FIRST_PRICE"}})))
        return;
    TellRefusal(Ledger::DeleteAsset(*DM->DB, id));
    RefreshInPlace();
}

void TfrmDeptInfo::nNewWasteClick()
{
    if (NoDept())
        return;
    // A cash entry needs a subject to choose, so adding is refused while the catalogue has none.
    OpenQuery(DM->temQry, SubjectsStatement());
    DM->temQry->First();
    if (DM->temQry->Eof()) {
        ShowNotice(QStringLiteral("没有财务科目信息，不能编辑！"));
        return;
    }
    frmDeptWasteEdit->Edt_DeptName->setText(Edt_name->text());
    frmDeptWasteEdit->ClearWaste();
    if (frmDeptWasteEdit->ShowModal() != platform::mrOk)
        return;
    CashEntry entry = frmDeptWasteEdit->Entry();
    entry.deptId = ShownDeptId();
    const Outcome outcome = Ledger::AddEntry(*DM->DB, entry);
    TellRefusal(outcome);
    RefreshInPlace();
    ShowAdded(DBG, outcome.added);
}

void TfrmDeptInfo::nModiWasteClick()
{
    if (NoDept() || !qryWaste->Active())
        return;
    const RowId id = CurrentID(qryWaste);
    if (id == kNoRow)
        return;
    frmDeptWasteEdit->Edt_DeptName->setText(Edt_name->text());
    frmDeptWasteEdit->LoadWaste(QString::number(id));
    if (frmDeptWasteEdit->ShowModal() != platform::mrOk)
        return;
    CashEntry entry = frmDeptWasteEdit->Entry();
    entry.id = id;
    entry.deptId = ShownDeptId();
    TellRefusal(Ledger::ModifyEntry(*DM->DB, entry));
    RefreshInPlace();
}

void TfrmDeptInfo::nDeleWasteClick()
{
    if (NoDept() || !qryWaste->Active())
        return;
    const RowId id = CurrentID(qryWaste);
    if (id == kNoRow)
        return;
    // The confirmation names the entry by its date, amount, subject and remark.
    if (!Confirmed(QStringLiteral("确实要删除该财务流水帐数据吗？"),
                   CurrentRowDetails(qryWaste, {{"日期", "DATE"}, {"金额", "AMOUNT"}, {"科目", "TYPENAME"},
                                                {"说明", "MEMO1"}})))
        return;
    TellRefusal(Ledger::DeleteEntry(*DM->DB, id));
    RefreshInPlace();
}

// This sets the same "0000" placeholder that TotalLabel starts with.
void TfrmDeptInfo::ClearTotals() { SetAllTotals(QStringLiteral("0000")); }

// Through FigureLabel::setText, so each total's accessible name follows its figure.
void TfrmDeptInfo::SetAllTotals(const QString& figure)
{
    for (platform::FigureLabel* total : {lab_fixed, Lab_Waste_in, Lab_Waste_out, Lab_Waste})
        total->setText(figure);
}
