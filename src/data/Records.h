#pragma once

#include "data/ReceiptFile.h"
#include "data/RowId.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>

#include <vector>

// The rows of the books and of the catalogue as the editors hand them back and
// the services write them: IDs as numbers, amounts as Money, dates as dates.
// They become text only where the writers build their statements.

// An entry of an association's cash-flow book.
struct CashEntry {
    RowId id = kNoRow;
    RowId deptId = kNoRow;
    QDate date;
    RowId typeId = kNoRow;  // its subject
    platform::Money amount;
    QString memo;
    std::vector<Receipts::File> receipts{};  // files to attach with the write
};

// A fixed asset of an association.
struct Asset {
    RowId id = kNoRow;
    RowId deptId = kNoRow;
    QString name;
    QString status;
    platform::Money value;
    QString memo;
    QDate date;  // put into use
    std::vector<Receipts::File> receipts{};  // files to attach with the write
};

// An association of the catalogue.
struct Association {
    RowId id = kNoRow;
    QString name;
    RowId typeId = kNoRow;
    QString manager;
    QString managerTel;
    QString basicThing;
    QDate foundDate;
};
