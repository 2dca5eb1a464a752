#include "platform/TablePrinter.h"

#include "platform/Errors.h"
#include "platform/db/OutputFile.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// Builds the document. Lengths in text formats are screen pixels at 96 dpi,
// which the layout scales to the device; font sizes are points.
class Layout {
public:
    // Changes are gathered in one edit block: laid out once, at the end, not
    // again after every cell.
    explicit Layout(QTextDocument& document) : m_cursor(&document) { m_cursor.beginEditBlock(); }
    ~Layout() { m_cursor.endEditBlock(); }

    void Heading(const QString& text, qreal pointSize, bool bold, Qt::Alignment alignment)
    {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        block.setBottomMargin(4 * m_point);
        QTextCharFormat chars;
        chars.setFontPointSize(pointSize);
        chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        if (!m_first)
            m_cursor.insertBlock();
        m_first = false;
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(chars);
        m_cursor.insertText(text, chars);
    }

    // A part of a printed table: its grid and the table's row it starts with
    // (0 the column titles, then the rows, then the totals). Each part but
    // the first begins a page and repeats the column titles.
    struct Part {
        QTextTable* grid;
        int firstRow;
    };

    // Adds the table in parts that begin at the rows breaks lists; a table
    // without columns is left out.
    std::vector<Part> Table(const PrintTable& table, const std::vector<int>& breaks)
    {
        const int columns = int(table.titles.size());
        if (columns == 0)
            return {};
        if (!table.caption.isEmpty())
            Heading(table.caption, 11, true, Qt::AlignLeft);
        const bool withTotals = !table.totals.isEmpty();
        const int rows = 1 + int(table.rows.size()) + (withTotals ? 1 : 0);
        std::vector<int> starts{0};
        for (const int row : breaks) {
            if (row > starts.back() && row < rows)
                starts.push_back(row);
        }
        starts.push_back(rows);

        std::vector<Part> parts;
        for (size_t part = 0; part + 1 < starts.size(); ++part) {
            const int first = starts[part];
            const int end = starts[part + 1];
            const int titleRows = part == 0 ? 0 : 1;
            // The break follows the previous part, so that nothing between the two
            // (the paragraph the document keeps between tables) is left alone at a
            // page's end to push the part one page further.
            if (!parts.empty()) {
                QTextTable* previous = parts.back().grid;
                QTextTableFormat format = previous->format();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
                previous->setFormat(format);
            }
            QTextTable* grid = Grid(end - first + titleRows, columns);
            QTextTableCellFormat titleCell;
            titleCell.setBackground(QColor(230, 230, 230));
            for (int row = first - titleRows; row < end; ++row) {
                const int at = row - first + titleRows;
                if (row == 0 || (at == 0 && titleRows == 1)) {
                    for (int column = 0; column < columns; ++column) {
                        grid->cellAt(at, column).setFormat(titleCell);
                        Cell(grid, at, column, table.titles.value(column), Qt::AlignCenter, true);
                    }
                } else if (withTotals && row == rows - 1) {
                    Row(grid, at, table.totals, table, true);
                } else {
                    Row(grid, at, table.rows[size_t(row - 1)], table, false);
                }
            }
            parts.push_back({grid, first});
        }
        m_cursor.movePosition(QTextCursor::End);
        m_first = false;
        return parts;
    }

private:
    QTextTable* Grid(int rows, int columns)
    {
        QTextTableFormat format;
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(1);
        format.setBorder(0.75 * m_point);
        format.setBorderCollapse(true);
        format.setBorderBrush(Qt::black);
        format.setCellSpacing(0);
        format.setCellPadding(3 * m_point);
        format.setTopMargin(2 * m_point);
        format.setBottomMargin(8 * m_point);
        m_cursor.movePosition(QTextCursor::End);
        return m_cursor.insertTable(rows, columns, format);
    }

    void Row(QTextTable* grid, int row, const QStringList& texts, const PrintTable& table, bool bold)
    {
        for (int column = 0; column < grid->columns(); ++column) {
            const bool right = std::find(table.rightAligned.begin(), table.rightAligned.end(), column)
                               != table.rightAligned.end();
            Cell(grid, row, column, texts.value(column), right ? Qt::AlignRight : Qt::AlignLeft, bold);
        }
    }

    static void Cell(QTextTable* grid, int row, int column, const QString& text,
                     Qt::Alignment alignment, bool bold)
    {
        QTextCursor cursor = grid->cellAt(row, column).firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment(alignment);
        cursor.setBlockFormat(block);
        QTextCharFormat chars;
        chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(text, chars);
    }

    static constexpr qreal m_point = 96.0 / 72.0;
    QTextCursor m_cursor;
    bool m_first = true;
};

} // namespace

PrintTable TableFromModel(const QAbstractItemModel& model)
{
    PrintTable table;
    for (int column = 0; column < model.columnCount(); ++column) {
        table.titles << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const auto alignment = Qt::Alignment(
            model.data(model.index(0, column), Qt::TextAlignmentRole).toInt());
        if (alignment & Qt::AlignRight)
            table.rightAligned.push_back(column);
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.data(model.index(row, column), Qt::DisplayRole).toString();
        table.rows.push_back(texts);
    }
    return table;
}

namespace {

// The document laid out on pages of the device: the body of each page, and
// below it the footer with the page number.
class Pages {
public:
    // Plans a page break before each row that would cross a page's end, from
    // the rows' heights in a layout on one endless page; lays the document out
    // on pages with those breaks. Where a row is still split (the distance from
    // a page's top to the first row below the repeated titles was guessed, or
    // a heading moved), it plans once more with the distance measured, then
    // adds a break before each row still split, or before a page left without
    // rows, until there is none.
    Pages(const PrintDocument& document, QPagedPaintDevice& device)
    {
        m_text.documentLayout()->setPaintDevice(&device);
        m_text.setDocumentMargin(0);
        m_font.setPointSizeF(10);
        m_text.setDefaultFont(m_font);
        m_footerHeight = 2.5 * QFontMetricsF(m_font, &device).height();
        m_body = QSizeF(device.width(), device.height() - m_footerHeight);
        m_unit = device.logicalDpiY() / 96.0;

        m_text.setPageSize(QSizeF(m_body.width(), kEndless));
        Build(document, std::vector<std::vector<int>>(document.tables.size()));
        for (const std::vector<Layout::Part>& parts : m_tables) {
            if (!parts.empty())
                m_tail = Tail(parts.front().grid);
        }
        const std::vector<std::vector<std::pair<qreal, qreal>>> rows = Extents();
        qreal titles = 0;
        for (const auto& table : rows) {
            if (table.size() > 1)
                titles = std::max(titles, table[1].first - table[0].first);
        }
        std::vector<std::vector<int>> breaks = PlannedBreaks(rows, titles);
        m_text.setPageSize(m_body);
        bool measured = false;
        for (;;) {
            Build(document, breaks);
            auto split = FirstSplitRow();
            if (!split)
                split = RowBeforeASkippedPage();
            if (!split)
                return;
            const qreal onNewPage = TitlesOnNewPage();
            if (!measured && onNewPage > 0 && std::abs(onNewPage - titles) > 0.5) {
                measured = true;
                titles = onNewPage;
                breaks = PlannedBreaks(rows, titles);
                continue;
            }
            std::vector<int>& table = breaks[split->first];
            table.insert(std::upper_bound(table.begin(), table.end(), split->second), split->second);
        }
    }

    int Count() const { return m_text.pageCount(); }

    void Draw(QPainter& painter, int page)
    {
        const QRectF shown(0, page * m_body.height(), m_body.width(), m_body.height());
        painter.save();
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        m_text.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(m_font);
        painter.drawText(QRectF(0, m_body.height(), m_body.width(), m_footerHeight), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(Count()));
    }

    // The top and bottom of every row of the table: its cells' text with the
    // cells' padding around it; the titles a part repeats are left out.
    std::vector<RowPlace> Places(size_t table) const
    {
        std::vector<RowPlace> places;
        for (const Layout::Part& part : m_tables[table]) {
            for (int row = part.firstRow == 0 ? 0 : 1; row < part.grid->rows(); ++row)
                places.push_back(Place(part.grid, row));
        }
        return places;
    }

    size_t TableCount() const { return m_tables.size(); }

private:
    void Build(const PrintDocument& document, const std::vector<std::vector<int>>& breaks)
    {
        m_text.clear();
        m_tables.clear();
        {
            Layout layout(m_text);
            layout.Heading(document.title, 16, true, Qt::AlignCenter);
            for (const QString& line : document.subtitles)
                layout.Heading(line, 10, false, Qt::AlignCenter);
            for (size_t table = 0; table < document.tables.size(); ++table)
                m_tables.push_back(layout.Table(document.tables[table], breaks[table]));
        }
    }

    // The top and bottom of every row of every table, laid out in one part.
    std::vector<std::vector<std::pair<qreal, qreal>>> Extents() const
    {
        std::vector<std::vector<std::pair<qreal, qreal>>> extents;
        for (const std::vector<Layout::Part>& parts : m_tables) {
            extents.emplace_back();
            for (const Layout::Part& part : parts) {
                for (int row = 0; row < part.grid->rows(); ++row)
                    extents.back().push_back(Extent(part.grid, row));
            }
        }
        return extents;
    }

    // The rows before which a page must break, so that none crosses a page's
    // end: each row moved to a new page stands titles below its top.
    std::vector<std::vector<int>> PlannedBreaks(const std::vector<std::vector<std::pair<qreal, qreal>>>& rows,
                                                qreal titles) const
    {
        const qreal page = m_body.height();
        std::vector<std::vector<int>> breaks;
        qreal shift = 0;
        for (const auto& table : rows) {
            breaks.emplace_back();
            for (int row = 1; row < int(table.size()); ++row) {
                const qreal top = table[size_t(row)].first + shift;
                const qreal bottom = table[size_t(row)].second + shift;
                if (!Crosses(top, bottom) || bottom - top > page - titles)
                    continue;
                breaks.back().push_back(row);
                shift += (Page(top) + 1) * page + titles - top;
            }
        }
        return breaks;
    }

    // Where the first row of a part that begins a page stands below the page's
    // top, or 0 when no part begins one.
    qreal TitlesOnNewPage() const
    {
        for (const std::vector<Layout::Part>& parts : m_tables) {
            if (parts.size() > 1 && parts[1].grid->rows() > 1) {
                const qreal top = Extent(parts[1].grid, 1).first;
                return top - Page(top) * m_body.height();
            }
        }
        return 0;
    }

    // The table and row (as Layout::Part counts them) of the first row on two
    // pages, or so near a page's end that the table's closing border would
    // carry the table over to the next page with nothing but its titles; a
    // row higher than half a page is left where it is.
    std::optional<std::pair<size_t, int>> FirstSplitRow() const
    {
        for (size_t table = 0; table < m_tables.size(); ++table) {
            for (const Layout::Part& part : m_tables[table]) {
                for (int row = 1; row < part.grid->rows(); ++row) {
                    const auto [top, bottom] = Extent(part.grid, row);
                    if (Crosses(top, bottom) && bottom - top < m_body.height() / 2 && !(part.firstRow > 0 && row == 1))
                        return std::pair{table, part.firstRow + row - (part.firstRow == 0 ? 0 : 1)};
                }
            }
        }
        return std::nullopt;
    }

    // The last row before a part of a table that begins two pages after it,
    // leaving a page between with nothing but the end of the table's frame:
    // a break before that row as well lets the part before end sooner.
    std::optional<std::pair<size_t, int>> RowBeforeASkippedPage() const
    {
        for (size_t table = 0; table < m_tables.size(); ++table) {
            const std::vector<Layout::Part>& parts = m_tables[table];
            for (size_t part = 1; part < parts.size(); ++part) {
                const QTextTable* before = parts[part - 1].grid;
                const int last = before->rows() - 1;
                if (last < 2 || parts[part].grid->rows() < 2)
                    continue;
                if (Place(parts[part].grid, 1).firstPage > Place(before, last).lastPage + 1)
                    return std::pair{table, parts[part].firstRow - 1};
            }
        }
        return std::nullopt;
    }

    RowPlace Place(const QTextTable* grid, int row) const
    {
        const auto [top, bottom] = Extent(grid, row);
        return {Page(top), Page(bottom)};
    }

    // The top and bottom of a row: its cells' text with the cells' padding.
    std::pair<qreal, qreal> Extent(const QTextTable* grid, int row) const
    {
        const qreal padding = grid->format().cellPadding() * m_unit;
        qreal top = -1;
        qreal bottom = -1;
        for (int column = 0; column < grid->columns(); ++column) {
            const QTextTableCell cell = grid->cellAt(row, column);
            for (QTextBlock block = cell.firstCursorPosition().block();
                 block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next()) {
                const QRectF rect = m_text.documentLayout()->blockBoundingRect(block);
                top = top < 0 ? rect.top() : std::min(top, rect.top());
                bottom = std::max(bottom, rect.bottom());
            }
        }
        return {top - padding, bottom + padding};
    }

    int Page(qreal y) const { return int(y / m_body.height()); }

    // Whether a row does not end on the page it begins on, with room left
    // under it for the table's closing border and margin.
    bool Crosses(qreal top, qreal bottom) const { return Page(top) != Page(bottom + m_tail); }
    qreal Tail(const QTextTable* grid) const
    {
        const QTextTableFormat format = grid->format();
        return (format.cellPadding() + 2 * format.border() + format.bottomMargin()) * m_unit;
    }

    static constexpr qreal kEndless = 1e9;

    QTextDocument m_text;
    QFont m_font;
    std::vector<std::vector<Layout::Part>> m_tables;
    qreal m_footerHeight = 0;
    qreal m_unit = 1;  // layout units per pixel at 96 dpi, the unit of the formats' lengths
    qreal m_tail = 0;
    QSizeF m_body;
};

} // namespace

int Print(const PrintDocument& document, QPagedPaintDevice& device)
{
    Pages pages(document, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("无法开始打印。"));
    const int count = pages.Count();
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            device.newPage();
        pages.Draw(painter, page);
    }
    painter.end();
    return count;
}

std::vector<std::vector<RowPlace>> RowPlaces(const PrintDocument& document, QPagedPaintDevice& device)
{
    const Pages pages(document, device);
    std::vector<std::vector<RowPlace>> places;
    for (size_t table = 0; table < pages.TableCount(); ++table)
        places.push_back(pages.Places(table));
    return places;
}

int SavePdf(const PrintDocument& document, const QString& filePath)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setTitle(document.title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        pages = Print(document, writer);
    }
    db::WriteOutputFile(filePath, pdf);
    return pages;
}

} // namespace platform
