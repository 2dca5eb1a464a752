/*
 * Turns a Qt item model into CSV text. Text renders each display value, AsText guards cells that
 * look like formulas, Field quotes, and AppendRecord joins one record. CsvFromModel builds the
 * whole document in memory. The TablePieces overload of ExportCsv streams through WriteOutputFile
 * instead: the byte order mark once, the titles of the first piece only, then each piece's rows as
 * it arrives.
 */
#include "platform/db/CsvExport.h"

#include "platform/Conversions.h"
#include "platform/db/OutputFile.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QStringList>

#include <algorithm>

namespace platform::db {

namespace {

QString Text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // A timestamp exactly at midnight is written as its date alone; any other time adds hours,
        // minutes and seconds after a space.
        return dateTime.time() == QTime(0, 0)
                   ? DateToStr(dateTime.date())
                   : DateToStr(dateTime.date()) + dateTime.toString(QStringLiteral(" HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    default:
        return value.toString();
    }
}

// A spreadsheet takes a cell beginning with one of these for a formula (or
// strips the blank); such a text gets a leading "'" so that it shows as text.
// Numbers, negative ones included, stay numbers.
QString AsText(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Example: "-x" becomes "'-x", while a negative number accepted by IsNumber and a text such as
    // "abc" pass unchanged.
    if (text.isEmpty() || !formulaStarts.contains(text.front()) || IsNumber(text))
        return text;
    return QLatin1Char('\'') + text;
}

QString Field(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    // Example: a"b is written as "a""b" in quotes; a field without a comma, quote, CR or LF is
    // written bare.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void AppendRecord(QString& out, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << Field(AsText(field));
    out += quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

} // namespace

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QString TitlesRecord(const QAbstractItemModel& model)
{
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << Text(model.headerData(column, Qt::Horizontal, Qt::DisplayRole));
    QString out;
    AppendRecord(out, titles);
    return out;
}

QString RowRecords(const QAbstractItemModel& model)
{
    QString out;
    const int columns = model.columnCount();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < columns; ++column)
            fields << Text(model.data(model.index(row, column), Qt::DisplayRole));
        AppendRecord(out, fields);
    }
    return out;
}

} // namespace

QByteArray CsvFromModel(const QAbstractItemModel& model)
{
    return kByteOrderMark + (TitlesRecord(model) + RowRecords(model)).toUtf8();
}

void ExportCsv(const QAbstractItemModel& model, const QString& filePath)
{
    ExportCsv(WholeModel(model), filePath);
}

void ExportCsv(const TablePieces& table, const QString& filePath)
{
    WriteOutputFile(filePath, [&table](QIODevice& file) {
        file.write(kByteOrderMark);
        bool first = true;
        table([&](const QAbstractItemModel& piece) {
            // Titles come only from the first piece, so all pieces are taken to share its columns;
            // with no pieces the file holds just the byte order mark.
            if (first)
                file.write(TitlesRecord(piece).toUtf8());
            first = false;
            file.write(RowRecords(piece).toUtf8());
        });
    });
}

} // namespace platform::db
