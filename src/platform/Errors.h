#pragma once

#include <QString>
#include <exception>

namespace platform {

// The one exception type of the program: a text the top-level report shows.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// What made the database engine fail, where it is the file or the machine and
// not the statement: the file or its folder is read-only, the disk is full,
// another program locks the file, the file is damaged, or it lacks a column.
enum class DbFailure { Other, ReadOnly, DiskFull, Locked, Damaged, MissingColumn };

// Raised by the database layer; carries the engine's own message and what made
// the engine fail.
class DbError : public Error {
public:
    explicit DbError(QString message, DbFailure failure = DbFailure::Other)
        : Error(std::move(message)), m_failure(failure)
    {
    }
    DbFailure Failure() const { return m_failure; }

private:
    DbFailure m_failure;
};

// The database server cannot be reached, dropped the connection, or gave no
// answer in time. The user's action cannot go on: the error ends it, and the
// one box of the top-level report says what happened in the user's words
// (Told()), with the client library's reason (message()) behind its details.
class ServerOutage : public DbError {
public:
    ServerOutage(QString reason, QString told) : DbError(std::move(reason)), m_told(std::move(told)) {}
    const QString& Told() const { return m_told; }

private:
    QString m_told;
};

// Raised when the ID of "no selection" is read from a list or combo box.
class ListIndexError : public Error {
public:
    explicit ListIndexError(int index)
        : Error(QStringLiteral("List index out of bounds (%1)").arg(index)) {}
};

// Raised when a text cannot be read as a date or number.
class ConvertError : public Error {
public:
    using Error::Error;
};

} // namespace platform
