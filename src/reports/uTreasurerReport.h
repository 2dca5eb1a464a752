#pragma once

#include "reports/ReportChart.h"
#include "reports/uReport.h"

#include <QPointer>

// "社团报账情况": for the office, per association, what its treasurers entered
// in a period: the number of entries, their income and expense, and the day
// of the last one. The chart shows the associations with the most entered.
class TfrmTreasurerReport : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmTreasurerReport(QWidget* parent = nullptr);

    static constexpr int kChartDepts = 10;

    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;

protected:
    void Refresh() override;
    QStringList Subtitles() const override;
    QString FileBaseName() const override;

private:
    int m_table;
    IncomeExpenseBars m_bars;
};

extern QPointer<TfrmTreasurerReport> frmTreasurerReport;
