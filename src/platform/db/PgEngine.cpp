#include "platform/db/PgEngine.h"

#include "platform/db/PgDialect.h"
#include "platform/db/Snapshot.h"

#include <libpq-fe.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace platform::db {

namespace {

const QString kBegin = QStringLiteral("BEGIN");

// A result the server has handed over whole: rows are read from it in turn,
// or all at once into a snapshot.
class PgStatement : public Statement {
public:
    explicit PgStatement(ServerResult result) : m_result(std::move(result)) {}

    QStringList Columns() const override
    {
        QStringList columns;
        if (PQresultStatus(m_result.get()) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQnfields(m_result.get()); ++i)
                columns << QString::fromUtf8(PQfname(m_result.get(), i));
        }
        return columns;
    }

    // The server ran it as it was sent.
    void Run() override {}

    bool Next() override
    {
        if (m_row < 0) {
            m_rows = Snapshot(PQnfields(m_result.get()));
            m_rows.AddServerRows(m_result.get());
        }
        return ++m_row < m_rows.Rows();
    }

    void ReadAll(Snapshot& snapshot) override { snapshot.AddServerRows(m_result.get()); }

    // Outside the rows and columns, NULL, as the file's engine answers.
    QVariant Value(int column) const override
    {
        const bool inside = m_row >= 0 && m_row < m_rows.Rows() && column >= 0 && column < PQnfields(m_result.get());
        if (!inside)
            return QVariant(QMetaType::fromType<QString>());
        if (PQftype(m_result.get(), column) == kBytea && !PQgetisnull(m_result.get(), m_row, column))
            return Bytes(column);
        return m_rows.Value(m_row, column);
    }

private:
    // The server's type number of bytes (bytea), which it sends as hex text.
    static constexpr Oid kBytea = 17;

    QByteArray Bytes(int column) const
    {
        const char* text = PQgetvalue(m_result.get(), m_row, column);
        const int length = PQgetlength(m_result.get(), m_row, column);
        if (length < 2 || text[0] != '\\' || text[1] != 'x')
            return QByteArray(text, length);
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    }

private:
    ServerResult m_result;
    Snapshot m_rows;
    int m_row = -1;
};

} // namespace

PgEngine::PgEngine(const ConnectionSettings& settings, std::function<void()> lost)
    : m_settings(settings), m_lost(std::move(lost))
{
}

PgEngine::~PgEngine() { Close(); }

QString PgEngine::Place() const { return m_settings.server; }

void PgEngine::Open()
{
    if (m_server)
        return;
    PGconn* handle = m_settings.login.user.isEmpty() ? ConnectToServer(m_settings.server)
                                                     : ConnectToServer(m_settings.server, m_settings.login);
    try {
        // A table is "ours" by its name as the server schema creates it; all
        // are looked up in one round trip.
        const QStringList& required = m_settings.requiredTables;
        QStringList lookups;
        for (const QString& table : required)
            lookups << QStringLiteral("to_regclass('\"%1\"')").arg(table.toUpper());
        if (!lookups.isEmpty()) {
            const ServerResult found = ServerExec(handle, QStringLiteral("SELECT ") + lookups.join(QLatin1Char(',')));
            for (int i = 0; i < required.size(); ++i) {
                if (PQgetisnull(found.get(), 0, i))
                    throw DbError(QStringLiteral("The database has no table '%1'.").arg(required.at(i)));
            }
        }
    } catch (...) {
        DisconnectFromServer(handle);
        throw;
    }
    m_server = handle;
    m_inTransaction = false;
}

void PgEngine::Close()
{
    m_held.clear();
    EndReadAhead();
    if (!m_server)
        return;
    DisconnectFromServer(m_server);
    m_server = nullptr;
    m_inTransaction = false;
}

// A connection the server has dropped is made again, unless a transaction was
// open on it: its work is lost, and saying so is the caller's business.
void PgEngine::EnsureConnected()
{
    if (m_server && !ServerConnectionOk(m_server) && !m_inTransaction)
        Close();
    Open();
}

// A statement read ahead is answered from what came back for it, its outage
// (a timeout) included.
ServerResult PgEngine::Exec(const QString& statement, const QVariantList& values)
{
    std::optional<Kept> kept = TakeKept(statement, values);
    if (!kept)
        EnsureConnected();
    try {
        if (!kept)
            return Send(statement, values);
        if (kept->failure)
            std::rethrow_exception(kept->failure);
        return std::move(kept->result);
    } catch (const ServerOutage&) {
        Close();
        m_lost();
        throw;
    }
}

// The statements held back go first, in the same round trip, and those to
// read ahead after it.
ServerResult PgEngine::Send(const QString& statement, const QVariantList& values)
{
    std::vector<ServerStatement> statements = std::move(m_held);
    m_held.clear();
    const size_t main = statements.size();
    statements.push_back({statement, values});
    for (const QString& ahead : std::exchange(m_ahead, {}))
        statements.push_back({ahead, {}});
    if (statements.size() == 1)
        return ServerExec(m_server, statement, values);
    std::vector<ServerAnswer> answers = ServerExecEach(m_server, statements);
    for (size_t i = main + 1; i < answers.size(); ++i) {
        if (!answers[i].skipped)
            m_kept.push_back({statements[i].text, std::move(answers[i].result), answers[i].failure});
    }
    for (size_t i = 0; i <= main; ++i) {
        if (answers[i].failure)
            std::rethrow_exception(answers[i].failure);
    }
    return std::move(answers[main].result);
}

std::optional<PgEngine::Kept> PgEngine::TakeKept(const QString& statement, const QVariantList& values)
{
    if (!values.isEmpty())
        return std::nullopt;
    const auto found =
        std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& kept) { return kept.statement == statement; });
    if (found == m_kept.end())
        return std::nullopt;
    Kept kept = std::move(*found);
    m_kept.erase(found);
    return kept;
}

void PgEngine::ReadAhead(const QStringList& statements) { m_ahead = statements; }

void PgEngine::EndReadAhead()
{
    m_ahead.clear();
    m_kept.clear();
}

QString PgEngine::ToEngine(const QString& statement) const { return PgDialect::ToServer(statement); }

std::unique_ptr<Statement> PgEngine::Prepare(const QString& statement, const QVariantList& values)
{
    return std::make_unique<PgStatement>(Exec(statement, values));
}

void PgEngine::RunWithNext(const QString& statement, const QVariantList& values)
{
    if (!m_inTransaction) {
        Exec(statement, values);
        return;
    }
    m_held.push_back({statement, values});
}

void PgEngine::SendHeld()
{
    if (m_held.empty())
        return;
    const ServerStatement last = m_held.back();
    m_held.pop_back();
    Exec(last.text, last.values);
}

bool PgEngine::NothingSent() const { return !m_held.empty() && m_held.front().text == kBegin; }

// The BEGIN waits for the transaction's first statement, and what was read
// ahead no longer stands; a connection the server has dropped is made again
// here, as for any statement outside a transaction.
void PgEngine::Begin()
{
    EndReadAhead();
    EnsureConnected();
    m_held = {{kBegin, {}}};
    m_inTransaction = true;
}

// A transaction that sent nothing has nothing to commit.
void PgEngine::Commit()
{
    if (NothingSent() && m_held.size() == 1) {
        m_held.clear();
        m_inTransaction = false;
        return;
    }
    Exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

// What was held back is dropped; a transaction the server never saw begun
// needs no rollback.
void PgEngine::Rollback()
{
    const bool sent = !NothingSent();
    m_held.clear();
    m_inTransaction = false;
    if (sent)
        Exec(QStringLiteral("ROLLBACK"));
}

void PgEngine::ReadOneState() { RunWithNext(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")); }

// A server takes patterns of any length.
int PgEngine::LikePatternLimit() { return std::numeric_limits<int>::max(); }

// The value the connection last drew from the table's own sequence: a trigger
// of the insert (the audit trail's) may have drawn keys of other tables since.
qint64 PgEngine::LastInsertedKey(const QString& table)
{
    // The sequence found and read in one round trip.
    const ServerResult key = Exec(QStringLiteral("SELECT currval(pg_get_serial_sequence($1, 'ID'))"),
                                  {QStringLiteral("\"%1\"").arg(table.toUpper())});
    return QByteArray(PQgetvalue(key.get(), 0, 0)).toLongLong();
}

// The sequence that numbers a table's keys; the server schema names tables in
// upper case.
QString PgEngine::SequenceOf(const QString& table)
{
    const ServerResult name =
        Exec(QStringLiteral("SELECT pg_get_serial_sequence('\"%1\"', 'ID')").arg(table.toUpper()));
    return QString::fromUtf8(PQgetvalue(name.get(), 0, 0));
}

qint64 PgEngine::LastKeyGiven(const QString& table)
{
    const ServerResult last =
        Exec(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1").arg(SequenceOf(table)));
    return QByteArray(PQgetvalue(last.get(), 0, 0)).toLongLong();
}

void PgEngine::SetLastKeyGiven(const QString& table, qint64 key)
{
    Exec(QStringLiteral("SELECT setval('%1', %2, %3)")
             .arg(SequenceOf(table))
             .arg(qMax<qint64>(key, 1))
             .arg(key > 0 ? QStringLiteral("true") : QStringLiteral("false")));
}

void PgEngine::SetSchemaVersion(int)
{
    throw DbError(QStringLiteral("The server keeps no schema version; its schema is the one it was made with."));
}

// The server's own password method, SCRAM, whatever the server's default.
QString PgEngine::LoginVerifier(const QString& login, const QString& password)
{
    EnsureConnected();
    char* verifier = PQencryptPasswordConn(m_server, password.toUtf8().constData(), login.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw DbError(QString::fromUtf8(PQerrorMessage(m_server)).trimmed());
    const QString text = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    return text;
}

bool PgEngine::LoginAccepted(const QString& login, const QString& password)
{
    try {
        DisconnectFromServer(ConnectToServer(m_settings.server, {login, password}));
        return true;
    } catch (const ServerError& refusal) {
        if (refusal.State() == kWrongPassword)
            return false;
        throw;
    }
}

// The server's cancel request, made ready here since the connection belongs
// to this thread; the request itself needs no part of the connection.
std::function<void()> PgEngine::Stopper()
{
    EnsureConnected();
    const std::shared_ptr<PGcancel> cancel(PQgetCancel(m_server), PQfreeCancel);
    return [cancel] {
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
    };
}

void PgEngine::CopyInto(const QString&, const std::atomic<bool>*)
{
    throw DbError(QStringLiteral("This works on a database file only; the books are on a server."));
}

} // namespace platform::db
