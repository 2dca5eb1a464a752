#include "shell/uAuditLog.h"

#include "data/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "reports/Output.h"
#include "reports/uReport.h"
#include "data/dbmodule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

TfrmAuditLog* frmAuditLog = nullptr;

namespace {

const QString kCsvName = QStringLiteral("操作日志.csv");

// The tables the program writes, with what they hold.
const struct {
    const char* table;
    const char* caption;
} kTables[] = {
    {"T_DEPT", "社团及类型"},        {"T_FIXED_ASSETS", "固定资产"}, {"T_WASTE_BOOK", "流水帐"},
    {"T_WASTE_BOOK_TYPE", "科目"}, {"T_user", "用户"},
};

} // namespace

TfrmAuditLog::TfrmAuditLog(QWidget* parent)
    : Form(parent), cb_date(new QCheckBox(QStringLiteral("日期范围"), this)),
      DTP_begin(new platform::DatePicker(this)), DTP_End(new platform::DatePicker(this)),
      cbo_user(new QComboBox(this)), cbo_dept(new platform::IdComboBox(this)), cbo_table(new QComboBox(this)),
      btn_query(new QPushButton(QStringLiteral("查  询"), this)),
      btn_csv(new QPushButton(QString::fromUtf8(reports::kExportCsvCaption), this)),
      btn_close(new QPushButton(QStringLiteral("离开"), this)), DBGrid1(new platform::db::DataGrid(this)),
      qryAudit(new platform::db::Query(DM->DB, this))
{
    setWindowTitle(QStringLiteral("操作日志"));
    DBGrid1->SetQuery(qryAudit);
    DBGrid1->AddColumn(QStringLiteral("AUDIT_TIME"), QStringLiteral("时间"));
    DBGrid1->AddColumn(QStringLiteral("USER_NAME"), QStringLiteral("用户"));
    DBGrid1->AddColumn(QStringLiteral("ACTION"), QStringLiteral("操作"));
    DBGrid1->AddColumn(QStringLiteral("TABLE_NAME"), QStringLiteral("数据表"));
    DBGrid1->AddColumn(QStringLiteral("ROW_ID"), QStringLiteral("记录号"));
    DBGrid1->AddColumn(QStringLiteral("DEPTNAME"), QStringLiteral("社团"));
    DBGrid1->AddColumn(QStringLiteral("BEFORE_VALUES"), QStringLiteral("修改前"));
    DBGrid1->AddColumn(QStringLiteral("AFTER_VALUES"), QStringLiteral("修改后"));
    const int widths[] = {145, 70, 80, 120, 55, 80, 320};
    for (int column = 0; column < int(std::size(widths)); ++column)
        DBGrid1->setColumnWidth(column, widths[column]);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    reports::AddCsvExport(DBGrid1, kCsvName);

    cbo_table->addItem(QStringLiteral("全部"), QString());
    for (const auto& table : kTables)
        cbo_table->addItem(QString::fromUtf8(table.caption) + QStringLiteral(" (") + QString::fromLatin1(table.table)
                               + QLatin1Char(')'),
                           QString::fromLatin1(table.table));
    for (QPushButton* button : {btn_query, btn_csv, btn_close})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btn_query, btn_csv, btn_close})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(CreateCriteria());
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(1200, 600);
    platform::SetTabOrder({cb_date, DTP_begin, DTP_End, cbo_user, cbo_dept, cbo_table, btn_query, DBGrid1, btn_csv,
                           btn_close});

    platform::Application::On(btn_query, &QPushButton::clicked, this, [this] { btn_queryClick(); });
    platform::Application::On(btn_csv, &QPushButton::clicked, this, [this] { btn_csvClick(); });
    platform::Application::On(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
}

QLayout* TfrmAuditLog::CreateCriteria()
{
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(cb_date);
    criteria->addWidget(platform::CaptionFor(DTP_begin, QStringLiteral("从："), this));
    criteria->addWidget(DTP_begin);
    criteria->addWidget(platform::CaptionFor(DTP_End, QStringLiteral("到："), this));
    criteria->addWidget(DTP_End);
    criteria->addSpacing(12);
    criteria->addWidget(platform::CaptionFor(cbo_user, QStringLiteral("用户"), this));
    criteria->addWidget(cbo_user);
    criteria->addWidget(platform::CaptionFor(cbo_dept, QStringLiteral("社团"), this));
    criteria->addWidget(cbo_dept);
    criteria->addWidget(platform::CaptionFor(cbo_table, QStringLiteral("数据表"), this));
    criteria->addWidget(cbo_table);
    criteria->addStretch();
    cbo_user->setMinimumWidth(100);
    cbo_dept->setMinimumWidth(130);
    return criteria;
}

// Every showing offers the last month as the date range and lists afresh.
void TfrmAuditLog::FormShow()
{
    DTP_begin->setDateTime(platform::Clock::Now().addMonths(-1));
    DTP_End->setDateTime(platform::Clock::Now());
    FillUsers();
    FillDeptListWithAll(cbo_dept);
    btn_queryClick();
}

// Everyone who ever wrote, the tool's operating-system accounts and deleted
// users included.
void TfrmAuditLog::FillUsers()
{
    const QString chosen = cbo_user->currentIndex() > 0 ? cbo_user->currentText() : QString();
    cbo_user->clear();
    cbo_user->addItem(QStringLiteral("全部用户"));
    OpenQuery(DM->temQry, QStringLiteral("SELECT DISTINCT USER_NAME FROM T_AUDIT ORDER BY USER_NAME"));
    for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next())
        cbo_user->addItem(DM->temQry->Fields(0).AsString());
    cbo_user->setCurrentIndex(qMax(0, cbo_user->findText(chosen)));
}

Audit::Filter TfrmAuditLog::Criteria() const
{
    Audit::Filter filter;
    if (cb_date->isChecked()) {
        filter.from = DTP_begin->date();
        filter.to = DTP_End->date();
    }
    if (cbo_user->currentIndex() > 0)
        filter.userName = cbo_user->currentText();
    filter.deptId = cbo_dept->currentIndex() >= 0 ? cbo_dept->SelectedId() : 0;
    filter.table = cbo_table->currentData().toString();
    return filter;
}

void TfrmAuditLog::btn_queryClick() { OpenQuery(qryAudit, Audit::ListStatement(Criteria())); }

void TfrmAuditLog::btn_csvClick() { reports::ExportToCsv(*DBGrid1->model(), kCsvName); }

void TfrmAuditLog::btn_closeClick() { SetModalResult(platform::mrCancel); }
