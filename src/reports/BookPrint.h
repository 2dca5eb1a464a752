#pragma once

#include "platform/TablePrinter.h"

#include <QDate>

// What the finance window shows, as a printed document: the two books of the
// association shown, with their totals, or the search results when no
// association is shown. For an association, only the rows of the period from
// to (both days included) are printed, with the totals of those rows; an
// invalid date leaves that end open.
platform::PrintDocument FinanceWindowDocument(const QDate& from = QDate(), const QDate& to = QDate());

// The file name proposed for the finance window's exports, without extension.
QString FinanceWindowFileName();

// The commands "打印帐簿..." and "帐簿导出为PDF...": for an association they
// first ask for the period, the current year unless the user chooses another;
// a cancelled question prints nothing.
void PrintFinanceWindow();
void SaveFinanceWindowAsPdf();
