#pragma once

#include <QString>

#include "platform/db/TablePieces.h"

class QAbstractItemModel;

namespace platform::db {

// A table as an Excel workbook (.xlsx, written by libxlsxwriter): one sheet,
// the column titles in a bold header row that stays in view when scrolling,
// dates as dates (yyyy-mm-dd, with the time where there is one), amounts as
// numbers with two decimals, every other cell as the text shown, and the
// columns as wide as their content. An amount column is one whose cells are
// all numbers and either show a decimal point or whose title names money
// (金额, 价值, 收入, 支出, 合计, ...). Under the rows a totals row, "合计",
// sums each amount column (a SUM formula, its exact value cached). Where a
// column "收入/支出" says whether a row is income or expense, the amounts are not
// added up as one: three rows, "收入总计", "支出总计" and "合计", give the
// income, the expense and the balance (SUMIF formulas and their difference).
// The file is written through the refused-target check and the atomic write of
// every output file; an Error is raised when it cannot be written, or when the
// rows are more than a sheet holds.
void ExportXlsx(const QAbstractItemModel& model, const QString& filePath);
// The same for a table handed over in pieces, written as they come, so that
// the rows are never held at once. The columns' kinds are judged by the first
// piece; a later cell not of its column's kind is written as its text.
void ExportXlsx(const TablePieces& table, const QString& filePath);

} // namespace platform::db
