/*
 * Runs SQL for the benchmarks' bare-engine side: on a SQLite file, or on a PostgreSQL server
 * through libpq once UseServer has set a non-empty URI. UseServer has to come before any Floor is
 * made or EngineSql is called, since both read the URI at call time. Run reads every value of
 * every row so its cost matches code that shows the results. Exec runs statements that return
 * nothing, and EngineSql turns the program's SQL into the dialect of the engine in use.
 */
#include "Floor.h"

#include "platform/db/Connection.h"
#include "platform/db/ExactSumFunction.h"
#include "platform/db/PgDialect.h"
#include "platform/db/SqlDialect.h"

#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

QString& ServerUri()
{
    // The URI is process-wide and empty until UseServer is called; empty means file mode.
    static QString uri;
    return uri;
}

// A statement on the server with every value of every row read.
long RunOnServer(PGconn* server, const std::string& statement)
{
    // PQexec runs every statement in the string and returns the last one's result. A failure frees
    // the result and throws with the statement and the server's message.
    PGresult* result = PQexec(server, statement.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(statement + ": " + message);
    }
    // One buffer per thread is reused across values, and DoNotOptimize keeps the compiler from
    // dropping the copy.
    thread_local std::string text;
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            text.assign(PQgetvalue(result, row, column), size_t(PQgetlength(result, row, column)));
            benchmark::DoNotOptimize(text.data());
        }
    }
    PQclear(result);
    return rows;
}

[[noreturn]] void Fail(sqlite3* db, const std::string& what)
{
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

sqlite3* OpenFile(const QString& filePath)
{
    sqlite3* db = nullptr;
    const QByteArray path = filePath.toUtf8();
    // Without the engine's own locking per call, as Qt opens the program's
    // connection: each connection is used by one thread at a time.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // The engine may return a handle that carries the message even when opening fails. With no
        // handle at all, it could not allocate one.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
    }
    // Waits up to 5000 ms on a locked database before failing.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Reads every column of the current row into a plain value.
void ReadRow(sqlite3_stmt* statement)
{
    thread_local std::string text;
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 value = sqlite3_column_int64(statement, i);
            benchmark::DoNotOptimize(value);
            break;
        }
        case SQLITE_FLOAT: {
            double value = sqlite3_column_double(statement, i);
            benchmark::DoNotOptimize(value);
            break;
        }
        case SQLITE_NULL:
            break;
        // Covers both text and blobs: the bytes are copied with their length.
        default: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            text.assign(bytes, size_t(sqlite3_column_bytes(statement, i)));
            benchmark::DoNotOptimize(text.data());
            break;
        }
        }
    }
}

} // namespace

void Floor::UseServer(const QString& uri) { ServerUri() = uri; }
bool Floor::OnServer() { return !ServerUri().isEmpty(); }

// The engine set up as the program's connection sets it up, with its exact SUM;
// a server as libpq connects to it, texts in UTF-8 and dates in ISO form.
Floor::Floor(const QString& filePath)
{
    if (OnServer()) {
        m_server = PQconnectdb(ServerUri().toUtf8().constData());
        if (PQstatus(m_server) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(m_server);
            PQfinish(m_server);
            throw std::runtime_error("cannot connect: " + message);
        }
        PQsetClientEncoding(m_server, "UTF8");
        Exec("SET DateStyle TO ISO, YMD");
        // The file settings below apply only to a local engine.
        return;
    }
    m_db = OpenFile(filePath);
    // Applies the connection's own settings in their order, then the exact SUM, so the measured
    // statements behave as they do on the program's connection.
    for (const QString& setting : platform::db::Connection::EngineSettings())
        Exec(setting.toStdString());
    platform::db::UseExactSum(m_db);
}

Floor::~Floor()
{
    if (m_server)
        PQfinish(m_server);
    else
        sqlite3_close(m_db);
}

long Floor::Run(const std::string& statement)
{
    if (m_server)
        return RunOnServer(m_server, statement);
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_db, statement.c_str(), int(statement.size()), &prepared, nullptr) != SQLITE_OK)
        Fail(m_db, statement);
    long rows = 0;
    int result;
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
        ReadRow(prepared);
        ++rows;
    }
    sqlite3_finalize(prepared);
    // Any final result other than SQLITE_DONE, such as a busy or constraint error, throws with the
    // statement.
    if (result != SQLITE_DONE)
        Fail(m_db, statement);
    return rows;
}

std::string Floor::FirstText(const std::string& statement)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(m_db, statement.c_str(), int(statement.size()), &prepared, nullptr) != SQLITE_OK)
        Fail(m_db, statement);
    std::string text;
    // Reads only the first column of the first row. No row, or a NULL, gives an empty string.
    if (sqlite3_step(prepared) == SQLITE_ROW && sqlite3_column_text(prepared, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0));
    sqlite3_finalize(prepared);
    return text;
}

void Floor::Exec(const std::string& statements)
{
    if (m_server) {
        RunOnServer(m_server, statements);
        return;
    }
    // sqlite3_exec runs each statement of a semicolon-separated string, as the save and restore
    // strings of the delete benchmarks need.
    if (sqlite3_exec(m_db, statements.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(m_db, statements);
}

void Floor::Connect(const QString& filePath)
{
    Floor floor(filePath);
    // Connects and then does one small catalogue read, so start-up includes the first real access.
    // On a server the five tables are looked up; on a file the table list is read.
    if (OnServer())
        floor.Run("SELECT to_regclass('\"T_DEPT\"'), to_regclass('\"T_FIXED_ASSETS\"'), to_regclass('\"T_WASTE_BOOK\"'),"
                  " to_regclass('\"T_WASTE_BOOK_TYPE\"'), to_regclass('\"T_USER\"')");
    else
        floor.Run("SELECT name FROM sqlite_master WHERE type='table'");
}

std::string EngineSql(const QString& statement)
{
    if (Floor::OnServer())
        return platform::db::PgDialect::ToServer(statement).toStdString();
    return platform::db::SqlDialect::ToEngine(statement).toStdString();
}
