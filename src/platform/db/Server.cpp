#include "platform/db/Server.h"

#include <libpq-fe.h>

#include <vector>

namespace platform::db {

namespace {

QString Trimmed(const char* text) { return QString::fromUtf8(text).trimmed(); }

[[noreturn]] void FailOnConnection(PGconn* connection)
{
    const QString reason = Trimmed(PQerrorMessage(connection));
    PQfinish(connection);
    throw DbError(reason);
}

} // namespace

void ServerResultDeleter::operator()(PGresult* result) const { PQclear(result); }

PGconn* ConnectToServer(const QString& uri)
{
    PGconn* connection = PQconnectdb(uri.toUtf8().constData());
    if (!connection)
        throw DbError(QStringLiteral("Out of memory while connecting to the server."));
    if (PQstatus(connection) != CONNECTION_OK || PQsetClientEncoding(connection, "UTF8") != 0)
        FailOnConnection(connection);
    PGresult* settings = PQexec(connection, "SET DateStyle TO ISO, YMD");
    const bool settingsOk = PQresultStatus(settings) == PGRES_COMMAND_OK;
    PQclear(settings);
    if (!settingsOk)
        FailOnConnection(connection);
    return connection;
}

void DisconnectFromServer(PGconn* connection) { PQfinish(connection); }

bool ServerConnectionOk(PGconn* connection) { return PQstatus(connection) == CONNECTION_OK; }

ServerResult ServerExec(PGconn* connection, const QString& statement, const QVariantList& values)
{
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    for (const QVariant& value : values) {
        texts.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
        pointers.push_back(value.isNull() ? nullptr : texts.back().constData());
    }
    ServerResult result(values.isEmpty()
                            ? PQexec(connection, statement.toUtf8().constData())
                            : PQexecParams(connection, statement.toUtf8().constData(), int(pointers.size()),
                                           nullptr, pointers.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    if (!result)
        throw DbError(Trimmed(PQerrorMessage(connection)));
    const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    throw ServerError(primary ? Trimmed(primary) : Trimmed(PQresultErrorMessage(result.get())),
                      QString::fromLatin1(state ? state : ""));
}

} // namespace platform::db
