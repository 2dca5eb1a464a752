/*
 * Tests of the CSV export built from an item model. The first line comes from the horizontal
 * header labels and each model row follows it; lines end in CRLF, and the bytes are UTF-8 after a
 * three-byte byte-order mark. Fields are quoted only when they hold a comma, a quote or a line
 * break, dates and numbers get fixed forms, and texts a spreadsheet would run as formulas get a
 * leading apostrophe. Writing to a path that cannot be opened throws platform::Error.
 */
#include "platform/Conversions.h"
#include "platform/Errors.h"
#include "platform/db/CsvExport.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

using platform::db::CsvFromModel;

namespace {
// Builds a one-row model owned by the caller, who wraps it in unique_ptr; the column count comes
// from the titles, and cells with no matching value stay unset.
QStandardItemModel* Model(const QStringList& titles, const QList<QVariant>& values)
{
    auto* model = new QStandardItemModel(1, int(titles.size()));
    model->setHorizontalHeaderLabels(titles);
    for (int column = 0; column < values.size(); ++column)
        model->setData(model->index(0, column), values[column]);
    return model;
}
} // namespace

TEST(CsvExport, QuotesOnlyWhereNeededAndWritesUtf8WithBom)
{
    std::unique_ptr<QStandardItemModel> model(Model(
        {QStringLiteral("名称"), QStringLiteral("a,b"), QStringLiteral("plain")},
        {QStringLiteral("说\"明\""), QStringLiteral("two\r\nlines"), QStringLiteral(" blanks ")}));
    // Quotes inside a field are doubled within the quoted field, a CRLF inside a value is kept
    // between the quotes, and blanks at either end are neither trimmed nor a reason to quote.
    EXPECT_EQ(CsvFromModel(*model),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("名称,\"a,b\",plain\r\n"
                                                           "\"说\"\"明\"\"\",\"two\r\nlines\", blanks \r\n")
                                               .toUtf8());
}

TEST(CsvExport, WritesDatesAndNumbersInTheFixedForms)
{
    std::unique_ptr<QStandardItemModel> model(Model(
        {QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("n")},
        {QDate(2006, 3, 5), QDateTime(QDate(2006, 3, 5), QTime(0, 0)), QDateTime(QDate(2006, 3, 5), QTime(8, 5, 1)),
         1234.5}));
    // mid(3) skips the byte-order mark. A date-time at midnight is written as the date alone, and
    // one with a time as the date, a space and the zero-padded time.
    EXPECT_EQ(CsvFromModel(*model).mid(3), QByteArray("d,t,m,n\r\n2006-03-05,2006-03-05,2006-03-05 08:05:01,1234.5\r\n"));
}

// A cell a spreadsheet would run as a formula is written as text; numbers stay
// numbers.
TEST(CsvExport, TextsThatLookLikeFormulasGetALeadingQuote)
{
    // A text starting with =, +, -, @, tab or CR gets an apostrophe, and when it also needs
    // quoting the apostrophe goes inside the quotes. Texts that read as numbers, such as -120.5
    // and -1E-5, are left alone, and so is a formula sign that is not the first character.
    const struct {
        QVariant value;
        const char* field;
    } cases[] = {
        {QStringLiteral("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
        {QStringLiteral("+1+2"), "'+1+2"},
        {QStringLiteral("-2+3"), "'-2+3"},
        {QStringLiteral("@SUM(A1)"), "'@SUM(A1)"},
        {QStringLiteral("\tcmd"), "'\tcmd"},
        {QStringLiteral("\rcmd"), "\"'\rcmd\""},
        {QStringLiteral("-120.5"), "-120.5"},
        {QStringLiteral("-1E-5"), "-1E-5"},
        {-120.5, "-120.5"},
        {QStringLiteral("a=b"), "a=b"},
        {QStringLiteral(" =x"), " =x"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::unique_ptr<QStandardItemModel> model(Model({QStringLiteral("t")}, {c.value}));
        EXPECT_EQ(CsvFromModel(*model).mid(3), QByteArray("t\r\n") + c.field + "\r\n");
    }
}

TEST(CsvExport, AnEmptyTableHasItsTitlesOnly)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("金额")});
    // With no rows, only the titles line follows the mark.
    EXPECT_EQ(CsvFromModel(model), QByteArray("\xEF\xBB\xBF") + QStringLiteral("日期,金额\r\n").toUtf8());
}

TEST(CsvExport, AFileThatCannotBeWrittenIsAnError)
{
    QStandardItemModel model(0, 1);
    // The directory does not exist, so opening the file fails.
    EXPECT_THROW(platform::db::ExportCsv(model, QStringLiteral("/nonexistent-dir/x.csv")), platform::Error);
}

TEST(MoneyToStr, RoundsToCentsAsTheFiguresReadElsewhere)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.00"}, {1234.5, "1234.50"}, {0.1 + 0.2, "0.30"}, {-120.5, "-120.50"},
        {2.675, "2.68"}, {-2.675, "-2.68"}, {-0.001, "0.00"}, {1e9 + 0.005, "1000000000.01"},
    };
    // The expected texts round half away from zero even where the double lies just below the half
    // cent (2.675 gives 2.68), and a negative value under half a cent prints as 0.00 with no sign.
    for (const auto& c : cases)
        EXPECT_EQ(platform::MoneyToStr(c.value).toStdString(), c.text) << c.value;
}
