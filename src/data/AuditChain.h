#pragma once

#include <QString>
#include <QStringList>

namespace platform::db {
class Connection;
}

// Tamper evidence for the audit trail: every record of T_AUDIT carries in HASH
// the SHA-256 (hex) of the previous record's HASH and its own content, so that
// a record changed, removed or slipped in between breaks the chain from there
// on. The file's writer hashes its records as it adds them; a server hashes
// them itself when the write commits (see ServerSchema). Both make the same
// text of a record, so either engine's chain is checked here.
namespace AuditChain {

// The columns a record's hash covers, in the order they are joined.
QStringList Columns();
// The hash of a record whose columns (as Columns() lists them) hold these
// texts, NULL read as "", following the record whose hash is `previous` (""
// for the first record).
QString Link(const QString& previous, const QStringList& values);

// The hash of the newest record, "" for an empty trail.
QString Head(platform::db::Connection& db);

// What walking the chain found.
struct Verdict {
    bool sound = true;
    qint64 records = 0;  // the records walked
    QString head;        // the hash of the last record walked
    QString firstBadId;  // the first record that does not follow the one before
    QString problem;     // why, in words
};
// Walks every record in the order of their IDs and checks each hash.
Verdict Verify(platform::db::Connection& db);

} // namespace AuditChain
