#include "platform/db/PgEngine.h"

#include "platform/db/PgDialect.h"
#include "platform/db/Snapshot.h"

#include <libpq-fe.h>

#include <limits>
#include <memory>

namespace platform::db {

namespace {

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

ServerResult PgEngine::Exec(const QString& statement, const QVariantList& values)
{
    EnsureConnected();
    try {
        return ServerExec(m_server, statement, values);
    } catch (const ServerOutage&) {
        Close();
        m_lost();
        throw;
    }
}

QString PgEngine::ToEngine(const QString& statement) const { return PgDialect::ToServer(statement); }

std::unique_ptr<Statement> PgEngine::Prepare(const QString& statement, const QVariantList& values)
{
    return std::make_unique<PgStatement>(Exec(statement, values));
}

void PgEngine::Begin()
{
    Exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void PgEngine::Commit()
{
    Exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void PgEngine::Rollback()
{
    m_inTransaction = false;
    Exec(QStringLiteral("ROLLBACK"));
}

void PgEngine::ReadOneState() { Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")); }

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
