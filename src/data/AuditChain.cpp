/*
 * Builds and checks the hash chain over T_AUDIT. Link prefixes a record's joined column texts with
 * the previous record's hash and returns the hex SHA-256 from libsodium. Head reads the newest
 * stored hash so a writer can extend the chain. Verify replays Link over every record in ID order
 * and stops at the first stored HASH that differs.
 */
#include "data/AuditChain.h"

#include "platform/db/Query.h"

#include <sodium.h>

namespace AuditChain {

namespace {

// Separators that no record's text holds: between the previous hash and the
// content, and between the columns.
const QChar kAfterPrevious(0x1e);
const QChar kBetweenColumns(0x1f);

} // namespace

QStringList Columns()
{
    return {QStringLiteral("ID"),         QStringLiteral("AUDIT_TIME"), QStringLiteral("USER_ID"),
            QStringLiteral("USER_NAME"),  QStringLiteral("ACTION"),     QStringLiteral("TABLE_NAME"),
            QStringLiteral("ROW_ID"),     QStringLiteral("DEPTID"),     QStringLiteral("BEFORE_VALUES"),
            QStringLiteral("AFTER_VALUES")};
}

QString Link(const QString& previous, const QStringList& values)
{
    // Distinct separators keep text from moving unnoticed between the previous hash and the
    // columns, or between columns.
    const QByteArray text = (previous + kAfterPrevious + values.join(kBetweenColumns)).toUtf8();
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()));
    // The 32 digest bytes become 64 lowercase hex characters, the form compared with stored HASH
    // text.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toHex());
}

QString Head(platform::db::Connection& db)
{
    platform::db::Query head(&db);
    head.SetSQL(QStringLiteral("SELECT HASH FROM T_AUDIT ORDER BY ID DESC LIMIT 1"));
    head.Open();
    return head.Eof() ? QString() : head.Fields(0).AsString();
}

Verdict Verify(platform::db::Connection& db)
{
    platform::db::Query records(&db);
    records.SetSQL(QStringLiteral("SELECT ") + Columns().join(QLatin1Char(','))
                   + QStringLiteral(",HASH FROM T_AUDIT ORDER BY ID"));
    records.Open();
    // HASH is selected after the Columns() list, so its index is the column count, 10.
    const int hashColumn = static_cast<int>(Columns().size());
    Verdict verdict;
    for (records.First(); !records.Eof(); records.Next()) {
        QStringList values;
        for (int column = 0; column < hashColumn; ++column)
            values << records.Fields(column).AsString();
        const QString stored = records.Fields(hashColumn).AsString();
        // verdict.head starts empty, so the first record is checked as the start of the chain.
        // Each matching record's hash becomes the previous one for the next.
        if (stored != Link(verdict.head, values)) {
            verdict.sound = false;
            verdict.firstBadId = values.first();
            // A missing hash is reported apart from a mismatch. The ID is column 0.
            verdict.problem = stored.isEmpty()
                                  ? QStringLiteral("记录 %1 没有校验值：它不是由本程序或数据库服务器写入的。").arg(values.first())
                                  : QStringLiteral("记录 %1 与它前面的记录接不上：它被改动过，或它前面的记录被删除过，"
                                                   "或它是后来插入的。")
                                        .arg(values.first());
            return verdict;
        }
        verdict.head = stored;
        ++verdict.records;
    }
    return verdict;
}

} // namespace AuditChain
