#include "data/Migration.h"

#include "data/Audit.h"
#include "data/AuditChain.h"
#include "data/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace Migration {

namespace {

// What each version added to the one before: entry N brings a file of version
// N to version N + 1. Indexes are not listed here: every upgrade gives a file
// all the indexes of the current schema and drops the retired ones.
QStringList ChangesAfter(int version)
{
    switch (version) {
    case 0: return Schema::AuditTableStatements();
    case 1: return Schema::AuditChainStatements();
    case 2: return Schema::UserDeptStatements();
    case 3: return Schema::PeriodStatements() + Schema::ReceiptStatements();
    case 4: return Schema::ClosingSumStatements();
    default: return {};
    }
}

// The statements are written for the file's engine, as they stand.
void Exec(platform::db::Engine& engine, const QString& statement) { engine.Prepare(statement)->Run(); }

// Whether the statement adds a column the table has already: a file whose
// version number was lost is brought up again from the start, and its columns
// stay as they are.
bool AddsAnExistingColumn(platform::db::Engine& engine, const QString& statement)
{
    static const QRegularExpression form(QStringLiteral("^ALTER TABLE (\\w+) ADD COLUMN (\\w+)"));
    const QRegularExpressionMatch match = form.match(statement);
    if (!match.hasMatch())
        return false;
    const auto present = engine.Prepare(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name='%2'")
                                            .arg(match.captured(1), match.captured(2)));
    return present->Next() && present->Integer(0) > 0;
}

// Records written before the trail was chained get their links in the order
// of their keys, so that the chain covers the whole trail from the upgrade on.
void ChainEarlierRecords(platform::db::Connection& db)
{
    platform::db::Query records(&db);
    records.SetSQL(QStringLiteral("SELECT ") + AuditChain::Columns().join(QLatin1Char(','))
                   + QStringLiteral(" FROM T_AUDIT ORDER BY ID"));
    records.Open();
    platform::db::Query link(&db);
    link.SetSQL(QStringLiteral("UPDATE T_AUDIT SET HASH=? WHERE ID=?"));
    QString previous;
    for (records.First(); !records.Eof(); records.Next()) {
        QStringList values;
        for (int column = 0; column < records.FieldCount(); ++column)
            values << records.Fields(column).AsString();
        previous = AuditChain::Link(previous, values);
        link.SetParameters({previous, values.first().toLongLong()});
        link.ExecSQL();
    }
}

QString VersionText(int version) { return QStringLiteral("版本 %1").arg(version); }

} // namespace

NewerFileError::NewerFileError(int fileVersion)
    : Error(QStringLiteral("The database file is of version %1; this program knows versions up to %2.")
                .arg(fileVersion)
                .arg(Schema::kVersion)),
      m_fileVersion(fileVersion)
{
}

// Books on a server get the schema of the program's version when they are made
// (varnholt-db init); the server keeps no version, and there is no older server
// schema to upgrade.
int FileVersion(platform::db::Connection& db) { return db.GetEngine().SchemaVersion().value_or(Schema::kVersion); }

bool NeedsUpgrade(platform::db::Connection& db)
{
    const int version = FileVersion(db);
    if (version > Schema::kVersion)
        throw NewerFileError(version);
    return version < Schema::kVersion;
}

void Upgrade(platform::db::Connection& db)
{
    if (!NeedsUpgrade(db))
        return;
    const int from = FileVersion(db);
    platform::db::Transaction transaction(db);
    platform::db::Engine& engine = db.GetEngine();
    for (int version = from; version < Schema::kVersion; ++version) {
        for (const QString& statement : ChangesAfter(version)) {
            if (!AddsAnExistingColumn(engine, statement))
                Exec(engine, statement);
        }
    }
    for (const QString& statement : Schema::IndexStatements() + Schema::RetiredIndexStatements())
        Exec(engine, statement);
    if (from < 2)
        ChainEarlierRecords(db);
    engine.SetSchemaVersion(Schema::kVersion);
    Audit::RecordEvent(db, Audit::kUpgrade, VersionText(from), VersionText(Schema::kVersion));
    transaction.Commit();
}

} // namespace Migration
