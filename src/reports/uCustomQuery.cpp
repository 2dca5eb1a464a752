#include "reports/uCustomQuery.h"

#include "platform/Application.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QPointer<TfrmCustomQuery> frmCustomQuery;

using platform::Application;

TfrmCustomQuery::TfrmCustomQuery(QWidget* parent)
    : Form(parent), filter(new TBookFilterPanel(TBookFilterPanel::Kind::Dialog, this)), cbo_range(filter->cbo_range),
      cbo_dept(filter->cbo_dept), cbo_subject(filter->cbo_subject), Edt_memo(filter->Edt_memo),
      cb_Money(filter->cb_Money), Edt_low(filter->Edt_low), Edt_Hight(filter->Edt_Hight), cb_date(filter->cb_date),
      DTP_begin(filter->DTP_begin), DTP_End(filter->DTP_End),
      btn_search(new QPushButton(QStringLiteral("查  询"), this)),
      btn_cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    setWindowTitle(QStringLiteral("自定条件查询"));
    const QDateTime now = platform::Clock::Now();
    DTP_begin->setDateTime(QDateTime(QDate(now.date().year(), now.date().month(), 1), now.time()));
    DTP_End->setDateTime(now);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_search);
    buttons->addWidget(btn_cancel);
    btn_search->setAutoDefault(false);
    btn_cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    Application::On(btn_search, &QPushButton::clicked, this, [this] { btn_searchClick(); });
    Application::On(btn_cancel, &QPushButton::clicked, this,
                    [this] { SetModalResult(platform::mrCancel); });
}

void TfrmCustomQuery::FormShow() { filter->Fill(); }

QStringList TfrmCustomQuery::ConditionLines() const { return filter->ConditionLines(); }

QString TfrmCustomQuery::FixedStatement() const { return filter->Statement(Book::FixedAssets); }

QString TfrmCustomQuery::WasteStatement() const { return filter->Statement(Book::CashFlow); }

// Checks the fields first, so that a refused input leaves the grids as they
// were; the caller shows the results.
void TfrmCustomQuery::btn_searchClick()
{
    if (filter->Check())
        SetModalResult(platform::mrOk);
}
