#pragma once

#include "platform/db/Engine.h"
#include "platform/db/Server.h"

#include <functional>

namespace platform::db {

// The books on a PostgreSQL server, through libpq (see ConnectToServer and
// ServerExec): statements are sent without blocking and given up after the
// connection's timeout. A statement that finds the server gone or silent
// drops the connection and calls `lost` before its ServerOutage goes on; a
// connection the server has dropped is made again at the next use, unless a
// transaction was open on it. A server's result is read whole.
class PgEngine : public Engine {
public:
    PgEngine(const ConnectionSettings& settings, std::function<void()> lost);
    ~PgEngine() override;

    void Open() override;
    void Close() override;
    bool Connected() const override { return m_server != nullptr; }
    void EnsureConnected() override;
    QString Place() const override;
    QString FilePath() const override { return QString(); }

    QString ToEngine(const QString& statement) const override;
    std::unique_ptr<Statement> Prepare(const QString& statement, const QVariantList& values = {}) override;

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void ReadOneState() override;

    int LikePatternLimit() override;
    qint64 LastInsertedKey(const QString& table) override;
    qint64 LastKeyGiven(const QString& table) override;
    void SetLastKeyGiven(const QString& table, qint64 key) override;
    QString RowVersion() const override { return QStringLiteral("xmin::text"); }
    QString RowLock() const override { return QStringLiteral("FOR UPDATE"); }
    bool NullsFirst() const override { return false; }
    std::optional<int> SchemaVersion() override { return std::nullopt; }
    void SetSchemaVersion(int version) override;
    QStringList QuickCheck() override { return {}; }
    bool CopiesIntoFile() const override { return false; }
    bool KeepsAuditTrail() const override { return true; }
    bool ChecksLogins() const override { return true; }
    QString LoginVerifier(const QString& login, const QString& password) override;
    bool LoginAccepted(const QString& login, const QString& password) override;
    void CopyInto(const QString& path, const std::atomic<bool>* stop) override;
    std::function<void()> Stopper() override;

private:
    ServerResult Exec(const QString& statement, const QVariantList& values = {});
    QString SequenceOf(const QString& table);

    const ConnectionSettings& m_settings;
    std::function<void()> m_lost;
    PGconn* m_server = nullptr;
};

} // namespace platform::db
