#pragma once

#include "data/ReceiptFile.h"
#include "data/RowId.h"
#include "data/Write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::db {
class Connection;
}

// Receipts (凭证): scans, photos and PDFs attached to a cash-flow entry or a
// fixed asset, kept in the books. T_ATTACHMENT holds each one's file name,
// type, size and SHA-256, and is audited like the books (the trail names the
// file and its hash); its bytes lie in T_ATTACHMENT_DATA, read only when the
// receipt is viewed or saved, and never put in the trail. A row's receipts go
// with it when it is deleted, in the same transaction.
namespace Receipts {

// A receipt as the lists show it, without its bytes.
struct Receipt {
    RowId id = kNoRow;
    QString name;
    QString type;
    qint64 size = 0;
    QString sha256;
};

// The receipts of a row of T_WASTE_BOOK or T_FIXED_ASSETS, in the order added.
std::vector<Receipt> Of(platform::db::Connection& db, const QString& table, RowId rowId);
// A receipt's bytes.
QByteArray Bytes(platform::db::Connection& db, RowId receiptId);

// Attaches checked files to a row, inside the caller's transaction, each with
// its record in the audit trail.
void AttachInTransaction(platform::db::Connection& db, const QString& table, RowId rowId,
                         const std::vector<File>& files);
// Deletes the receipts of the rows a condition on the table selects ("ID=5",
// "DEPTID=3"), inside the caller's transaction, audited.
void DeleteOfRows(platform::db::Connection& db, const QString& table, const QString& condition);
// Removes one receipt, by a user who may edit; refused like a change of its
// row inside a closed period.
Outcome Remove(platform::db::Connection& db, RowId receiptId);

// The statement the paperclip column of a book reads: "1" for a row with
// receipts, "" otherwise; the row's table has the alias A.
QString PaperclipColumn(const QString& table);

// The file's tables and triggers (SQLite).
QStringList FileStatements();
// The server's tables and rules, and then their grants and audit trigger.
void CreateOnServer(platform::db::Connection& server);
// The rule that a deleted entry or asset takes its receipts with it, once per
// deleting statement (books made before ran it once per row: their triggers
// are dropped first).
void FollowDeletionsOnServer(platform::db::Connection& server);
void ProtectOnServer(platform::db::Connection& server);

} // namespace Receipts
