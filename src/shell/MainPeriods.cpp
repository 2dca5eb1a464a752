// The main window's "结账…" and "取消结账…": the books of all associations, or
// of one type's, closed up to a date or reopened, by a user of right "1".
#include "shell/Main.h"

#include "data/Periods.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/Desktop.h"
#include "shell/uClosePeriod.h"
#include "ui/uPublic.h"

void TfrmMain::NClosePeriodClick()
{
    TfrmClosePeriod form(TfrmClosePeriod::Purpose::Close, this);
    form.Fill();
    if (form.ShowModal() != platform::mrOk)
        return;
    const Outcome outcome = Periods::Close(*DM->DB, form.Until(), form.Scope());
    if (!outcome.Done()) {
        TellRefusal(outcome);
        return;
    }
    frmDeptInfo->ShowClosing();
    platform::Desktop::Current().MessageBox(
        QStringLiteral("%1的账目已结账至 %2。该日期及以前的账目不能再添加、修改或删除。")
            .arg(form.ScopeText(), form.Until().toString(Qt::ISODate)),
        QStringLiteral("提示"), platform::Icon::Information, platform::Buttons::Ok);
}

// Reopening names the period it opens again before anything changes.
void TfrmMain::NReopenPeriodClick()
{
    TfrmClosePeriod form(TfrmClosePeriod::Purpose::Reopen, this);
    form.Fill();
    if (form.ShowModal() != platform::mrOk)
        return;
    const QDate latest = Periods::LatestClosing(*DM->DB, form.Scope());
    if (!latest.isValid()) {
        ShowNotice(QStringLiteral("%1没有已结账的期间，无需取消结账。").arg(form.ScopeText()));
        return;
    }
    if (!Confirmed(QStringLiteral("确实要取消%1的结账吗？").arg(form.ScopeText()),
                   QStringLiteral("取消后，%1及以前已结账的账目又可以添加、修改和删除。")
                       .arg(latest.toString(Qt::ISODate)),
                   true))
        return;
    const Outcome outcome = Periods::Reopen(*DM->DB, form.Scope());
    if (!outcome.Done()) {
        TellRefusal(outcome);
        return;
    }
    frmDeptInfo->ShowClosing();
}
