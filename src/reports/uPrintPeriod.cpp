/*
 * A dialog that asks for the period of books to print. The constructor lays out two date pickers
 * and the OK and Cancel buttons and offers the current year. OK checks the order of the dates
 * before closing with the OK result. Cancel closes with the cancel result.
 */
#include "reports/uPrintPeriod.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"

#include <QFormLayout>

QPointer<TfrmPrintPeriod> frmPrintPeriod;

TfrmPrintPeriod::TfrmPrintPeriod(QWidget* parent)
    : Form(parent), DTP_begin(new platform::DatePicker(this)), DTP_End(new platform::DatePicker(this)),
      btn_ok(new QPushButton(QStringLiteral("确  定"), this)),
      btn_cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    setWindowTitle(QStringLiteral("打印期间"));
    auto* fields = new QFormLayout;
    fields->addRow(platform::CaptionFor(DTP_begin, QStringLiteral("从："), this), DTP_begin);
    fields->addRow(platform::CaptionFor(DTP_End, QStringLiteral("到："), this), DTP_End);
    LayOut(fields, {btn_ok, btn_cancel});
    platform::SetTabOrder({DTP_begin, DTP_End, btn_ok, btn_cancel});
    // The dialog opens with the whole current year already chosen.
    SetCurrentYear();

    platform::Application::On(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
    platform::Application::On(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
}

void TfrmPrintPeriod::SetCurrentYear()
{
    const int year = platform::Clock::Now().date().year();
    DTP_begin->setDate(QDate(year, 1, 1));
    DTP_End->setDate(QDate(year, 12, 31));
}

// A period that ends before it begins would print nothing: refused.
void TfrmPrintPeriod::btn_okClick()
{
    // Equal dates pass this check, so a single day is an accepted period.
    if (DTP_End->date() < DTP_begin->date()) {
        platform::Desktop::Current().MessageBox(QStringLiteral("结束日期早于开始日期，请重新选择打印期间。"),
                                                QStringLiteral("提示"), platform::Icon::Warning,
                                                platform::Buttons::Ok);
        // Focus goes to the end date, the field the message asks the user to change.
        DTP_End->setFocus();
        return;
    }
    // The dialog stays open unless the dates pass the check.
    SetModalResult(platform::mrOk);
}

void TfrmPrintPeriod::btn_cancelClick() { SetModalResult(platform::mrCancel); }
