#pragma once

#include "reports/DeptPicker.h"
#include "reports/ReportChart.h"
#include "reports/uReport.h"

#include <QPointer>

// "分类统计": income and expense of a period per subject, for one association,
// one type's or all, each with its share of its kind's total. The chart shows the largest
// subjects; the rest, "其他", are summed in a line under it.
class TfrmSubjectReport : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmSubjectReport(QWidget* parent = nullptr);

    static constexpr int kChartSubjects = 10;

    platform::DatePicker* DTP_begin;
    platform::DatePicker* DTP_End;
    TDeptPicker* cbo_dept;

protected:
    void FormShow() override;
    void Refresh() override;
    QStringList Subtitles() const override;
    QString FileBaseName() const override;

private:
    int m_table;
    IncomeExpenseBars m_bars;
};

extern QPointer<TfrmSubjectReport> frmSubjectReport;
