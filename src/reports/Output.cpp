/*
 * Wraps the desktop's file and printer dialogs around the platform exporters and printers. Each
 * export asks for a path through Desktop::SaveFileName, and an empty path means the user
 * cancelled, so the function returns. CsvAction and ExcelAction create actions whose handlers
 * export the view's model as it is when the action is triggered. The two AddCsvExport overloads
 * attach these actions either to a given menu or to the view itself.
 */
#include "reports/Output.h"

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/DataGrid.h"
#include "platform/Desktop.h"
#include "platform/TablePrinter.h"
#include "platform/db/CsvExport.h"
#include "platform/db/XlsxExport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QPrinter>

namespace reports {

namespace {
QAction* CsvAction(QObject* parent, QAbstractItemView* view, const QString& proposedName)
{
    auto* action = new QAction(platform::WithAccessKey(QString::fromUtf8(kExportCsvCaption), 'E'), parent);
    platform::Application::On(action, &QAction::triggered, view, [view, proposedName] {
        // The model is read when the action fires, not when the action is made.
        ExportToCsv(*view->model(), proposedName);
    });
    return action;
}

QAction* ExcelAction(QObject* parent, QAbstractItemView* view, const QString& proposedName)
{
    auto* action = new QAction(platform::WithAccessKey(QString::fromUtf8(kExportExcelCaption), 'X'), parent);
    platform::Application::On(action, &QAction::triggered, view, [view, proposedName] {
        ExportToExcel(*view->model(), proposedName);
    });
    return action;
}

// The name with the suffix of an Excel workbook in place of its own.
QString ExcelName(const QString& proposedName)
{
    // A dot at position 0 is not treated as a suffix. For example, "流水帐.csv" becomes "流水帐.xlsx",
    // and "报表" becomes "报表.xlsx".
    const qsizetype dot = proposedName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? proposedName.left(dot) : proposedName) + QStringLiteral(".xlsx");
}
} // namespace

void ExportToCsv(const QAbstractItemModel& model, const QString& proposedName)
{
    const QString path = platform::Desktop::Current().SaveFileName(
        QStringLiteral("导出到CSV"), proposedName, QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // RowsInPieces also reads the rows the grid has not fetched, a page at a time.
    platform::db::ExportCsv(platform::DataGrid::RowsInPieces(model), path);
}

void ExportToExcel(const QAbstractItemModel& model, const QString& proposedName)
{
    const QString path = platform::Desktop::Current().SaveFileName(
        QStringLiteral("导出到Excel"), ExcelName(proposedName), QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    platform::db::ExportXlsx(platform::DataGrid::RowsInPieces(model), path);
}

void PrintOnPrinter(const platform::PrintDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    // When the printer dialog is cancelled, nothing is printed.
    if (platform::Desktop::Current().ChoosePrinter(printer))
        platform::Print(document, printer);
}

void SaveAsPdf(const platform::PrintDocument& document, const QString& proposedName)
{
    const QString path = platform::Desktop::Current().SaveFileName(
        QStringLiteral("导出为PDF"), proposedName, QStringLiteral("PDF 文件 (*.pdf)"));
    if (!path.isEmpty())
        platform::SavePdf(document, path);
}

void AddCsvExport(QMenu* menu, QAbstractItemView* view, const QString& proposedName)
{
    menu->addSeparator();
    // The actions are parented to the menu and go away with it.
    menu->addAction(CsvAction(menu, view, proposedName));
    menu->addAction(ExcelAction(menu, view, proposedName));
}

void AddCsvExport(QAbstractItemView* view, const QString& proposedName)
{
    // ActionsContextMenu makes the view's own actions its context menu, replacing any other
    // context-menu policy it had.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(CsvAction(view, view, proposedName));
    view->addAction(ExcelAction(view, view, proposedName));
}

} // namespace reports
