#include "ProgramFixture.h"

#include "ledger/uDeptInfo.h"
#include "platform/Money.h"
#include "platform/db/Query.h"
#include "reports/BookPrint.h"
#include "reports/Output.h"
#include "shell/Main.h"
#include "shell/uLog.h"

#include <QFile>
#include <QHash>
#include <QHeaderView>

#include <algorithm>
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

// Export and print take every row of a paged result, also those not yet read.
TEST_F(PagedBooksTest, ExportAndPrintTakeEveryRow)
{
    frmMain->PC->setCurrentIndex(1);
    frmMain->cbo_range->setCurrentIndex(2);
    frmMain->btn_searchClick();
    ASSERT_TRUE(Waste()->CanFetchMore());
    const QString path = Dir() + QStringLiteral("/rows.csv");
    Desktop().AnswerSaveFileName(path);
    reports::ExportToCsv(*Grid()->model(), QStringLiteral("检索结果.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), 1 + kEntries + 1);  // the titles, the rows, and after the last CRLF nothing

    frmMain->btn_searchClick();
    ASSERT_TRUE(Waste()->CanFetchMore());
    const platform::PrintDocument document = FinanceWindowDocument();
    ASSERT_EQ(document.tables.size(), 2u);
    EXPECT_EQ(document.tables[1].rows.size(), size_t(kEntries));
}
