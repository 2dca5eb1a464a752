#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform::db {

// A copy of a database may leave out its non-unique indexes (those made by
// CREATE INDEX without UNIQUE): they hold nothing but what their tables hold,
// are made again exactly from their statements, and take most of the pages of
// a large book. Such a copy keeps a record of them: their CREATE statements,
// in the order the file had them, and the file's own application id. The file
// itself carries a mark in that header field instead, so that a copy whose
// record went missing is told from one that never left anything out.

// Drops the non-unique indexes of the database file `path`, their pages
// overwritten with zeros (they compress to nearly nothing), and marks the
// file; returns the record to keep with it. A file without such indexes is
// left as it is, with an empty record. The file is a scratch copy: it is
// changed without a journal, and is of no use after a failure (a DbError,
// also when a stop is requested through `stop`).
QByteArray LeaveOutIndexes(const QString& path, const std::atomic<bool>* stop = nullptr);

// Makes the indexes of `record` again in the file `path` that LeaveOutIndexes
// left them out of, in one transaction, and gives the file back its own
// application id. A file that left nothing out, with an empty record, stays
// as it is. Fails with a DbError that says why (see RecordProblems).
void RebuildIndexes(const QString& path, const QByteArray& record);

// What keeps `record` from making the left-out indexes of the file `path`
// again, the file read as it is: a record that is missing or damaged, one that
// belongs to no file that left indexes out, or a statement that is no CREATE
// INDEX or does not fit the file's tables. Empty when it fits.
QStringList RecordProblems(const QString& path, const QByteArray& record);

} // namespace platform::db
