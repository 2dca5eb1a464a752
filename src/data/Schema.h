#pragma once

#include <QString>
#include <QStringList>

// The tables of the program's database and the indexes its statements need.
namespace Schema {

// The version of the schema this program writes, kept in the file's
// PRAGMA user_version. Files made before versions were recorded read 0.
inline constexpr int kVersion = 5;

// The tables every file of ours holds, whatever its version.
QStringList TableNames();
// The statements creating the audit trail T_AUDIT (since version 1).
QStringList AuditTableStatements();
// The column HASH of T_AUDIT that chains its records (since version 2; see
// AuditChain).
QStringList AuditChainStatements();
// The table T_USER_DEPT of the associations each scoped user keeps (since
// version 3; see Scope).
QStringList UserDeptStatements();
// The closed periods: their table and the triggers that keep them closed
// (since version 4; see Periods).
QStringList PeriodStatements();
// The receipts attached to entries and assets, and their bytes (since
// version 4; see Receipts).
QStringList ReceiptStatements();
// The income and expense each closing keeps up to its date, with the
// triggers that keep them right (since version 5; see Periods).
QStringList ClosingSumStatements();
// Every index of the current schema, each created only where it is missing.
QStringList IndexStatements();
// Drops the indexes earlier versions made that no statement's plan uses any
// longer (each was a prefix of a covering index), where a file still has them.
QStringList RetiredIndexStatements();

// Creates a new database file of the current version with one user, whose
// name is kept normalised and whose password is stored hashed. Fails with a
// platform::Error, before anything is written, when the user breaks the user
// rules (Users::CheckNewUser), and when the file exists already or cannot be
// written.
void CreateDatabase(const QString& filePath, const QString& userName,
                    const QString& password, const QString& right);
// The same without a user, for a copy of books that bring their own.
void CreateEmptyDatabase(const QString& filePath);

} // namespace Schema
