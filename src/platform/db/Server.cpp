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

DbFailure ServerError::FailureOfState(const QString& state)
{
    if (state == QLatin1String("53100"))
        return DbFailure::DiskFull;
    if (state == QLatin1String("25006"))
        return DbFailure::ReadOnly;
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return DbFailure::Locked;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return DbFailure::Damaged;
    if (state == QLatin1String("42703"))
        return DbFailure::MissingColumn;
    return DbFailure::Other;
}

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
    // Always through the extended protocol, which takes one statement only, as
    // the file's engine does: a text of several statements is refused whole.
    ServerResult result(PQexecParams(connection, statement.toUtf8().constData(), int(pointers.size()), nullptr,
                                     pointers.data(), nullptr, nullptr, 0));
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
