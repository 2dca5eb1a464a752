/*
 * Tests the table printer. SavePdf writes a document to a PDF file and returns its page count, and
 * TableFromModel copies an item model into a PrintTable. RowPlaces lays out every table's rows on
 * the pages of a given QPdfWriter, and Print draws the document and returns the pages used.
 * Counting pages in the written file checks the counts that come back.
 */
#include "platform/Errors.h"
#include "platform/TablePrinter.h"

#include <QBuffer>
#include <set>
#include <QPageLayout>
#include <QPdfWriter>
#include <QStandardItemModel>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts page objects by matching /Type /Page not followed by a letter, so the /Pages tree node is
// not counted. It gives -1 when the file can't be read, and Latin-1 keeps each byte as one
// character.
int PdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

// Builds one table with a row per count, a right-aligned amount column at index 1, and a totals
// row.
platform::PrintDocument Document(int rows)
{
    platform::PrintDocument document;
    document.title = QStringLiteral("月报表");
    document.subtitles = {QStringLiteral("社团：全部社团")};
    platform::PrintTable table;
    table.titles = QStringList{QStringLiteral("月份"), QStringLiteral("金额")};
    table.rightAligned = {1};
    for (int row = 0; row < rows; ++row)
        table.rows.push_back({QStringLiteral("第%1行").arg(row + 1), QString::number(row)});
    table.totals = QStringList{QStringLiteral("合计"), QStringLiteral("0")};
    document.tables.push_back(table);
    return document;
}

} // namespace

TEST(TablePrinter, PagesGrowWithTheRowsAndEachIsInThePdf)
{
    QTemporaryDir dir;
    int previous = 0;
    // Even 0 rows give one page, which holds the title, the column titles and the totals.
    for (const int rows : {0, 10, 100, 400}) {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(rows));
        const int pages = platform::SavePdf(Document(rows), path);
        EXPECT_EQ(PdfPages(path), pages) << rows;
        EXPECT_GE(pages, previous) << rows;
        previous = pages;
        if (rows <= 10) {
            EXPECT_EQ(pages, 1) << rows;
        }
    }
    // About 20 points a row on A4: 400 rows need more than 8 pages, fewer than 20.
    EXPECT_GT(previous, 8);
    EXPECT_LT(previous, 20);
}

TEST(TablePrinter, TableFromModelTakesTitlesTextsAndRightAlignment)
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("金额")});
    model.setData(model.index(0, 0), QStringLiteral("甲"));
    model.setData(model.index(0, 1), QStringLiteral("1.50"));
    model.setData(model.index(0, 1), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    const platform::PrintTable table = platform::TableFromModel(model);
    EXPECT_EQ(table.titles, (QStringList{QStringLiteral("名称"), QStringLiteral("金额")}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0], (QStringList{QStringLiteral("甲"), QStringLiteral("1.50")}));
    // Only column 1 has an alignment set, so only 1 is listed. The empty second row is still
    // copied, giving two rows.
    EXPECT_EQ(table.rightAligned, std::vector<int>{1});
}

TEST(TablePrinter, AFileThatCannotBeWrittenIsAnError)
{
    // A path in a directory that does not exist throws platform::Error.
    EXPECT_THROW(platform::SavePdf(Document(1), QStringLiteral("/nonexistent-dir/x.pdf")), platform::Error);
}

// Rows of one line and rows of several (long remarks wrap in their column)
// across many pages: each row stands whole on one page, however the page
// breaks fall.
TEST(TablePrinter, NoRowIsSplitAcrossAPageBreak)
{
    // Every 1st, 3rd or 7th row gets a remark repeated 1 to 9 times, so rows wrap to many
    // different heights.
    for (const int linesEvery : {1, 3, 7}) {
        platform::PrintDocument document = Document(0);
        platform::PrintTable& table = document.tables[0];
        table.titles << QStringLiteral("说明");
        for (int row = 0; row < 300; ++row) {
            const QString memo = row % linesEvery == 0 ? QStringLiteral("很长的说明文字").repeated(1 + row % 9) : QString();
            table.rows.push_back({QStringLiteral("第%1行").arg(row + 1), QString::number(row), memo});
        }
        table.totals << QString();
        // The second table is a copy of the first, placed after it.
        document.tables.push_back(table);  // a second table starts somewhere on a page

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        const auto places = platform::RowPlaces(document, writer);
        ASSERT_EQ(places.size(), 2u);
        int lastPage = 0;
        std::set<int> pagesWithRows;
        for (const auto& rows : places) {
            // Each table lays out its column titles, 300 rows and the totals. Entry 0 is the
            // titles, so it is left out of pagesWithRows, and a page holding only titles fails the
            // check below.
            ASSERT_EQ(rows.size(), 1u + 300 + 1);
            for (size_t row = 0; row < rows.size(); ++row) {
                EXPECT_EQ(rows[row].firstPage, rows[row].lastPage) << "every " << linesEvery << ", row " << row;
                lastPage = std::max(lastPage, rows[row].lastPage);
                if (row > 0)
                    pagesWithRows.insert(rows[row].firstPage);
            }
        }
        EXPECT_GT(lastPage, 10) << "the rows fill many pages";
        // No page is left with only column titles (or nothing) on it.
        for (int page = 0; page <= lastPage; ++page)
            EXPECT_TRUE(pagesWithRows.count(page)) << "every " << linesEvery << ", page " << page;
        // Pages in RowPlaces count from 0, so Print must use the last page plus one.
        EXPECT_EQ(platform::Print(document, writer), lastPage + 1);
    }
}
