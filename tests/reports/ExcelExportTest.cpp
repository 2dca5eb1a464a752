// "导出到Excel...": the workbook written for a grid, a report and the operation
// log, read back by another program (Python's openpyxl) as a spreadsheet user
// would see it: types, formats, the header, the totals.
#include "ReportFixture.h"

#include "data/Ledger.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/Money.h"
#include "reports/uSubjectReport.h"
#include "shell/Main.h"
#include "shell/uAuditLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>

namespace {

// What openpyxl reads from the first sheet: each cell's type, value, number
// format and boldness, the frozen cell, the widths of the columns, and the
// totals' formulas with the values cached beside them.
const char kReader[] = R"(
import json, sys, openpyxl
path = sys.argv[1]
sheet = openpyxl.load_workbook(path).active
cached = openpyxl.load_workbook(path, data_only=True).active
def cell(c, v):
    kind = type(v).__name__
    if kind == 'datetime':
        v = v.isoformat(sep=' ')
    return {'type': kind, 'value': v, 'format': c.number_format, 'bold': bool(c.font.b)}
rows = [[cell(c, c.value) for c in row] for row in sheet.iter_rows()]
cachedRows = [[cached.cell(row=r, column=i + 1).value for i in range(sheet.max_column)] for r in range(1, sheet.max_row + 1)]
widths = [sheet.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(sheet.max_column)]
print(json.dumps({'freeze': sheet.freeze_panes, 'rows': rows, 'cached': cachedRows, 'widths': widths}, default=str))
)";

// Runs kReader in a child /usr/bin/python3 with the workbook path as its argument and parses the
// one JSON line it prints. If the script times out or exits non-zero, a failure is recorded with
// its stderr, but the function still returns what it parsed, which may be an empty object, so
// later checks fail instead of crashing.
QJsonObject ReadBack(const QString& path)
{
    QProcess python;
    // Debian's own interpreter, for which python3-openpyxl is installed.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // Allows 60 seconds, because the script loads the workbook twice: once with its formulas and
    // once with its cached values.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script prints a single JSON document, and `default=str` turns any value JSON cannot hold
    // into text. Output that does not parse gives an empty object.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Finds a column by its horizontal header display text, searching from the left, so the first of
// two equal titles wins.
int ColumnOf(const QAbstractItemModel& model, const QString& title)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == title)
            return column;
    }
    // An unknown title records a failure and falls back to column 0 (sheet column A), so the
    // caller keeps running and reports further mismatches.
    ADD_FAILURE() << "no column " << title.toStdString();
    return 0;
}

} // namespace

// Fixture over ReportTest that adds the workbook check shared by the tests below.
class ExcelExport : public ReportTest {
protected:
    // Checks the workbook against the model it was written from: a bold header
    // row frozen in view, every row's cells (dates as dates, amounts as numbers
    // with two decimals, the rest as the text shown), and a totals row summing
    // each amount column or, where the column `direction` tells income from
    // expense, the income, the expense and the balance. Returns the rows read.
    QJsonArray CheckWorkbook(const QString& path, const QAbstractItemModel& model, const QStringList& dates,
                             const QStringList& amounts, const QString& direction = QString())
    {
        // Reads the workbook once; `book` holds the frozen cell, every cell's type, value, format
        // and boldness, the cached formula results and the column widths.
        const QJsonObject book = ReadBack(path);
        // Freezing at A2 keeps row 1, the header, in view while scrolling.
        EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        const QJsonArray rows = book[QStringLiteral("rows")].toArray();
        // Sets how many trailing total rows the sheet must have. With no amount columns there are
        // none; with amounts but no direction column there is one 合计 row; with a direction column
        // there are three (收入总计, 支出总计, 合计). A 10-row model with a direction column therefore
        // expects 1 + 10 + 3 = 14 sheet rows.
        const int totalRows = amounts.isEmpty() ? 0 : direction.isEmpty() ? 1 : 3;
        EXPECT_EQ(rows.size(), model.rowCount() + 1 + totalRows);
        const QJsonArray header = rows[0].toArray();
        for (int column = 0; column < model.columnCount(); ++column) {
            EXPECT_EQ(header[column][QStringLiteral("value")].toString(),
                      model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
            EXPECT_TRUE(header[column][QStringLiteral("bold")].toBool());
        }
        // These three accumulators hold one Money per model column, indexed like the model. Only
        // amount columns ever get added to, and the income and expense sums only for rows whose
        // direction text matches exactly.
        std::vector<platform::Money> totals(size_t(model.columnCount()));
        std::vector<platform::Money> incomes(size_t(model.columnCount()));
        std::vector<platform::Money> expenses(size_t(model.columnCount()));
        for (int row = 0; row < model.rowCount(); ++row) {
            // Sheet row 0 is the header, so model row r is sheet row r + 1.
            const QJsonArray cells = rows[row + 1].toArray();
            for (int column = 0; column < model.columnCount(); ++column) {
                const QString shown = model.data(model.index(row, column), Qt::DisplayRole).toString();
                const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                const QJsonValue cell = cells[column];
                // Every failure inside this cell's checks is labelled with the row, the column
                // title and the shown text.
                SCOPED_TRACE(QStringLiteral("row %1, %2: %3").arg(row).arg(title, shown).toStdString());
                // Empty display text must become an empty cell, which openpyxl reads as None.
                if (shown.isEmpty()) {
                    EXPECT_EQ(cell[QStringLiteral("type")].toString(), QStringLiteral("NoneType"));
                } else if (dates.contains(title)) {
                    EXPECT_EQ(cell[QStringLiteral("type")].toString(), QStringLiteral("datetime"));
                    // Only the first ten characters (yyyy-MM-dd) of the shown text are compared,
                    // so a time part written by isoformat does not have to match the grid's own
                    // time format.
                    EXPECT_TRUE(cell[QStringLiteral("value")].toString().startsWith(shown.left(10)));
                    // The number format only has to start with the date pattern, which leaves room
                    // for a time part after it.
                    EXPECT_TRUE(cell[QStringLiteral("format")].toString().startsWith(QStringLiteral("yyyy-mm-dd")));
                } else if (amounts.contains(title)) {
                    // Parses the shown amount text into Money, and the totals are summed as Money;
                    // the comparison with the workbook uses doubles only at the end.
                    const platform::Money amount = *platform::Money::FromText(shown);
                    totals[size_t(column)] += amount;
                    // Reads the direction text (收入 or 支出) from the same row. Rows with any other
                    // text count only towards `totals`.
                    const QString kind = direction.isEmpty()
                        ? QString() : model.data(model.index(row, ColumnOf(model, direction))).toString();
                    if (kind == QStringLiteral("收入"))
                        incomes[size_t(column)] += amount;
                    if (kind == QStringLiteral("支出"))
                        expenses[size_t(column)] += amount;
                    EXPECT_EQ(cell[QStringLiteral("value")].toDouble(), amount.ToDouble());
                    // The format asks for thousands separators and two decimals.
                    EXPECT_EQ(cell[QStringLiteral("format")].toString(), QStringLiteral("#,##0.00"));
                } else {
                    // Every other column is compared as text. A numeric cell here yields an empty
                    // string through toString and fails.
                    EXPECT_EQ(cell[QStringLiteral("value")].toString(), shown);
                }
            }
        }
        // `cached` comes from openpyxl's data_only load, so it holds the formula results stored in
        // the file itself, as a reader that never recalculates would see them.
        const QJsonArray cached = book[QStringLiteral("cached")].toArray();
        const int last = int(rows.size()) - 1;
        if (totalRows == 1) {
            EXPECT_EQ(rows[last][0][QStringLiteral("value")].toString(), QStringLiteral("合计"));
            for (const QString& title : amounts) {
                const int column = ColumnOf(model, title);
                // Builds the column letter as 'A' plus the index, which is correct only for the
                // first 26 columns.
                const QString letter = QChar(u'A' + column);
                EXPECT_EQ(rows[last][column][QStringLiteral("value")].toString(),
                          QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(2).arg(model.rowCount() + 1));
                // The stored result of the SUM must equal the Money total collected from the
                // grid's text.
                EXPECT_EQ(cached[last][column].toDouble(), totals[size_t(column)].ToDouble()) << title.toStdString();
            }
        }
        if (totalRows == 3) {
            EXPECT_EQ(rows[last - 2][0][QStringLiteral("value")].toString(), QStringLiteral("收入总计"));
            EXPECT_EQ(rows[last - 1][0][QStringLiteral("value")].toString(), QStringLiteral("支出总计"));
            EXPECT_EQ(rows[last][0][QStringLiteral("value")].toString(), QStringLiteral("合计"));
            // This is the range of the direction column over the data rows, for example B2:B6,
            // which each SUMIF tests against 收入 or 支出.
            const QString range = QStringLiteral("%1%2:%1%3").arg(QChar(u'A' + ColumnOf(model, direction))).arg(2).arg(model.rowCount() + 1);
            for (const QString& title : amounts) {
                const int column = ColumnOf(model, title);
                const QString amountRange = QStringLiteral("%1%2:%1%3").arg(QChar(u'A' + column)).arg(2).arg(model.rowCount() + 1);
                const platform::Money income = incomes[size_t(column)];
                const platform::Money expense = expenses[size_t(column)];
                // For a direction column B and an amount column D over 5 rows, the expected
                // formula is =SUMIF(B2:B6,"收入",D2:D6).
                EXPECT_EQ(rows[last - 2][column][QStringLiteral("value")].toString(),
                          QStringLiteral("=SUMIF(%1,\"收入\",%2)").arg(range, amountRange));
                EXPECT_EQ(rows[last - 1][column][QStringLiteral("value")].toString(),
                          QStringLiteral("=SUMIF(%1,\"支出\",%2)").arg(range, amountRange));
                EXPECT_EQ(cached[last - 2][column].toDouble(), income.ToDouble());
                EXPECT_EQ(cached[last - 1][column].toDouble(), expense.ToDouble());
                // The 合计 row must hold income minus expense. Income 100 and expense 30 give 70,
                // where a plain SUM of the column would give 130.
                EXPECT_EQ(cached[last][column].toDouble(), (income - expense).ToDouble());
            }
        }
        // Each column is at least as wide as its title and its widest cell.
        const QJsonArray widths = book[QStringLiteral("widths")].toArray();
        // Only the title is checked here, at two width units per character, so the four-character
        // title 收入/支出 needs at least 8 (its "/" counts as one character).
        for (int column = 0; column < model.columnCount(); ++column)
            EXPECT_GE(widths[column].toDouble(), 2 * model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().size());
        // The sheet's rows are returned for further checks; the tests in this file do not use
        // them.
        return rows;
    }
};

TEST_F(ExcelExport, ABookGridIsAWorkbookWithDatesAmountsAndTotals)
{
    // Loads the choir's entries into the book grid. More than three rows are required so the
    // totals span several data rows.
    frmDeptInfo->ShowDept(choir);
    const QAbstractItemModel& model = *frmDeptInfo->DBG->model();
    ASSERT_GT(model.rowCount(), 3);
    const QString path = Dir() + QStringLiteral("/流水帐.xlsx");
    // Sets the answer the scripted desktop gives to the next save-file question.
    Desktop().AnswerSaveFileName(path);
    // The export is started from the book grid's context menu, pmWaste.
    Entry(frmDeptInfo->pmWaste, QStringLiteral("导出到Excel..."))->trigger();
    ASSERT_EQ(Desktop().FileDialogs().size(), 1u);
    // The dialog proposes a bare file name, and the filter admits only .xlsx.
    EXPECT_EQ(Desktop().FileDialogs()[0].defaultPath, QStringLiteral("流水帐.xlsx"));
    EXPECT_EQ(Desktop().FileDialogs()[0].filter, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // 日期 is checked as a date column and 金额 as an amount column, and 收入/支出 splits the amounts, so
    // three total rows are expected.
    CheckWorkbook(path, model, {QStringLiteral("日期")}, {QStringLiteral("金额")}, QStringLiteral("收入/支出"));
    // The workbook's balance is the window's own "合计", not income and
    // expense added up as one.
    const QJsonArray cached = ReadBack(path)[QStringLiteral("cached")].toArray();
    // The last cached row is 合计; its amount must equal the Lab_Waste label parsed as Money.
    EXPECT_EQ(cached.last()[ColumnOf(model, QStringLiteral("金额"))].toDouble(),
              platform::Money::FromText(frmDeptInfo->Lab_Waste->text())->ToDouble());

    // The main menu's entry exports the grid on the active page, to a file the
    // user names; a cancelled question writes nothing.
    frmDeptInfo->PC_date->setCurrentIndex(0);
    // With page 0 active, the main-menu entry has to pick that page's grid rather than the book
    // grid used above.
    Desktop().AnswerSaveFileName(Dir() + QStringLiteral("/assets.xlsx"));
    Entry(frmMain->NTestPaper, QStringLiteral("导出到Excel..."))->trigger();
    EXPECT_TRUE(QFile::exists(Dir() + QStringLiteral("/assets.xlsx")));
    // An empty answer is a cancelled save question.
    Desktop().AnswerSaveFileName(QString());
    Entry(frmDeptInfo->pmFixed, QStringLiteral("导出到Excel..."))->trigger();
    // After the cancelled question, no file of that name appears.
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("/固定资产.xlsx")));
}

TEST_F(ExcelExport, AReportAndTheOperationLogAreWorkbooksToo)
{
    const QString report = Dir() + QStringLiteral("/report.xlsx");
    Desktop().AnswerSaveFileName(report);
    // The callback runs once the next modal form is shown, so it presses btn_excel inside the
    // subject report before ShowModal returns.
    Desktop().OnModal([](platform::Form&) { frmSubjectReport->btn_excel->click(); });
    frmSubjectReport->ShowModal();
    ASSERT_TRUE(QFile::exists(report));
    const QJsonObject book = ReadBack(report);
    EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    // There must be at least the header, one data row and the 合计 row.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.last()[0][QStringLiteral("value")].toString(), QStringLiteral("合计"));

    // A write of the program, which the log lists.
    ASSERT_TRUE(Ledger::AddEntry(*DM->DB, EntryOf(choir, QStringLiteral("2024-03-05"), fees, QStringLiteral("12.5"))).Done());
    const QString log = Dir() + QStringLiteral("/log.xlsx");
    Desktop().AnswerSaveFileName(log);
    Desktop().OnModal([](platform::Form&) {
        // The log is queried first, so the export has rows to write.
        frmAuditLog->btn_queryClick();
        frmAuditLog->btn_excel->click();
    });
    // Opening the log from the main menu shows it modally, and that runs the callback set just
    // above.
    frmMain->NAuditLog->trigger();
    ASSERT_TRUE(QFile::exists(log));
    ASSERT_GT(frmAuditLog->DBGrid1->model()->rowCount(), 0);
    // The log has the date column 时间 and no amount columns, so no total rows are expected: just
    // the header and the data.
    CheckWorkbook(log, *frmAuditLog->DBGrid1->model(), {QStringLiteral("时间")}, {});
}

// The books' own file is refused as a target, as for every export.
TEST_F(ExcelExport, TheBooksAreNeverOverwritten)
{
    // With the books on a server there is no local database file that could be overwritten.
    if (OnServer())
        GTEST_SKIP() << "the books are on the server";
    // Takes a snapshot of the database file before the export, or an empty array if it cannot be
    // opened.
    const QByteArray before = [&] {
        QFile file(Dir() + QStringLiteral("/DB.mdb"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    frmDeptInfo->ShowDept(choir);
    Desktop().AnswerSaveFileName(Dir() + QStringLiteral("/DB.mdb"));
    Entry(frmDeptInfo->pmWaste, QStringLiteral("导出到Excel..."))->trigger();
    // Exactly one message box is shown: the refusal.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    QFile file(Dir() + QStringLiteral("/DB.mdb"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An .xlsx file is a zip archive and starts with "PK", so the database file must not have
    // turned into one.
    EXPECT_FALSE(file.readAll().startsWith("PK"));
    // A non-empty snapshot shows the file existed, so the check above was made against the real
    // books.
    EXPECT_FALSE(before.isEmpty());
}
