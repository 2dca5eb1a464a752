/*
 * Builds the frame shared by the report windows: a criteria row, tables beside a chart in a
 * splitter, and the export, print and close buttons. Subclasses add their criteria and tables in
 * their constructors and fill them in Refresh, which FormShow and the query button call. SetTable
 * writes each table into its on-screen model and also keeps it as a PrintTable. Document assembles
 * those kept PrintTables for printing and PDF. CSV and Excel export only the main table's model.
 */
#include "reports/uReport.h"

#include "data/Scope.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/Output.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

using platform::Application;

TfrmReport::TfrmReport(const QString& caption, QWidget* parent)
    : Form(parent), btn_query(new QPushButton(QStringLiteral("查  询"), this)),
      btn_csv(new QPushButton(QString::fromUtf8(reports::kExportCsvCaption), this)),
      btn_excel(new QPushButton(QString::fromUtf8(reports::kExportExcelCaption), this)),
      btn_print(new QPushButton(QStringLiteral("打印..."), this)),
      btn_pdf(new QPushButton(QStringLiteral("导出PDF..."), this)),
      btn_close(new QPushButton(QStringLiteral("关  闭"), this)), lab_chartNote(new QLabel(this)),
      m_criteria(new QHBoxLayout),
      m_tableArea(new QVBoxLayout), m_chartView(new QChartView(this))
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint);
    resize(1120, 680);

    m_chartView->setRenderHint(QPainter::Antialiasing);
    // Without animation, each Refresh redraws the chart at once.
    m_chartView->chart()->setAnimationOptions(QChart::NoAnimation);
    m_chartView->chart()->legend()->setAlignment(Qt::AlignBottom);
    m_chartView->setMinimumWidth(420);
    auto* tables = new QWidget(this);
    tables->setLayout(m_tableArea);
    m_tableArea->setContentsMargins(0, 0, 0, 0);
    lab_chartNote->setWordWrap(true);
    // The note stays hidden until SetChartNote receives non-empty text.
    lab_chartNote->hide();
    auto* chartArea = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_chartView, 1);
    chartLayout->addWidget(lab_chartNote);
    auto* body = new QSplitter(this);
    body->addWidget(tables);
    body->addWidget(chartArea);
    // On resize, the tables take three parts of the extra width and the chart takes two.
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btn_csv, btn_excel, btn_print, btn_pdf, btn_close})
        buttons->addWidget(button);
    // None of the buttons becomes an automatic default button.
    for (QPushButton* button : {btn_query, btn_csv, btn_excel, btn_print, btn_pdf, btn_close})
        button->setAutoDefault(false);

    // The query button starts the row with a stretch after it. AddCriterion inserts in front of
    // the button, so the criteria line up to its left.
    m_criteria->addWidget(btn_query);
    m_criteria->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_criteria);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);

    Application::On(btn_query, &QPushButton::clicked, this, [this] { btn_queryClick(); });
    Application::On(btn_csv, &QPushButton::clicked, this, [this] { btn_csvClick(); });
    Application::On(btn_excel, &QPushButton::clicked, this, [this] { btn_excelClick(); });
    Application::On(btn_print, &QPushButton::clicked, this, [this] { btn_printClick(); });
    Application::On(btn_pdf, &QPushButton::clicked, this, [this] { btn_pdfClick(); });
    Application::On(btn_close, &QPushButton::clicked, this,
                    [this] { SetModalResult(platform::mrCancel); });
}

// Opening the window runs Refresh once, so it never shows empty tables.
void TfrmReport::FormShow() { btn_queryClick(); }

void TfrmReport::btn_queryClick() { Refresh(); }

void TfrmReport::btn_csvClick()
{
    // m_mainTable is 0 unless a table was added as main. The model includes the bold totals row,
    // so the export does too.
    reports::ExportToCsv(*m_tables[size_t(m_mainTable)].model, FileBaseName() + QStringLiteral(".csv"));
}

void TfrmReport::btn_excelClick()
{
    // Excel gets the base name without an extension.
    reports::ExportToExcel(*m_tables[size_t(m_mainTable)].model, FileBaseName());
}

void TfrmReport::btn_printClick() { reports::PrintOnPrinter(Document()); }

void TfrmReport::btn_pdfClick() { reports::SaveAsPdf(Document(), FileBaseName() + QStringLiteral(".pdf")); }

// Subtitles come first, then the date the report was made. The tables follow in the order they
// were added, as the last SetTable left them.
platform::PrintDocument TfrmReport::Document() const
{
    platform::PrintDocument document;
    document.title = windowTitle();
    document.subtitles = Subtitles();
    document.subtitles << QStringLiteral("制表日期：") + platform::DateToStr(platform::Clock::Now().date());
    for (const Table& table : m_tables)
        document.tables.push_back(table.print);
    return document;
}

QChart* TfrmReport::Chart() const { return m_chartView->chart(); }

void TfrmReport::SetChartNote(const QString& text)
{
    lab_chartNote->setText(text);
    // Empty text hides the label, so no blank line is left under the chart.
    lab_chartNote->setVisible(!text.isEmpty());
}

void TfrmReport::AddCriterion(const QString& caption, QWidget* field)
{
    // Example: on the first call the button is at 0. The caption goes in at 0, the field at 1 and
    // 12 pixels of space at 2, which pushes the button to 3.
    const int at = m_criteria->indexOf(btn_query);
    m_criteria->insertWidget(at, platform::CaptionFor(field, caption, this));
    m_criteria->insertWidget(at + 1, field);
    m_criteria->insertSpacing(at + 2, 12);
}

int TfrmReport::AddTable(const QString& caption, bool main)
{
    auto* model = new QStandardItemModel(this);
    auto* view = new QTableView(this);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A table without a caption uses the window title as its own CSV file name.
    const QString fileName = caption.isEmpty() ? windowTitle() : caption;
    reports::AddCsvExport(view, fileName + QStringLiteral(".csv"));
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        m_tableArea->addWidget(label);
    }
    m_tableArea->addWidget(view, 1);
    m_tables.push_back({model, platform::PrintTable()});
    // The caption is stored now because SetTable receives tables without one and copies it back.
    m_tables.back().print.caption = caption;
    // If more than one table is marked main, the last one marked wins.
    if (main)
        m_mainTable = int(m_tables.size()) - 1;
    return int(m_tables.size()) - 1;
}

void TfrmReport::SetTable(int index, platform::PrintTable table)
{
    Table& target = m_tables[size_t(index)];
    // The caller's table carries no caption, so the caption kept at AddTable is put back before
    // the table replaces the stored one.
    table.caption = target.print.caption;
    QStandardItemModel* model = target.model;
    // clear() also removes the header labels, so they are set again from this table's titles.
    model->clear();
    model->setHorizontalHeaderLabels(table.titles);
    auto appendRow = [&](const QStringList& texts, bool bold) {
        QList<QStandardItem*> items;
        // The columns come from the titles. A row with fewer texts gets empty cells, because
        // QStringList::value returns an empty string, and any extra texts are dropped.
        for (int column = 0; column < table.titles.size(); ++column) {
            auto* item = new QStandardItem(texts.value(column));
            if (std::find(table.rightAligned.begin(), table.rightAligned.end(), column)
                != table.rightAligned.end())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (bold) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            items << item;
        }
        model->appendRow(items);
    };
    for (const QStringList& row : table.rows)
        appendRow(row, false);
    // The totals row is added only when present, as the last row and in bold.
    if (!table.totals.isEmpty())
        appendRow(table.totals, true);
    // The moved table is what Document prints later.
    target.print = std::move(table);
}

void FillDeptListWithAll(platform::IdComboBox* combo)
{
    // Rows need UPID above zero, and Scope::Condition narrows the ID column further.
    FillIdNameListWithAll(combo, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0") + Scope::Condition(QStringLiteral("ID")),
                          QStringLiteral("全部社团"));
}

void FillIdNameListWithAll(platform::IdComboBox* combo, const QString& statement, const QString& all)
{
    // The current choice is read before the refill, because FillIdNameList replaces the items;
    // with nothing chosen, kNoRow is used.
    const RowId chosen = combo->currentIndex() >= 0 ? combo->SelectedId() : kNoRow;
    FillIdNameList(statement, *combo);
    // The "all" entry goes in at index 0 after the fill and carries kNoRow as its ID.
    combo->insertItem(0, all, kNoRow);
    // When the earlier choice is no longer in the list, the "all" entry is chosen.
    if (!combo->SelectId(chosen))
        combo->setCurrentIndex(0);
}
