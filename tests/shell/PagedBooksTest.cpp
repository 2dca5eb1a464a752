#include "ProgramFixture.h"

#include "ledger/uDeptInfo.h"
#include "platform/Money.h"
#include "platform/db/CsvExport.h"
#include "platform/db/Query.h"
#include "reports/BookPrint.h"
#include "reports/Output.h"
#include "shell/Main.h"
#include "shell/uLog.h"
#include "ledger/uDeptWasteEdit.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

using platform::Money;
using platform::db::Query;

namespace {

// One cash-flow entry as the test wrote it.
struct Entry {
    qlonglong id;
    Money amount;
    QString date;
    std::optional<QString> memo;  // none: NULL
};

// The IDs of every row the query has read, in their order.
QList<qlonglong> ReadIds(const Query* query)
{
    QList<qlonglong> ids;
    const int column = query->FieldIndex(QStringLiteral("ID"));
    for (int row = 0; row < query->RecordCount(); ++row)
        ids << query->ValueAt(row, column).toLongLong();
    return ids;
}

qlonglong CurrentId(const Query* query) { return query->FieldByName(QStringLiteral("ID")).Value().toLongLong(); }

} // namespace

// One association whose cash-flow book is several pages long, with equal
// amounts, equal dates and remarks left empty (NULL), so that an order by
// any of them needs the ID to be complete.
class PagedBooksTest : public ProgramTest {
protected:
    static constexpr int kEntries = 730;

    void SetUp() override
    {
        ProgramTest::SetUp();
        CurUserRight = QStringLiteral("1");
        const int type = AddType(QStringLiteral("学术类"));
        dept = AddDept(QStringLiteral("数学社"), type);
        income = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        expense = AddSubject(QStringLiteral("活动"), QStringLiteral("支出"));
        QStringList values;
        for (int i = 0; i < kEntries; ++i) {
            // Tenths that binary numbers do not hold exactly, in 37 amounts.
            const QString amount = QStringLiteral("%1.%2").arg(i % 37).arg(i % 10);
            const QString date = QStringLiteral("2003-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            const QString memo = i % 7 == 0 ? QStringLiteral("NULL") : QStringLiteral("'r%1'").arg(i % 50, 3, 10, QLatin1Char('0'));
            values << QStringLiteral("(%1,'%2',%3,%4,%5)").arg(dept).arg(date).arg(i % 3 == 0 ? expense : income).arg(amount, memo);
        }
        Sql(QStringLiteral("INSERT INTO T_WASTE_BOOK (DEPTID,\"DATE\",TYPEID,AMOUNT,MEMO1) VALUES ") + values.join(QLatin1Char(',')));
        const QStringList ids = Texts(QStringLiteral("SELECT ID FROM T_WASTE_BOOK ORDER BY ID"));
        ASSERT_EQ(ids.size(), kEntries);
        for (int i = 0; i < kEntries; ++i) {
            const QString date = QStringLiteral("2003-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            std::optional<QString> memo;
            if (i % 7 != 0)
                memo = QStringLiteral("r%1").arg(i % 50, 3, 10, QLatin1Char('0'));
            entries.push_back({ids.at(i).toLongLong(), *Money::FromText(QStringLiteral("%1.%2").arg(i % 37).arg(i % 10)), date, memo});
        }
    }

    static Query* Waste() { return frmDeptInfo->qryWaste; }
    static platform::DataGrid* Grid() { return frmDeptInfo->DBG; }

    // Scrolls as a view does, asking for more rows until none are left.
    static void ScrollToTheEnd()
    {
        QAbstractItemModel* model = Grid()->model();
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
    }

    // The IDs in the order the engine must give them: by the key, NULLs where
    // the engine puts them, ties by ID, all reversed for a descending order.
    template <typename Key>
    QList<qlonglong> ExpectedOrder(Key key, bool descending) const
    {
        const bool nullsFirst = !OnServer();
        std::vector<Entry> sorted = entries;
        std::sort(sorted.begin(), sorted.end(), [&](const Entry& a, const Entry& b) {
            const auto ka = key(a);
            const auto kb = key(b);
            if (ka.has_value() != kb.has_value())
                return ka.has_value() != nullsFirst;
            if (ka.has_value() && *ka != *kb)
                return *ka < *kb;
            return a.id < b.id;
        });
        if (descending)
            std::reverse(sorted.begin(), sorted.end());
        QList<qlonglong> ids;
        for (const Entry& entry : sorted)
            ids << entry.id;
        return ids;
    }

    int dept = 0;
    int income = 0;
    int expense = 0;
    std::vector<Entry> entries;
};

// The first screen reads one page; scrolling reads the rest, every row once,
// in the order of the IDs; the totals and the count are the engine's, exact
// to the cent, before the rows are read.
TEST_F(PagedBooksTest, RowsAreReadAsShownEveryRowOnceInOrder)
{
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(Waste()->CanFetchMore());
        EXPECT_LT(Waste()->RecordCount(), kEntries / 2);
        EXPECT_EQ(Grid()->RowCount(), Waste()->RecordCount());
        ScrollToTheEnd();
        QList<qlonglong> expected;
        for (const Entry& entry : entries)
            expected << entry.id;
        EXPECT_EQ(ReadIds(Waste()), expected);
        EXPECT_EQ(Grid()->RowCount(), kEntries);
    };
    Money incomeTotal;
    Money expenseTotal;
    for (int i = 0; i < kEntries; ++i)
        (i % 3 == 0 ? expenseTotal : incomeTotal) += entries[size_t(i)].amount;

    frmDeptInfo->ShowDept(dept);
    check("association");
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), incomeTotal.ToText());

    frmMain->PC->setCurrentIndex(1);
    frmMain->cbo_range->setCurrentIndex(2);
    frmMain->btn_searchClick();
    // The count and sums of a result larger than a page follow the first rows.
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("计算中…"));
    frmDeptInfo->FinishFoundTotals();
    EXPECT_EQ(frmDeptInfo->lab_wasteFound->text(), QStringLiteral("检索结果（共%1条）：").arg(kEntries));
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), incomeTotal.ToText());
    EXPECT_EQ(frmDeptInfo->Lab_Waste_out->text(), expenseTotal.ToText());
    EXPECT_EQ(frmDeptInfo->Lab_Waste->text(), (incomeTotal - expenseTotal).ToText());
    EXPECT_EQ(frmDeptInfo->ShowingText(), QStringLiteral("检索结果（共%1条）").arg(kEntries));
    check("search");

    frmMain->btn_searchClick();  // the navigation's last row is the result's last
    frmDeptInfo->SetActiveBook(Book::CashFlow);
    frmMain->tb_lastClick();
    EXPECT_EQ(Waste()->RecNo(), kEntries - 1);
    EXPECT_EQ(CurrentId(Waste()), entries.back().id);
}

// A click on a column title has the engine sort the whole result, ties by
// ID, and the row that was current stays current, wherever it now stands.
TEST_F(PagedBooksTest, SortingAPagedResultAsksTheEngineAndKeepsTheCurrentRow)
{
    using Key = std::function<std::optional<QString>(const Entry&)>;
    const auto amountKey = [](const Entry& e) { return std::optional<double>(e.amount.ToDouble()); };
    const Key dateKey = [](const Entry& e) { return std::optional<QString>(e.date); };
    const Key memoKey = [](const Entry& e) { return e.memo; };
    // One association and no receipts: every row ties, and the ID orders them.
    const Key tiedKey = [](const Entry&) { return std::optional<QString>(QStringLiteral("数学社")); };
    struct Case {
        const char* field;
        Qt::SortOrder order;
    };
    frmDeptInfo->ShowDept(dept);
    QHeaderView* header = Grid()->horizontalHeader();
    const QHash<QByteArray, QString> titles = {{"AMOUNT", QStringLiteral("金额")}, {"DATE", QStringLiteral("日期")},
                                               {"MEMO1", QStringLiteral("说明")}, {"DEPTNAME", QStringLiteral("社团名称")},
                                               {"RECEIPTS", QStringLiteral("凭证")}};
    for (const Case& c : {Case{"AMOUNT", Qt::AscendingOrder}, Case{"AMOUNT", Qt::DescendingOrder},
                          Case{"DATE", Qt::AscendingOrder}, Case{"MEMO1", Qt::AscendingOrder},
                          Case{"MEMO1", Qt::DescendingOrder}, Case{"DEPTNAME", Qt::DescendingOrder},
                          Case{"RECEIPTS", Qt::AscendingOrder}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.field)).arg(int(c.order)).toStdString());
        // The current row is one on the third page of the order shown.
        while (Waste()->RecordCount() < 450 && Waste()->CanFetchMore())
            Waste()->FetchMore();
        Waste()->MoveTo(430);
        const qlonglong current = CurrentId(Waste());

        int column = -1;
        for (int i = 0; i < Grid()->model()->columnCount(); ++i) {
            if (Grid()->model()->headerData(i, Qt::Horizontal).toString() == titles.value(c.field))
                column = i;
        }
        ASSERT_GE(column, 0);
        header->setSortIndicator(column, c.order);

        EXPECT_EQ(CurrentId(Waste()), current);
        EXPECT_EQ(Grid()->currentIndex().row(), Waste()->RecNo());
        ScrollToTheEnd();
        const bool descending = c.order == Qt::DescendingOrder;
        const QByteArray field(c.field);
        const QList<qlonglong> expected = field == "AMOUNT" ? ExpectedOrder(amountKey, descending)
                                          : field == "DATE"  ? ExpectedOrder(dateKey, descending)
                                          : field == "MEMO1" ? ExpectedOrder(memoKey, descending)
                                                             : ExpectedOrder(tiedKey, descending);
        EXPECT_EQ(ReadIds(Waste()), expected);

        // Read anew after a change, the order holds and the first row is current.
        frmDeptInfo->btn_viewClick();
        EXPECT_EQ(ReadIds(Waste()), expected.mid(0, Waste()->RecordCount()));
    }
    header->setSortIndicator(-1, Qt::AscendingOrder);  // back to the result's own order
    ScrollToTheEnd();
    EXPECT_EQ(ReadIds(Waste()).first(), entries.front().id);
    EXPECT_EQ(ReadIds(Waste()).size(), kEntries);
}

// A change keeps the current row current, also deep in the book; a deleted
// row's neighbour takes its place, without the rest of the book being read.
TEST_F(PagedBooksTest, AChangeDeepInTheBookKeepsItsPlace)
{
    frmDeptInfo->ShowDept(dept);
    while (Waste()->RecordCount() < 500 && Waste()->CanFetchMore())
        Waste()->FetchMore();
    Waste()->MoveTo(470);
    const qlonglong deleted = CurrentId(Waste());
    frmDeptInfo->nDeleWasteClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE ID=%1").arg(deleted)).toInt(), 0);
    EXPECT_EQ(CurrentId(Waste()), entries[471].id);
    EXPECT_TRUE(Waste()->CanFetchMore());
}

// The count and sums of a large result are stopped, not waited for, when the
// user goes on: to an association and a new entry, or to another search. What
// the totals show afterwards belongs to what the books show, exact, and the
// stopped count never overwrites it.
TEST_F(PagedBooksTest, ANewCommandDoesNotWaitForTheTotalsOfAnEarlierSearch)
{
    QSemaphore held;
    QSemaphore released;
    std::atomic<bool> holdNext{true};
    std::atomic<bool> holding{false};
    TfrmDeptInfo::SetSummingHold([&] {
        if (!holdNext.exchange(false))
            return;
        holding = true;
        held.release();
        released.tryAcquire(1, 60000);
        holding = false;
    });
    const auto unhold = qScopeGuard([&] {
        released.release();
        TfrmDeptInfo::SetSummingHold(nullptr);
    });

    frmMain->PC->setCurrentIndex(1);
    frmMain->cbo_range->setCurrentIndex(2);
    frmMain->btn_searchClick();
    ASSERT_TRUE(held.tryAcquire(1, 60000));

    // To the association, and a new entry of 1000 there.
    frmMain->PC->setCurrentIndex(0);
    frmDeptInfo->ShowDept(dept);
    Desktop().OnModal([](platform::Form&) {
        frmDeptWasteEdit->Edt_AMOUNT->setText(QStringLiteral("1000"));
        frmDeptWasteEdit->cbo_Waste_type->setCurrentIndex(frmDeptWasteEdit->cbo_Waste_type->findText(QStringLiteral("会费")));
        emit frmDeptWasteEdit->cbo_Waste_type->activated(frmDeptWasteEdit->cbo_Waste_type->currentIndex());
        frmDeptWasteEdit->btn_OKClick();
    });
    frmDeptInfo->nNewWasteClick();
    EXPECT_TRUE(holding) << "the new entry waited for the search's totals";
    const qlonglong added = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toLongLong();
    EXPECT_EQ(CurrentId(Waste()), added);
    Money incomeTotal = *Money::FromText(QStringLiteral("1000"));
    Money expenseTotal;
    for (int i = 0; i < kEntries; ++i)
        (i % 3 == 0 ? expenseTotal : incomeTotal) += entries[size_t(i)].amount;
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), incomeTotal.ToText());
    EXPECT_EQ(frmDeptInfo->Lab_Waste_out->text(), expenseTotal.ToText());

    // Another search, of the amounts up to 30, is counted while the first
    // count is still held.
    frmMain->PC->setCurrentIndex(1);
    frmMain->cbo_range->setCurrentIndex(2);
    frmMain->cb_Money->setChecked(true);
    frmMain->Edt_low->setText(QStringLiteral("0"));
    frmMain->Edt_Hight->setText(QStringLiteral("30"));
    frmMain->btn_searchClick();
    ASSERT_TRUE(Waste()->CanFetchMore());
    frmDeptInfo->FinishFoundTotals();
    EXPECT_TRUE(holding) << "the second search waited for the first one's totals";
    int found = 0;
    Money foundIncome;
    Money foundExpense;
    const Money bound = *Money::FromText(QStringLiteral("30"));
    for (int i = 0; i < kEntries; ++i) {
        if (bound < entries[size_t(i)].amount)
            continue;
        ++found;
        (i % 3 == 0 ? foundExpense : foundIncome) += entries[size_t(i)].amount;
    }
    const auto expectSecondSearch = [&] {
        EXPECT_EQ(frmDeptInfo->lab_wasteFound->text(), QStringLiteral("检索结果（共%1条）：").arg(found));
        EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), foundIncome.ToText());
        EXPECT_EQ(frmDeptInfo->Lab_Waste_out->text(), foundExpense.ToText());
        EXPECT_EQ(frmDeptInfo->ShowingText(), QStringLiteral("检索结果（共%1条）").arg(found));
    };
    expectSecondSearch();

    // The first count, let go now, ends without showing anything.
    released.release();
    frmDeptInfo->WaitForDroppedTotals();
    QCoreApplication::processEvents();
    expectSecondSearch();
}

namespace {

// The grid's rows as the user sees them, each a list of its cells' texts.
std::vector<QStringList> ShownRows(const platform::DataGrid* grid)
{
    std::vector<QStringList> rows;
    for (int row = 0; row < grid->RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            cells << grid->CellText(row, column);
        rows.push_back(cells);
    }
    return rows;
}

// What openpyxl reads of the first sheet: every row's values, the totals'
// as cached by the writer.
QJsonArray SheetRows(const QString& path)
{
    const char reader[] = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(json.dumps([[c.value for c in row] for row in sheet.iter_rows()], default=str))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

// Export and print of a result the grid has read only in part take every row
// of it, in the grid's order, sorted or not, without filling the grid: the
// CSV is byte for byte the one of the grid read to its end, the workbook's
// rows and totals are the grid's, the print's rows are the grid's.
TEST_F(PagedBooksTest, ExportAndPrintTakeEveryRowInTheGridsOrder)
{
    struct Case {
        const char* title;  // the column sorted by; none: the result's own order
        Qt::SortOrder order;
    };
    frmMain->PC->setCurrentIndex(1);
    frmMain->cbo_range->setCurrentIndex(2);
    QHeaderView* header = Grid()->horizontalHeader();
    const auto columnOf = [](const QString& title) {
        for (int i = 0; i < Grid()->model()->columnCount(); ++i) {
            if (Grid()->ColumnTitle(i) == title)
                return i;
        }
        return -1;
    };
    for (const Case& c : {Case{nullptr, Qt::AscendingOrder}, Case{"金额", Qt::DescendingOrder},
                          Case{"说明", Qt::AscendingOrder}}) {
        SCOPED_TRACE(c.title ? c.title : "unsorted");
        // The sort stays for the next search, which shows its first page.
        header->setSortIndicator(c.title ? columnOf(QString::fromUtf8(c.title)) : -1, c.order);
        frmMain->btn_searchClick();
        ASSERT_TRUE(Waste()->CanFetchMore());

        const QString csv = Dir() + QStringLiteral("/rows.csv");
        Desktop().AnswerSaveFileName(csv);
        reports::ExportToCsv(*Grid()->model(), QStringLiteral("检索结果.csv"));
        const QString xlsx = Dir() + QStringLiteral("/rows.xlsx");
        Desktop().AnswerSaveFileName(xlsx);
        reports::ExportToExcel(*Grid()->model(), QStringLiteral("检索结果.csv"));
        const platform::PrintDocument document = FinanceWindowDocument();
        EXPECT_TRUE(Waste()->CanFetchMore()) << "the grid was filled";

        ScrollToTheEnd();
        ASSERT_EQ(Grid()->RowCount(), kEntries);
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), platform::db::CsvFromModel(*Grid()->model()));

        const std::vector<QStringList> shown = ShownRows(Grid());
        ASSERT_EQ(document.tables.size(), 2u);
        EXPECT_EQ(document.tables[1].rows, shown);

        const QJsonArray sheet = SheetRows(xlsx);
        ASSERT_EQ(sheet.size(), 1 + kEntries + 3);  // titles, rows, income, expense, balance
        const int memo = columnOf(QStringLiteral("说明"));
        const int amount = columnOf(QStringLiteral("金额"));
        Money incomeTotal;
        Money expenseTotal;
        for (int row = 0; row < kEntries; ++row) {
            const QJsonArray cells = sheet[row + 1].toArray();
            EXPECT_EQ(cells[memo].toString(), shown[size_t(row)][memo]) << "row " << row;
            EXPECT_EQ(*Money::FromText(QString::number(cells[amount].toDouble())),
                      *Money::FromText(shown[size_t(row)][amount]))
                << "row " << row;
            (shown[size_t(row)][columnOf(QStringLiteral("收入/支出"))] == QStringLiteral("收入") ? incomeTotal
                                                                                                 : expenseTotal) +=
                *Money::FromText(shown[size_t(row)][amount]);
        }
        EXPECT_EQ(sheet[1 + kEntries].toArray()[amount].toDouble(), incomeTotal.ToDouble());
        EXPECT_EQ(sheet[2 + kEntries].toArray()[amount].toDouble(), expenseTotal.ToDouble());
    }
}
