#pragma once

#include "platform/db/Engine.h"
#include "platform/db/Server.h"

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace platform::db {

// The books on a PostgreSQL server, through libpq (see ConnectToServer and
// ServerExec): statements are sent without blocking and given up after the
// connection's timeout. A statement that finds the server gone or silent
// drops the connection and calls `lost` before its ServerOutage goes on; a
// connection the server has dropped is made again at the next use, unless a
// transaction was open on it. A server's result is read whole.
// A transaction's statements whose results no one reads go to the server with
// the next one that is awaited, in one pipeline: a write, its audit's settings,
// its BEGIN and its COMMIT cost one or two round trips, not one each.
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
    void RunWithNext(const QString& statement, const QVariantList& values = {}) override;
    void SendHeld() override;
    void ReadAhead(const QStringList& statements) override;
    void EndReadAhead() override;
    bool RoundTripsCost() const override { return true; }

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
    // What came back for a statement read ahead.
    struct Kept {
        QString statement;
        ServerResult result;
        std::exception_ptr failure;
    };

    ServerResult Exec(const QString& statement, const QVariantList& values = {});
    ServerResult Send(const QString& statement, const QVariantList& values);
    std::optional<Kept> TakeKept(const QString& statement, const QVariantList& values);
    QString SequenceOf(const QString& table);
    // Whether the open transaction has sent nothing yet: its BEGIN is still held.
    bool NothingSent() const;

    const ConnectionSettings& m_settings;
    std::function<void()> m_lost;
    PGconn* m_server = nullptr;
    // The statements of the open transaction not sent yet (see RunWithNext),
    // the transaction's BEGIN among them until the first is sent.
    std::vector<ServerStatement> m_held;
    // The statements to read ahead with the next one, and what came back for
    // those read ahead.
    QStringList m_ahead;
    std::vector<Kept> m_kept;
};

} // namespace platform::db
