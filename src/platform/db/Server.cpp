#include "platform/db/Server.h"

#include "platform/Background.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QRegularExpression>

#include <cstdlib>
#include <exception>
#include <unordered_map>
#include <vector>

namespace platform::db {

namespace {

const QString kTimeoutKey = QStringLiteral("statement_timeout");
const int kDefaultTimeoutSeconds = 30;

// How long each statement of a connection may wait for the server, in seconds.
QMutex timeoutsMutex;
std::unordered_map<const PGconn*, int> timeouts;

int TimeoutSeconds(const PGconn* connection)
{
    const QMutexLocker locker(&timeoutsMutex);
    const auto found = timeouts.find(connection);
    return found == timeouts.end() ? kDefaultTimeoutSeconds : found->second;
}

QString Trimmed(const char* text) { return QString::fromUtf8(text).trimmed(); }

QString Unreachable()
{
    return QStringLiteral("无法连接数据库服务器，本次操作没有执行。\r"
                          "请检查网络是否畅通、服务器是否在运行，稍后再试；下一次操作时程序会重新连接。");
}

QString Lost()
{
    return QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成。\r"
                          "下一次操作时程序会重新连接服务器。如果刚才是在保存修改，"
                          "连接恢复后请重新读取账目，核对修改是否已保存。");
}

QString NoAnswer(int seconds)
{
    return QStringLiteral("数据库服务器在 %1 秒内没有回答，本次操作已中止。\r"
                          "服务器可能正忙或已停止响应，也可能是网络中断。下一次操作时程序会重新连接服务器。"
                          "如果刚才是在保存修改，连接恢复后请重新读取账目，核对修改是否已保存。")
        .arg(seconds);
}

QString NoAnswerReason(int seconds)
{
    return QStringLiteral("No answer from the server within %1 s.").arg(seconds);
}

// The program's own setting of a connection URI, "statement_timeout" (whole
// seconds), taken out before libpq, which knows no such key, reads the URI.
struct Address {
    QByteArray uri;
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

Address ReadAddress(const QString& uri)
{
    const qsizetype query = uri.indexOf(QLatin1Char('?'));
    if (query < 0)
        return {uri.toUtf8(), kDefaultTimeoutSeconds};
    Address address;
    QStringList kept;
    for (const QString& item : uri.mid(query + 1).split(QLatin1Char('&'))) {
        if (!item.startsWith(kTimeoutKey + QLatin1Char('='))) {
            kept << item;
            continue;
        }
        bool number = false;
        address.timeoutSeconds = item.mid(kTimeoutKey.size() + 1).toInt(&number);
        if (!number || address.timeoutSeconds <= 0)
            throw DbError(QStringLiteral("The database URI's %1 must be a whole number of seconds above 0, not '%2'.")
                              .arg(kTimeoutKey, item.mid(kTimeoutKey.size() + 1)));
    }
    address.uri = (kept.isEmpty() ? uri.left(query) : uri.left(query + 1) + kept.join(QLatin1Char('&'))).toUtf8();
    return address;
}

// The connect timeout the connection was made with: libpq keeps it only for
// connecting in one blocking call, so a connection made step by step keeps it
// itself.
int ConnectTimeoutSeconds(PGconn* connection)
{
    int seconds = kDefaultTimeoutSeconds;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (qstrcmp(option->keyword, "connect_timeout") == 0 && option->val && std::atoi(option->val) > 0)
            seconds = std::atoi(option->val);
    }
    PQconninfoFree(options);
    return seconds;
}

QMutex loginMutex;
ServerLogin sessionLogin;

ServerLogin SessionLogin()
{
    const QMutexLocker locker(&loginMutex);
    return sessionLogin;
}

// A server that answered and refused the login says why with its SQLSTATE,
// which the connection's verbose messages carry ("FATAL:  28P01: ..."), in
// whatever language the server speaks; a connection that never reached a
// server has none and is an outage.
[[noreturn]] void FailToConnect(PGconn* connection)
{
    const QString message = Trimmed(PQerrorMessage(connection));
    // Five letters or digits, at least one a digit: not the severity's word.
    static const QRegularExpression state(QStringLiteral(":\\s+((?=[0-9A-Z]{0,4}[0-9])[0-9A-Z]{5}):\\s"));
    const QRegularExpressionMatch found = state.match(message);
    if (found.hasMatch())
        throw ServerError(message, found.captured(1));
    throw ServerOutage(message, Unreachable());
}

// Connects step by step, waiting on the socket between the steps, so that the
// windows go on painting while a server is slow to answer.
void CompleteConnection(PGconn* connection)
{
    if (PQstatus(connection) == CONNECTION_BAD)
        throw ServerOutage(Trimmed(PQerrorMessage(connection)), Unreachable());
    const int seconds = ConnectTimeoutSeconds(connection);
    const QDeadlineTimer deadline(seconds * 1000);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED)
            FailToConnect(connection);
        const SocketWait wait = state == PGRES_POLLING_WRITING ? SocketWait::ReadOrWrite : SocketWait::Read;
        if (!WaitForSocket(PQsocket(connection), wait, int(deadline.remainingTime())))
            throw ServerOutage(NoAnswerReason(seconds), Unreachable());
        state = PQconnectPoll(connection);
    }
}

// A failure of the connection itself, as opposed to the statement.
[[noreturn]] void FailConnection(PGconn* connection)
{
    throw ServerOutage(Trimmed(PQerrorMessage(connection)), Lost());
}

// Waits until the server has everything sent and has answered the statement:
// read or written, the socket must move within the timeout.
void AwaitAnswer(PGconn* connection)
{
    const int seconds = TimeoutSeconds(connection);
    const auto waitFor = [&](SocketWait wait) {
        if (PQsocket(connection) < 0)
            FailConnection(connection);
        if (!WaitForSocket(PQsocket(connection), wait, seconds * 1000))
            throw ServerOutage(NoAnswerReason(seconds), NoAnswer(seconds));
        if (!PQconsumeInput(connection))
            FailConnection(connection);
    };
    for (int pending = PQflush(connection); pending != 0; pending = PQflush(connection)) {
        if (pending < 0)
            FailConnection(connection);
        waitFor(SocketWait::ReadOrWrite);
    }
    while (PQisBusy(connection))
        waitFor(SocketWait::Read);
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

// Keepalives find a connection whose server has gone while it was idle; the
// URI may set other values, and a login given here takes the place of the
// URI's user. Texts travel as UTF-8 whatever the URI says.
PGconn* ConnectToServer(const QString& uri, const ServerLogin& login)
{
    const Address address = ReadAddress(uri);
    const QByteArray timeout = QByteArray::number(address.timeoutSeconds);
    const QByteArray user = login.user.toUtf8();
    const QByteArray password = login.password.toUtf8();
    std::vector<const char*> keys = {"connect_timeout", "keepalives",      "keepalives_idle", "keepalives_interval",
                                     "keepalives_count", "dbname",         "client_encoding"};
    std::vector<const char*> values = {timeout.constData(), "1", "10", "5", "3", address.uri.constData(), "UTF8"};
    // Later keys win over the URI's.
    if (!login.user.isEmpty()) {
        keys.insert(keys.end(), {"user", "password"});
        values.insert(values.end(), {user.constData(), password.constData()});
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!connection)
        throw DbError(QStringLiteral("Out of memory while connecting to the server."));
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    {
        const QMutexLocker locker(&timeoutsMutex);
        timeouts[connection] = address.timeoutSeconds;
    }
    try {
        CompleteConnection(connection);
        PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
        if (PQsetnonblocking(connection, 1) != 0)
            FailConnection(connection);
        // The server gives up a statement after the same time as the program.
        ServerExec(connection,
                   QStringLiteral("SELECT set_config('DateStyle', 'ISO, YMD', false),"
                                  " set_config('statement_timeout', $1, false)"),
                   {QStringLiteral("%1s").arg(address.timeoutSeconds)});
    } catch (...) {
        DisconnectFromServer(connection);
        throw;
    }
    return connection;
}

PGconn* ConnectToServer(const QString& uri) { return ConnectToServer(uri, SessionLogin()); }

void UseServerLogin(const ServerLogin& login)
{
    const QMutexLocker locker(&loginMutex);
    sessionLogin = login;
}

void DisconnectFromServer(PGconn* connection)
{
    {
        const QMutexLocker locker(&timeoutsMutex);
        timeouts.erase(connection);
    }
    PQfinish(connection);
}

bool ServerConnectionOk(PGconn* connection) { return PQstatus(connection) == CONNECTION_OK; }

namespace {

// A statement's values as libpq takes them: bytes as they are, in the binary
// format; every other value as text.
struct BoundValues {
    explicit BoundValues(const QVariantList& values)
    {
        texts.reserve(values.size());
        for (const QVariant& value : values) {
            const bool bytes = value.typeId() == QMetaType::QByteArray;
            texts.push_back(value.isNull() ? QByteArray() : bytes ? value.toByteArray() : value.toString().toUtf8());
            pointers.push_back(value.isNull() ? nullptr : texts.back().constData());
            lengths.push_back(int(texts.back().size()));
            formats.push_back(bytes ? 1 : 0);
        }
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// Always through the extended protocol, which takes one statement only, as
// the file's engine does: a text of several statements is refused whole.
void Send(PGconn* connection, const ServerStatement& statement)
{
    const BoundValues bound(statement.values);
    if (!PQsendQueryParams(connection, statement.text.toUtf8().constData(), int(bound.pointers.size()), nullptr,
                           bound.pointers.data(), bound.lengths.data(), bound.formats.data(), 0)) {
        if (!ServerConnectionOk(connection))
            FailConnection(connection);
        throw DbError(Trimmed(PQerrorMessage(connection)));
    }
}

// The next result, awaited on the socket; none at the end of a statement's results.
ServerResult NextResult(PGconn* connection)
{
    AwaitAnswer(connection);
    return ServerResult(PQgetResult(connection));
}

// The failure a statement's result stands for, as an exception; none where it succeeded.
std::exception_ptr FailureOf(PGconn* connection, const ServerResult& result)
{
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return nullptr;
    if (!ServerConnectionOk(connection))
        return std::make_exception_ptr(ServerOutage(
            result ? Trimmed(PQresultErrorMessage(result.get())) : Trimmed(PQerrorMessage(connection)), Lost()));
    if (!result)
        return std::make_exception_ptr(DbError(Trimmed(PQerrorMessage(connection))));
    const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    const QString state = QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE));
    const QString message = primary ? Trimmed(primary) : Trimmed(PQresultErrorMessage(result.get()));
    // The server gave the statement up after the connection's timeout.
    if (state == QLatin1String("57014"))
        return std::make_exception_ptr(ServerOutage(message, NoAnswer(TimeoutSeconds(connection))));
    return std::make_exception_ptr(ServerError(message, state));
}

} // namespace

// Sent without blocking, and the answer awaited on the socket, so that a
// server that has stopped answering is given up after the connection's timeout.
ServerResult ServerExec(PGconn* connection, const QString& statement, const QVariantList& values)
{
    Send(connection, {statement, values});
    ServerResult result = NextResult(connection);
    // The end of the statement's results.
    while (NextResult(connection)) {
    }
    if (const std::exception_ptr failure = FailureOf(connection, result))
        std::rethrow_exception(failure);
    return result;
}

// Sent as one pipeline, ended by a sync: the server runs the statements in
// turn and skips those after a failed one, up to the sync. Every result is
// read, so that the connection is ready for the next statement whatever failed.
std::vector<ServerAnswer> ServerExecEach(PGconn* connection, const std::vector<ServerStatement>& statements)
{
    if (!PQenterPipelineMode(connection))
        throw DbError(Trimmed(PQerrorMessage(connection)));
    for (const ServerStatement& statement : statements)
        Send(connection, statement);
    if (!PQpipelineSync(connection))
        FailConnection(connection);
    std::vector<ServerAnswer> answers;
    answers.reserve(statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        ServerAnswer answer;
        answer.result = NextResult(connection);
        answer.skipped = PQresultStatus(answer.result.get()) == PGRES_PIPELINE_ABORTED;
        if (!answer.skipped)
            answer.failure = FailureOf(connection, answer.result);
        while (NextResult(connection)) {
        }
        answers.push_back(std::move(answer));
    }
    const ServerResult sync = NextResult(connection);
    if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(connection)) {
        if (!ServerConnectionOk(connection))
            FailConnection(connection);
        throw DbError(Trimmed(PQerrorMessage(connection)));
    }
    return answers;
}

ServerResult ServerExecAll(PGconn* connection, const std::vector<ServerStatement>& statements)
{
    std::vector<ServerAnswer> answers = ServerExecEach(connection, statements);
    for (const ServerAnswer& answer : answers) {
        if (answer.failure)
            std::rethrow_exception(answer.failure);
    }
    return std::move(answers.back().result);
}

} // namespace platform::db
