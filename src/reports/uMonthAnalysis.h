#pragma once

#include "reports/ReportChart.h"
#include "reports/uReport.h"

#include <QLabel>
#include <QPointer>
#include <QSpinBox>

// "本月财务分析": a month at a glance, the current one when the window opens:
// income, expense and balance against the month before, each association's
// figures, and the largest entries. The chart shows the associations with the
// most income and expense; the rest, "其他", are summed in a line under it.
class TfrmMonthAnalysis : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmMonthAnalysis(QWidget* parent = nullptr);

    static constexpr int kLargestCount = 10;
    static constexpr int kChartDepts = 10;

    // The month shown: its year and month.
    QSpinBox* spn_year;
    QSpinBox* spn_month;
    QLabel* lab_period;

protected:
    void FormShow() override;
    void Refresh() override;
    QStringList Subtitles() const override;
    QString FileBaseName() const override;

private:
    int m_comparison;
    int m_depts;
    int m_largest;
    QDate m_month;
    IncomeExpenseBars m_bars;
};

extern QPointer<TfrmMonthAnalysis> frmMonthAnalysis;
