#pragma once

#include "reports/DeptPicker.h"
#include "reports/ReportChart.h"
#include "reports/ReportData.h"
#include "reports/uReport.h"

#include <QPointer>
#include <QSpinBox>

class QLineSeries;

// "月报表": one year of one association, of one type's or of all, month by month: income,
// expense, the month's balance and the running balance carried from the
// years before. The chart draws the running balance on its own axis at the
// right, so a large balance does not flatten the monthly bars; zero is at the
// same height on both axes.
class TfrmMonthReport : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmMonthReport(QWidget* parent = nullptr);

    QSpinBox* spn_year;
    TDeptPicker* cbo_dept;

protected:
    void FormShow() override;
    void Refresh() override;
    QStringList Subtitles() const override;
    QString FileBaseName() const override;

private:
    void ShowChart(const std::array<reports::Totals, 12>& months, const platform::Money& opening);

    int m_table;
    IncomeExpenseBars m_bars;
    QLineSeries* m_running;
    MoneyAxis* m_runningAxis;
};

extern QPointer<TfrmMonthReport> frmMonthReport;
