#include "platform/db/XlsxExport.h"

#include "platform/Errors.h"
#include "platform/Money.h"
#include "platform/db/OutputFile.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::db {

namespace {

enum class Kind { Text, Date, Amount };

const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

QString Cell(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString().trimmed();
}

// A date as the grids show it, with the time of day where there is one.
QDateTime DateOf(const QString& text)
{
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = date.match(text);
    if (!match.hasMatch())
        return QDateTime();
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
}

bool NamesMoney(const QString& title)
{
    static const char* const words[] = {"金额", "价值", "价格", "原值", "收入", "支出", "合计", "余额", "结余", "总额", "小计"};
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return title.contains(QString::fromUtf8(word)); });
}

// What a column holds, judged by every cell of it: dates, amounts, or text.
Kind KindOf(const QAbstractItemModel& model, int column)
{
    bool allDates = true;
    bool allNumbers = true;
    bool decimals = false;
    bool any = false;
    for (int row = 0; row < model.rowCount() && (allDates || allNumbers); ++row) {
        const QString text = Cell(model, row, column);
        if (text.isEmpty())
            continue;
        any = true;
        allDates = allDates && DateOf(text).isValid();
        allNumbers = allNumbers && Money::FromText(text).has_value();
        decimals = decimals || text.contains(QLatin1Char('.'));
    }
    if (!any)
        return Kind::Text;
    if (allDates)
        return Kind::Date;
    const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return allNumbers && (decimals || NamesMoney(title)) ? Kind::Amount : Kind::Text;
}

// The width of a text in a spreadsheet's character widths: a Chinese character
// takes two.
int WidthOf(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// The column's letter(s) of a cell reference: 0 is "A", 26 "AA".
QString ColumnName(int column)
{
    QString name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

class Workbook {
public:
    // Each row goes to a temporary file as soon as the next one begins, so that
    // a workbook of many rows takes little memory.
    explicit Workbook(const QString& path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            throw Error(QStringLiteral("无法创建Excel文件。"));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_amount = workbook_add_format(m_book);
        format_set_num_format(m_amount, "#,##0.00");
        m_boldAmount = workbook_add_format(m_book);
        format_set_num_format(m_boldAmount, "#,##0.00");
        format_set_bold(m_boldAmount);
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
        m_dateTime = workbook_add_format(m_book);
        format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void Text(int row, int column, const QString& text, bool bold = false)
    {
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                               bold ? m_bold : nullptr);
    }
    void Amount(int row, int column, double value)
    {
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_amount);
    }
    void Date(int row, int column, const QDateTime& value)
    {
        lxw_datetime when{value.date().year(), value.date().month(), value.date().day(),
                          value.time().hour(), value.time().minute(), double(value.time().second())};
        worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &when,
                                 value.time() == QTime(0, 0) ? m_date : m_dateTime);
    }
    // A formula of the totals rows, bold, with its exact value cached.
    void Total(int row, int column, const QString& formula, const Money& total)
    {
        worksheet_write_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(column), formula.toUtf8().constData(),
                                    m_boldAmount, total.ToDouble());
    }
    void Width(int column, int width)
    {
        worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    }
    void FreezeHeader() { worksheet_freeze_panes(m_sheet, 1, 0); }

    void Close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            throw Error(QStringLiteral("无法写入Excel文件：%1").arg(QString::fromUtf8(lxw_strerror(error))));
    }

private:
    lxw_workbook* m_book;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_amount = nullptr;
    lxw_format* m_boldAmount = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
};

// The column that tells income from expense, "收入/支出" (the cash-flow grids
// and reports); -1 when there is none.
int DirectionColumn(const QAbstractItemModel& model)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == QStringLiteral("收入/支出"))
            return column;
    }
    return -1;
}

// What the rows of each amount column add up to: all of them, and where a
// direction column says so, the income and the expense.
struct ColumnSums {
    Money total;
    Money income;
    Money expense;
};

// One totals row, "合计", summing each amount column.
void WriteSums(Workbook& book, const std::vector<Kind>& kinds, int rows, const std::vector<ColumnSums>& sums)
{
    const int totalRow = rows + 1;
    for (int column = 0; column < int(kinds.size()); ++column) {
        if (kinds[size_t(column)] == Kind::Amount)
            book.Total(totalRow, column, QStringLiteral("=SUM(%1%2:%1%3)").arg(ColumnName(column)).arg(2).arg(rows + 1),
                       sums[size_t(column)].total);
    }
    if (kinds[0] != Kind::Amount)
        book.Text(totalRow, 0, QStringLiteral("合计"), true);
}

// Amounts that are income or expense by another column are not added up as
// one: three rows give the income, the expense and the balance, as the
// window's own totals do (a row of neither counts in none).
void WriteIncomeAndExpenseTotals(Workbook& book, const std::vector<Kind>& kinds, int rows, int direction,
                                 const std::vector<ColumnSums>& sums)
{
    const QString range = QStringLiteral("%1%2:%1%3").arg(ColumnName(direction)).arg(2).arg(rows + 1);
    const int incomeRow = rows + 1;
    const int expenseRow = rows + 2;
    const int balanceRow = rows + 3;
    const int label = kinds[0] == Kind::Amount ? direction : 0;
    // Row after row, as the rows of a workbook written in constant memory must come.
    book.Text(incomeRow, label, QStringLiteral("收入总计"), true);
    for (int column = 0; column < int(kinds.size()); ++column) {
        if (kinds[size_t(column)] == Kind::Amount)
            book.Total(incomeRow, column,
                       QStringLiteral("=SUMIF(%1,\"%2\",%3%4:%3%5)").arg(range, kIncome, ColumnName(column)).arg(2).arg(rows + 1),
                       sums[size_t(column)].income);
    }
    book.Text(expenseRow, label, QStringLiteral("支出总计"), true);
    for (int column = 0; column < int(kinds.size()); ++column) {
        if (kinds[size_t(column)] == Kind::Amount)
            book.Total(expenseRow, column,
                       QStringLiteral("=SUMIF(%1,\"%2\",%3%4:%3%5)").arg(range, kExpense, ColumnName(column)).arg(2).arg(rows + 1),
                       sums[size_t(column)].expense);
    }
    book.Text(balanceRow, label, QStringLiteral("合计"), true);
    for (int column = 0; column < int(kinds.size()); ++column) {
        if (kinds[size_t(column)] == Kind::Amount)
            book.Total(balanceRow, column,
                       QStringLiteral("=%1%2-%1%3").arg(ColumnName(column)).arg(incomeRow + 1).arg(expenseRow + 1),
                       sums[size_t(column)].income - sums[size_t(column)].expense);
    }
}

// The rows a sheet holds below its header with the three totals rows under them.
constexpr int kMostRows = LXW_ROW_MAX - 1 - 3;

// The sheet as the pieces come: the columns' kinds are judged by the first
// piece; a later cell that is not of its column's kind is written as the text
// shown.
class SheetWriter {
public:
    explicit SheetWriter(const QString& path) : m_book(path) {}

    void Take(const QAbstractItemModel& piece)
    {
        if (m_kinds.empty())
            Begin(piece);
        const int columns = int(m_kinds.size());
        for (int row = 0; row < piece.rowCount(); ++row, ++m_rows) {
            if (m_rows >= kMostRows)
                throw Error(QStringLiteral("要导出的行超过了Excel工作表所能容纳的%1行，文件没有写出。"
                                           "请缩小检索范围后再导出，或导出到CSV。")
                                .arg(kMostRows));
            const QString direction = m_direction >= 0 ? Cell(piece, row, m_direction) : QString();
            for (int column = 0; column < columns; ++column)
                Write(m_rows + 1, column, Cell(piece, row, column), direction);
        }
    }

    void Finish()
    {
        const bool anyAmount = std::find(m_kinds.begin(), m_kinds.end(), Kind::Amount) != m_kinds.end();
        if (anyAmount) {
            if (m_direction >= 0)
                WriteIncomeAndExpenseTotals(m_book, m_kinds, m_rows, m_direction, m_sums);
            else
                WriteSums(m_book, m_kinds, m_rows, m_sums);
        }
        for (int column = 0; column < int(m_kinds.size()); ++column) {
            // Amounts gain their group separators and two decimals.
            const int extra = m_kinds[size_t(column)] == Kind::Amount ? 6 : 2;
            m_book.Width(column, std::clamp(m_widths[size_t(column)] + extra, 6, 60));
        }
        m_book.Close();
    }

private:
    void Begin(const QAbstractItemModel& piece)
    {
        for (int column = 0; column < piece.columnCount(); ++column) {
            const QString title = piece.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            m_book.Text(0, column, title, true);
            m_kinds.push_back(KindOf(piece, column));
            m_widths.push_back(WidthOf(title));
        }
        m_sums.resize(m_kinds.size());
        m_direction = DirectionColumn(piece);
        m_book.FreezeHeader();
    }

    void Write(int row, int column, const QString& text, const QString& direction)
    {
        if (text.isEmpty())
            return;
        const Kind kind = m_kinds[size_t(column)];
        const QDateTime date = kind == Kind::Date ? DateOf(text) : QDateTime();
        const std::optional<Money> amount = kind == Kind::Amount ? Money::FromText(text) : std::nullopt;
        if (date.isValid()) {
            m_book.Date(row, column, date);
        } else if (amount) {
            ColumnSums& sum = m_sums[size_t(column)];
            sum.total += *amount;
            if (direction == kIncome)
                sum.income += *amount;
            else if (direction == kExpense)
                sum.expense += *amount;
            m_book.Amount(row, column, amount->ToDouble());
        } else {
            m_book.Text(row, column, text);
        }
        m_widths[size_t(column)] = std::max(m_widths[size_t(column)], WidthOf(text));
    }

    Workbook m_book;
    std::vector<Kind> m_kinds;
    std::vector<int> m_widths;
    std::vector<ColumnSums> m_sums;
    int m_direction = -1;
    int m_rows = 0;
};

// The workbook is made in a folder of its own and copied into the output file
// a block at a time.
void WriteWorkbook(const TablePieces& table, const QString& filePath)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Error(QStringLiteral("没有可用的临时文件夹，无法生成Excel文件。"));
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    SheetWriter sheet(path);
    table([&sheet](const QAbstractItemModel& piece) { sheet.Take(piece); });
    sheet.Finish();
    QFile made(path);
    if (!made.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取生成的Excel文件：%1").arg(made.errorString()));
    WriteOutputFile(filePath, [&made](QIODevice& file) {
        while (!made.atEnd())
            file.write(made.read(1 << 20));
    });
}

} // namespace

void ExportXlsx(const QAbstractItemModel& model, const QString& filePath)
{
    WriteWorkbook(WholeModel(model), filePath);
}

void ExportXlsx(const TablePieces& table, const QString& filePath) { WriteWorkbook(table, filePath); }

} // namespace platform::db
