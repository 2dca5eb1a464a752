#pragma once

#include "reports/ReportChart.h"
#include "reports/uReport.h"

#include <QPointer>
#include <QSpinBox>

// "年度结转": for a chosen year, each association's balance carried from the
// years before, its income and expense of the year and the balance carried
// into the next, with a subtotal per type and the total of all. The opening
// balance is the month report's "上年结转". The chart shows the year's income
// and expense per type.
class TfrmCarryForward : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmCarryForward(QWidget* parent = nullptr);

    QSpinBox* spn_year;

protected:
    void Refresh() override;
    QStringList Subtitles() const override;
    QString FileBaseName() const override;

private:
    int m_table;
    IncomeExpenseBars m_bars;
};

extern QPointer<TfrmCarryForward> frmCarryForward;
