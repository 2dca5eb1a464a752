// The reports menu, and export to CSV and printing of every grid and report.
#include "ReportFixture.h"

#include "catalogue/uDeptList.h"
#include "ledger/uDeptInfo.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Conversions.h"
#include "reports/BookPrint.h"
#include "reports/uMonthAnalysis.h"
#include "reports/uMonthReport.h"
#include "reports/uPrintPeriod.h"
#include "reports/uSubjectReport.h"
#include "shell/Main.h"

#include <QFile>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>

namespace {

// Reads CSV as RFC 4180 has it: quoted fields may hold commas, quotes
// (doubled) and line breaks; records end with CRLF.
TextRows ParseCsv(const QString& text)
{
    // A small state machine: `quoted` is on between an opening quote and its closing quote.
    // Outside quotes, a comma ends a field and only CR followed by LF ends a record; a lone CR or
    // LF is kept as text. `"a,""b"""` reads as the single field a,"b.
    TextRows rows;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one quote character and are consumed
            // together.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"')
                field += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            // A quote outside quotes starts quoting even in the middle of a field.
            quoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            record << field;
            rows.push_back(record);
            record.clear();
            field.clear();
            // Skips the LF of the CRLF.
            ++i;
        } else {
            field += c;
        }
    }
    // Text that does not end in CRLF leaves a field or record pending; it is reported here and
    // dropped.
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "the last record ends with CRLF";
    return rows;
}

// The file's records, after checking that it starts with the UTF-8 byte order mark.
TextRows ReadCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no file " << path.toStdString();
        return {};
    }
    // The first three bytes are dropped as the byte order mark before the rest is decoded.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    return ParseCsv(QString::fromUtf8(bytes.mid(3)));
}

// Counts the PDF's page objects by matching "/Type /Page" not followed by a letter, so "/Pages"
// tree nodes are not counted. A missing file gives −1.
int PdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    // Latin-1 maps each byte to one character, so binary streams cannot break the decoding.
    return int(QString::fromLatin1(bytes).count(page));
}

} // namespace

TEST_F(ReportTest, ReportsMenuIsThereForEveryUserWhateverTheEditRights)
{
    QMenuBar* bar = frmMain->menuBar();
    ASSERT_TRUE(bar->actions().contains(frmMain->NTestPaper->menuAction()));
    QStringList captions;
    for (QAction* action : frmMain->NTestPaper->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : platform::WithoutAccessKey(action->text()));
    EXPECT_EQ(captions, (QStringList{"自定条件查询", "本月财务分析", "分类统计", "-", "月报表", "社团报账情况", "年度结转", "-",
                                     "导出到CSV...", "导出到Excel...", "打印帐簿...", "帐簿导出为PDF..."}));
    // With and without edit rights, the menu stays visible and enabled and both grids keep their
    // CSV export.
    for (const bool rights : {false, true}) {
        frmMain->SetEditRights(rights);
        EXPECT_TRUE(frmMain->NTestPaper->menuAction()->isVisible());
        EXPECT_TRUE(frmMain->NTestPaper->isEnabled() && frmMain->NTestPaper->menuAction()->isEnabled()) << rights;
        EXPECT_TRUE(Entry(frmDeptInfo->pmWaste, QStringLiteral("导出到CSV..."))->isEnabled());
        EXPECT_TRUE(Entry(frmDeptInfo->pmFixed, QStringLiteral("导出到CSV..."))->isEnabled());
    }

    const struct {
        QString caption;
        platform::Form* form;
    } reports[] = {{"本月财务分析", frmMonthAnalysis}, {"分类统计", frmSubjectReport}, {"月报表", frmMonthReport}};
    for (const auto& report : reports) {
        // Clears the recorded forms, so each menu entry must show exactly one form of its own.
        Desktop().Clear();
        Entry(frmMain->NTestPaper, report.caption)->trigger();
        ASSERT_EQ(Desktop().ShownForms().size(), 1u);
        EXPECT_EQ(Desktop().ShownForms()[0], report.form);
        EXPECT_EQ(report.form->windowTitle(), report.caption);
    }
}

TEST_F(ReportTest, BookGridExportsWhatItShowsAsCsv)
{
    // The memo holds a comma, a quote and a CRLF, so the export has to quote it and the parser has
    // to undo that.
    AddEntry(drama, fees, 12.5, QStringLiteral("2006-05-01"), QStringLiteral("逗号,引号\"和\r\n换行"));
    frmDeptInfo->ShowDept(drama);
    const platform::DataGrid* grid = frmDeptInfo->DBG;
    ASSERT_EQ(grid->RowCount(), 3);

    Desktop().AnswerSaveFileName(Dir() + QStringLiteral("/流水帐.csv"));
    Entry(frmDeptInfo->pmWaste, QStringLiteral("导出到CSV..."))->trigger();
    ASSERT_EQ(Desktop().FileDialogs().size(), 1u);
    EXPECT_EQ(Desktop().FileDialogs()[0].filter, "CSV 文件 (*.csv)");
    // The file must equal the grid's header and rows text for text.
    EXPECT_EQ(ReadCsv(Dir() + QStringLiteral("/流水帐.csv")), TableRows(*grid->model()));
    // The text of every cell, Chinese and the special characters intact, dates
    // as yyyy-MM-dd and numbers with a decimal point.
    const TextRows rows = ReadCsv(Dir() + QStringLiteral("/流水帐.csv"));
    // The memo survives the round trip, together with the date, the amount and the association's
    // name.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QStringList& row) {
        return row.contains("逗号,引号\"和\r\n换行") && row.contains("2006-05-01") && row.contains("12.5")
               && row.contains("话剧社");
    }));

    // The main menu's entry exports the grid on the active page.
    frmDeptInfo->PC_date->setCurrentIndex(0);
    Desktop().AnswerSaveFileName(Dir() + QStringLiteral("/assets.csv"));
    Entry(frmMain->NTestPaper, QStringLiteral("导出到CSV..."))->trigger();
    // With page 0 active, the main-menu entry exports DBGrid1's grid.
    EXPECT_EQ(ReadCsv(Dir() + QStringLiteral("/assets.csv")), TableRows(*frmDeptInfo->DBGrid1->model()));

    // Cancelling the file question writes nothing.
    Desktop().AnswerSaveFileName(QString());
    Entry(frmDeptInfo->pmFixed, QStringLiteral("导出到CSV..."))->trigger();
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("/固定资产.csv")));
}

TEST_F(ReportTest, AssociationListAndReportTablesExportAsCsv)
{
    Desktop().OnModal([](platform::Form&) {
        // The list's grid offers exactly two actions, and with ActionsContextMenu they make up its
        // right-click menu.
        const QList<QAction*> actions = frmDeptList->DBGrid1->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(platform::WithoutAccessKey(actions[0]->text()), QStringLiteral("导出到CSV..."));
        EXPECT_EQ(platform::WithoutAccessKey(actions[1]->text()), QStringLiteral("导出到Excel..."));
        EXPECT_EQ(frmDeptList->DBGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
        // The first action is the CSV export.
        actions.first()->trigger();
    });
    frmDeptList->ShowModal();
    const TextRows list = ReadCsv(Dir() + QStringLiteral("/社团列表.csv"));
    EXPECT_EQ(list, TableRows(*frmDeptList->DBGrid1->model()));
    // The list has the header row plus the three fixture associations.
    EXPECT_EQ(list.size(), 4u) << "the titles and three associations";

    Desktop().OnModal([](platform::Form& form) {
        auto& report = static_cast<TfrmMonthReport&>(form);
        report.spn_year->setValue(2006);
        report.btn_queryClick();
        report.btn_csvClick();
    });
    frmMonthReport->ShowModal();
    // The proposed name is made of the report, the year and the choice of association; the file is
    // read back under that name.
    const QString proposed = Desktop().FileDialogs().back().defaultPath;
    EXPECT_EQ(proposed, "月报表_2006_全部社团.csv");
    const TextRows months = ReadCsv(Dir() + QLatin1Char('/') + proposed);
    EXPECT_EQ(months, TableRows(*frmMonthReport->TableModel(0)));
    // 15 rows: the header, 上年结转, twelve months and 全年合计.
    ASSERT_EQ(months.size(), 15u);
    EXPECT_EQ(months.back(), (QStringList{"全年合计", "1280.40", "1370.95", "-90.55", "-20.80"}));
}

TEST_F(ReportTest, ReportsPrintAndSaveAsPdfWithTheirPages)
{
    Desktop().OnModal([](platform::Form& form) {
        auto& report = static_cast<TfrmMonthReport&>(form);
        report.spn_year->setValue(2006);
        report.btn_queryClick();
        report.btn_pdfClick();
        report.btn_printClick();  // no printer chosen: nothing printed
    });
    frmMonthReport->ShowModal();
    // The PDF takes the same name as the CSV proposal and fits on one page.
    EXPECT_EQ(PdfPages(Dir() + QStringLiteral("/月报表_2006_全部社团.pdf")), 1);
    // With no printer callback set yet, the print button counts one printer question and prints
    // nothing.
    EXPECT_EQ(Desktop().PrinterChoices(), 1);

    const QString printed = Dir() + QStringLiteral("/printed.pdf");
    // Accepting the printer question while redirecting its output to a PDF file lets the printed
    // pages be counted.
    Desktop().OnPrinter([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    // The month analysis form is used through its TfrmReport base, whose print button is pressed.
    Desktop().OnModal([](platform::Form& form) { static_cast<TfrmReport&>(form).btn_printClick(); });
    platform::Clock::Set(QDateTime(QDate(2006, 3, 20), QTime(12, 0)));
    frmMonthAnalysis->ShowModal();
    EXPECT_EQ(PdfPages(printed), 1);
    const platform::PrintDocument analysis = frmMonthAnalysis->Document();
    EXPECT_EQ(analysis.title, "本月财务分析");
    ASSERT_EQ(analysis.tables.size(), 3u);
    // tables[1] is the per-association table, and its totals row is kept apart from its rows.
    EXPECT_EQ(analysis.tables[1].totals, (QStringList{"合计", "1000.00", "1320.90", "-320.90"}));
}

TEST_F(ReportTest, BooksOfAnAssociationPrintOnAsManyPagesAsTheyNeed)
{
    Sql(QStringLiteral("BEGIN"));
    // Entries go on days 0 to 149 from 2006-01-01: even days are activity expenses and odd days
    // fee incomes, each of day + 0.5. Day 149 falls on 2006-05-30, the date the subtitle's period
    // ends with.
    for (int day = 0; day < 150; ++day)
        AddEntry(chess, day % 2 ? fees : activity, day + 0.5, platform::DateToIso(QDate(2006, 1, 1).addDays(day)),
                 QStringLiteral("第%1笔").arg(day + 1));
    Sql(QStringLiteral("COMMIT"));
    frmDeptInfo->ShowDept(chess);

    Desktop().OnModal([](platform::Form&) {
        frmPrintPeriod->DTP_begin->setDate(QDate(2006, 1, 1));
        frmPrintPeriod->DTP_End->setDate(QDate(2006, 12, 31));
        frmPrintPeriod->btn_ok->click();
    });
    Desktop().AnswerSaveFileName(Dir() + QStringLiteral("/books.pdf"));
    Entry(frmMain->NTestPaper, QStringLiteral("帐簿导出为PDF..."))->trigger();
    const int pages = PdfPages(Dir() + QStringLiteral("/books.pdf"));
    // 150 rows of about 20 points on pages of about 750 points.
    EXPECT_GE(pages, 3);
    EXPECT_LE(pages, 8);

    const platform::PrintDocument books = FinanceWindowDocument();
    // SavePdf returns the page count, which must match the menu's export of the same books.
    EXPECT_EQ(platform::SavePdf(books, Dir() + QStringLiteral("/again.pdf")), pages);
    EXPECT_EQ(books.title, "社团财务帐簿");
    EXPECT_EQ(books.subtitles.value(0), "社团：棋社    类别：文化类");
    EXPECT_EQ(books.subtitles.value(1), "期间：2006-01-01 至 2006-05-30");
    ASSERT_EQ(books.tables.size(), 3u);
    EXPECT_EQ(books.tables[0].totals.value(0), "资产总计");
    // 300.00 is the chess club's fixed assets from the fixture.
    EXPECT_TRUE(books.tables[0].totals.contains("300.00"));
    EXPECT_EQ(books.tables[1].rows.size(), 150u);
    // 75 income entries of 1.5, 3.5, ... 149.5 and 75 expenses of 0.5, 2.5, ... 148.5.
    EXPECT_EQ(books.tables[2].rows, (TextRows{{"收入总计", "5662.50"}, {"支出总计", "5587.50"}}));
    EXPECT_EQ(books.tables[2].totals, (QStringList{"合计", "75.00"}));
}

// A book whose cent amounts leave binary residue when added one by one
// ("987654321700.16" for 10,000 entries of 98765432.17): the month report, its
// CSV and the printed books give the exact decimal sums.
TEST_F(ReportTest, ReportsExportsAndPrintsGiveTheExactSums)
{
    const int big = AddDept(QStringLiteral("大额社"), type);
    // A recursive CTE inserts %1 identical rows in a single statement: here 10,000 fee incomes in
    // January and 1,000 activity expenses in February.
    const QString entries = QStringLiteral(
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1)"
        " INSERT INTO T_WASTE_BOOK (DEPTID,\"DATE\",TYPEID,AMOUNT,MEMO1) SELECT %2,'%3',%4,%5,'' FROM N");
    Sql(entries.arg(10000).arg(big).arg(QStringLiteral("2006-01-15")).arg(fees).arg(QStringLiteral("98765432.17")));
    Sql(entries.arg(1000).arg(big).arg(QStringLiteral("2006-02-15")).arg(activity).arg(QStringLiteral("5398.34")));
    // This records the database's own SUM for each engine, by which the program's figures below
    // are measured.
    ASSERT_EQ(platform::MoneyToStr(Scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM T_WASTE_BOOK WHERE DEPTID=%1 AND TYPEID=%2")
                                              .arg(big)
                                              .arg(fees))
                                       .toDouble()),
              EngineText(QStringLiteral("987654321700.16"), QStringLiteral("987654321700.00")))
        << "the file's own sum leaves residue; the server sums exact decimals";

    Desktop().OnModal([big](platform::Form& form) {
        auto& report = static_cast<TfrmMonthReport&>(form);
        report.spn_year->setValue(2006);
        report.cbo_dept->SelectId(big);
        report.btn_queryClick();
        report.btn_csvClick();
    });
    frmMonthReport->ShowModal();
    const TextRows months = ReadCsv(Dir() + QLatin1Char('/') + Desktop().FileDialogs().back().defaultPath);
    ASSERT_EQ(months.size(), 15u);
    // 10,000 × 98,765,432.17 = 987,654,321,700.00 exactly, with no residue.
    EXPECT_EQ(months[2], (QStringList{"1月", "987654321700.00", "0.00", "987654321700.00", "987654321700.00"}));
    // 1,000 × 5,398.34 = 5,398,340.00, and the running balance is 987,654,321,700.00 −
    // 5,398,340.00 = 987,648,923,360.00.
    EXPECT_EQ(months[3], (QStringList{"2月", "0.00", "5398340.00", "-5398340.00", "987648923360.00"}));
    EXPECT_EQ(months.back(),
              (QStringList{"全年合计", "987654321700.00", "5398340.00", "987648923360.00", "987648923360.00"}));

    frmDeptInfo->ShowDept(big);
    // The finance window's labels show the sums without decimals.
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), "987654321700");
    EXPECT_EQ(frmDeptInfo->Lab_Waste_out->text(), "5398340");
    EXPECT_EQ(frmDeptInfo->Lab_Waste->text(), "987648923360");
    const platform::PrintDocument books = FinanceWindowDocument();
    ASSERT_EQ(books.tables.size(), 3u);
    EXPECT_EQ(books.tables[2].rows, (TextRows{{"收入总计", "987654321700.00"}, {"支出总计", "5398340.00"}}));
    EXPECT_EQ(books.tables[2].totals, (QStringList{"合计", "987648923360.00"}));
}

// The book's print and PDF ask for the period first, the current year unless
// chosen otherwise, and print only that period's rows, with their totals; a
// cancelled question prints nothing.
TEST_F(ReportTest, BooksPrintOnlyThePeriodAskedFor)
{
    AddFixed(chess, QStringLiteral("旧棋盘"), 40, QStringLiteral("2005-06-01"));
    AddFixed(chess, QStringLiteral("新棋钟"), 60.5, QStringLiteral("2006-02-01"));
    AddEntry(chess, fees, 7, QStringLiteral("2005-12-31"), QStringLiteral("去年"));
    AddEntry(chess, fees, 11.25, QStringLiteral("2006-01-01"), QStringLiteral("年初"));
    AddEntry(chess, activity, 3, QStringLiteral("2006-12-31"), QStringLiteral("年末"));
    AddEntry(chess, fees, 13, QStringLiteral("2007-01-01"), QStringLiteral("明年"));
    frmDeptInfo->ShowDept(chess);
    // On 2006-08-08 the period dialog must offer the whole of 2006.
    platform::Clock::Set(QDateTime(QDate(2006, 8, 8), QTime(9, 0)));

    // Cancelled: nothing asked after it, nothing written.
    Desktop().OnModal([](platform::Form& form) {
        // The first modal form must be the period dialog, before any file question.
        EXPECT_EQ(&form, frmPrintPeriod.data());
        EXPECT_EQ(frmPrintPeriod->DTP_begin->date(), QDate(2006, 1, 1));
        EXPECT_EQ(frmPrintPeriod->DTP_End->date(), QDate(2006, 12, 31));
        frmPrintPeriod->btn_cancel->click();
    });
    Entry(frmMain->NTestPaper, QStringLiteral("帐簿导出为PDF..."))->trigger();
    // Cancelling the period means no save question is asked.
    EXPECT_TRUE(Desktop().FileDialogs().empty());
    Desktop().OnModal([](platform::Form&) { frmPrintPeriod->btn_cancel->click(); });
    Entry(frmMain->NTestPaper, QStringLiteral("打印帐簿..."))->trigger();
    // Cancelling before printing means no printer question is asked.
    EXPECT_EQ(Desktop().PrinterChoices(), 0);

    // A period that ends before it begins is refused, and the dialog stays.
    Desktop().OnModal([](platform::Form&) {
        frmPrintPeriod->DTP_End->setDate(QDate(2005, 1, 1));
        frmPrintPeriod->btn_ok->click();
        // With the end before the beginning, OK leaves ModalResult at mrNone, so the dialog stays
        // open and the dates can be corrected.
        EXPECT_EQ(frmPrintPeriod->ModalResult(), platform::mrNone);
        frmPrintPeriod->DTP_End->setDate(QDate(2006, 12, 31));
        frmPrintPeriod->btn_ok->click();
    });
    const QString printed = Dir() + QStringLiteral("/printed.pdf");
    Desktop().OnPrinter([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    Entry(frmMain->NTestPaper, QStringLiteral("打印帐簿..."))->trigger();
    // The single box is the refusal of the reversed period.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("结束日期早于开始日期，请重新选择打印期间。"));
    EXPECT_EQ(PdfPages(printed), 1);

    const platform::PrintDocument book = FinanceWindowDocument(QDate(2006, 1, 1), QDate(2006, 12, 31));
    EXPECT_EQ(book.subtitles.value(1), "期间：2006-01-01 至 2006-12-31");
    ASSERT_EQ(book.tables.size(), 3u);
    // A title missing from the table gives index −1, for which value() returns an empty string.
    auto column = [](const platform::PrintTable& table, const QString& title) {
        QStringList texts;
        for (const QStringList& row : table.rows)
            texts << row.value(int(table.titles.indexOf(title)));
        return texts;
    };
    QStringList assets = column(book.tables[0], QStringLiteral("名称"));
    assets.sort();
    // 旧棋盘 from 2005 is left out.
    EXPECT_EQ(assets, (QStringList{"新棋钟", "棋盘"})) << "the fixture's 棋盘 came in 2006 too";
    // 300.00 + 60.50 = 360.50.
    EXPECT_TRUE(book.tables[0].totals.contains("360.50"));
    QStringList memos = column(book.tables[1], QStringLiteral("说明"));
    memos.sort();
    // Both end days count: entries of 2006-01-01 and 2006-12-31 are in, those of 2005-12-31 and
    // 2007-01-01 out.
    EXPECT_EQ(memos, (QStringList{"年初", "年末"}));
    EXPECT_EQ(book.tables[2].rows, (TextRows{{"收入总计", "11.25"}, {"支出总计", "3.00"}}));
    // 11.25 − 3.00 = 8.25.
    EXPECT_EQ(book.tables[2].totals, (QStringList{"合计", "8.25"}));
}
