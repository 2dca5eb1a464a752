/*
 * Builds the dialog for closing or reopening the books. The constructor lays out the scope and
 * date fields and ties each button to the modal result. Fill loads the association types and a
 * default date, and Scope, ScopeText and Until read the choice back.
 */
#include "shell/uClosePeriod.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "ui/uPublic.h"

#include <QFormLayout>

TfrmClosePeriod::TfrmClosePeriod(Purpose purpose, QWidget* parent)
    : Form(parent), cb_scope(new platform::IdComboBox(this)), dtp_until(new platform::DatePicker(this)),
      btn_ok(new QPushButton(QStringLiteral("确  定"), this)),
      btn_cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    // Reopening needs no date, so the date field and its caption are hidden rather than left out.
    // Until still reads the hidden picker.
    const bool closing = purpose == Purpose::Close;
    setWindowTitle(closing ? QStringLiteral("结账") : QStringLiteral("取消结账"));
    auto* fields = new QFormLayout;
    fields->addRow(platform::CaptionFor(cb_scope, QStringLiteral("社团范围："), this), cb_scope);
    fields->addRow(platform::CaptionFor(dtp_until, QStringLiteral("结账至："), this), dtp_until);
    fields->labelForField(dtp_until)->setVisible(closing);
    dtp_until->setVisible(closing);
    LayOut(fields, {btn_ok, btn_cancel});
    platform::SetTabOrder({cb_scope, dtp_until, btn_ok, btn_cancel});

    platform::Application::On(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(platform::mrOk); });
    platform::Application::On(btn_cancel, &QPushButton::clicked, this, [this] { SetModalResult(platform::mrCancel); });
}

void TfrmClosePeriod::Fill()
{
    // Only rows with UPID=0 are listed. "全部社团" is then put in front carrying kNoRow, so Scope
    // returns kNoRow for it, and it is selected.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID=0"), *cb_scope);
    cb_scope->insertItem(0, QStringLiteral("全部社团"), kNoRow);
    cb_scope->setCurrentIndex(0);
    const QDate today = platform::Clock::Now().date();
    // The first day of the current month less one day: in a March of a leap year this gives 29
    // February.
    dtp_until->setDate(QDate(today.year(), today.month(), 1).addDays(-1));
}

RowId TfrmClosePeriod::Scope() const { return cb_scope->SelectedId(); }

QString TfrmClosePeriod::ScopeText() const
{
    // Decides by the ID rather than the text, so a type whose name reads like the "all" entry is
    // still quoted as a type.
    return Scope() == kNoRow ? QStringLiteral("全部社团")
                             : QStringLiteral("社团类型“%1”").arg(cb_scope->currentText());
}
