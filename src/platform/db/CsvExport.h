#pragma once

#include <QByteArray>
#include <QString>

#include "platform/db/TablePieces.h"

class QAbstractItemModel;

namespace platform::db {

// A table as CSV that spreadsheet programs open with every character intact:
// UTF-8 with a byte order mark, "," between fields, CRLF after each record,
// fields quoted (quotes doubled) where they hold a comma, quote or line break.
// A text beginning with "=", "+", "-", "@", a tab or a carriage return gets a
// leading "'", so that a spreadsheet shows it as text rather than running it
// as a formula; numbers, negative ones included, are written as numbers.
// The first record holds the column titles; dates are written yyyy-MM-dd and
// numbers with "." as the decimal point.
QByteArray CsvFromModel(const QAbstractItemModel& model);

// Writes CsvFromModel to the file; raises an Error when it cannot be written.
void ExportCsv(const QAbstractItemModel& model, const QString& filePath);
// The same for a table handed over in pieces, each written as it comes: the
// titles of the first piece, then the rows of every piece.
void ExportCsv(const TablePieces& table, const QString& filePath);

} // namespace platform::db
