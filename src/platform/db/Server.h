#pragma once

#include "platform/Errors.h"
#include "platform/db/Engine.h"

#include <QString>
#include <QVariantList>

#include <exception>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace platform::db {

// A statement the database server refused; State() is its five-character
// SQLSTATE code ("23503" for a row another one refers to or that is missing).
class ServerError : public DbError {
public:
    ServerError(QString message, QString state)
        : DbError(std::move(message), FailureOfState(state)), m_state(std::move(state))
    {
    }
    const QString& State() const { return m_state; }

private:
    // What made the server fail, where it is the server or its disk and not the
    // statement, from the SQLSTATE.
    static DbFailure FailureOfState(const QString& state);

    QString m_state;
};

struct ServerResultDeleter {
    void operator()(PGresult* result) const;
};
using ServerResult = std::unique_ptr<PGresult, ServerResultDeleter>;

// Connects to a PostgreSQL server by a connection URI
// (postgresql://user@host:port/dbname). The password comes from libpq's own
// places (PGPASSWORD, ~/.pgpass). Texts travel as UTF-8, dates as ISO.
// The URI may carry the program's own "statement_timeout" (whole seconds, 30
// when absent): how long a statement waits for the server before it is given
// up, by the server and by the program; connecting waits as long, unless the
// URI sets its "connect_timeout". A server that cannot be reached raises a
// ServerOutage, any other failure a DbError, with the server's or the
// library's reason.
// A refusal of the login itself (a wrong name or password, a login the server
// does not let in) raises a ServerError with the server's SQLSTATE.
PGconn* ConnectToServer(const QString& uri);
// The same with a login of its own.
PGconn* ConnectToServer(const QString& uri, const ServerLogin& login);
// The person logged in: from now on every connection to a server that names no
// login of its own (in any thread, the backup's too) logs in as them. An empty
// user goes back to the URI's user.
void UseServerLogin(const ServerLogin& login);
// The SQLSTATEs of a refused login: the password (or the name) was wrong, or
// the login may not connect.
inline const QString kWrongPassword = QStringLiteral("28P01");
inline const QString kLoginRefused = QStringLiteral("28000");
void DisconnectFromServer(PGconn* connection);
bool ServerConnectionOk(PGconn* connection);

// Runs one statement, with the values of its placeholders $1, $2, ... (a null
// value is NULL, anything else goes as its text); a refusal raises a ServerError.
// A lost connection, or a server silent for the connection's timeout, raises
// a ServerOutage; the connection is then of no more use (see WaitForSocket
// for what the windows do meanwhile).
ServerResult ServerExec(PGconn* connection, const QString& statement, const QVariantList& values = {});

// A statement with the values of its placeholders.
struct ServerStatement {
    QString text;
    QVariantList values;
};
// What came back for one statement of a pipeline: its result, or the failure
// ServerExec would raise for it, or neither where the statement was skipped
// after an earlier one failed.
struct ServerAnswer {
    ServerResult result;
    std::exception_ptr failure;
    bool skipped = false;
};
// Runs the statements in turn in one round trip (a pipeline) and returns what
// came back for each; the statements after a failed one are not run. A lost
// connection or a silent server raises its ServerOutage at once.
std::vector<ServerAnswer> ServerExecEach(PGconn* connection, const std::vector<ServerStatement>& statements);
// The same, returning the last one's result; the first failure is raised as
// ServerExec raises it.
ServerResult ServerExecAll(PGconn* connection, const std::vector<ServerStatement>& statements);

} // namespace platform::db
