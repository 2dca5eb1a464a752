#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace platform::db {

class Snapshot;

// What a connection is told before it connects: a connection string of
// "key=value" settings separated by ";" ("Data Source" names the file), or
// the URI of a server, and the login there; the tables that must exist for a database to count as
// one of ours; and whether a file is opened only to be read.
// A login to a server: a user and password that take the place of the URI's
// user and of libpq's own places for the password.
struct ServerLogin {
    QString user;
    QString password;
};

struct ConnectionSettings {
    QString connectionString;
    QString server;
    // The connection's own login on the server; none: the person logged in
    // (see UseServerLogin), or else the URI's user.
    ServerLogin login;
    QStringList requiredTables;
    bool readOnly = false;

    // The value of one setting of the connection string ("" if absent).
    QString Setting(const QString& key) const;
};

// A statement of the engine's own dialect with the values of its placeholders
// bound: a null value, a whole number, a floating-point number, a text or
// bytes. Its result is read once, row by row. Failures raise a DbError (a
// ServerError or ServerOutage from a server).
class Statement {
public:
    virtual ~Statement() = default;

    // The names of the result's columns; empty for a statement without a result.
    virtual QStringList Columns() const = 0;
    // Carries the statement out without reading its result.
    virtual void Run() = 0;
    // Moves to the next row, the first one at the first call; false past the last.
    virtual bool Next() = 0;
    // Reads every row not yet read into the snapshot.
    virtual void ReadAll(Snapshot& snapshot) = 0;
    // A value of the current row: an integer as qlonglong, a floating-point
    // number as double, a text as QString, bytes as QByteArray, and NULL (also
    // outside the row) as a null QString.
    virtual QVariant Value(int column) const = 0;
    // The value as a text and as a whole number, as Field reads them.
    virtual QString Text(int column) const;
    virtual int Integer(int column) const;
    // The value as a text in UTF-8, added at the end of the given bytes: many
    // values read into one buffer make one allocation instead of one each.
    virtual void AppendUtf8(int column, QByteArray& bytes) const;
};

// One connection to a database engine: the file's embedded engine or a
// PostgreSQL server. It turns the program's statements into its own dialect,
// runs them, keeps the transaction, and says what it can do where the two
// differ. The connection's settings are read at each connecting.
class Engine {
public:
    virtual ~Engine() = default;

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;
    // Connects if not connected, also again where the connection was lost
    // outside a transaction.
    virtual void EnsureConnected() = 0;
    // Where the books are: the absolute path of the file, or the server's URI.
    virtual QString Place() const = 0;
    // The path of the database file of the current or last connection; empty
    // on a server.
    virtual QString FilePath() const = 0;

    // A statement of the program's dialect (see SqlDialect) in the engine's own.
    virtual QString ToEngine(const QString& statement) const = 0;
    // Prepares a statement of the engine's own dialect, with the values of its
    // placeholders; a text of several statements is refused.
    virtual std::unique_ptr<Statement> Prepare(const QString& statement, const QVariantList& values = {}) = 0;

    // Runs a statement of the engine's own dialect whose result no one reads.
    // Inside a transaction, an engine whose round trips cost (RoundTripsCost)
    // holds it back and sends it with the next statement, the commit or
    // SendHeld(), in one round trip; its failure is raised there. Elsewhere it
    // runs at once.
    virtual void RunWithNext(const QString& statement, const QVariantList& values = {})
    {
        Prepare(statement, values)->Run();
    }
    // Sends the statements held back by RunWithNext now, raising their failure.
    virtual void SendHeld() {}
    // Statements of the engine's own dialect, without values, that the caller
    // is about to read, in any order, until EndReadAhead(): an engine whose
    // round trips cost sends them with the next statement and keeps what came
    // back for each (its rows or its failure) until it is prepared. A
    // transaction begun drops what is kept, so that nothing read before a
    // write stands for a read after it.
    virtual void ReadAhead(const QStringList& statements) { Q_UNUSED(statements); }
    virtual void EndReadAhead() {}
    // Whether each round trip to the database costs time of its own (a server
    // across a socket): a check that the database's own rules make again, in
    // the write itself, is then left to them.
    virtual bool RoundTripsCost() const { return false; }

    bool InTransaction() const { return m_inTransaction; }
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Makes the reads of the open transaction see one state of the database,
    // whatever others commit meanwhile.
    virtual void ReadOneState() = 0;

    // The longest LIKE pattern, in bytes, that the engine accepts.
    virtual int LikePatternLimit() = 0;
    // The key the connection's last insert into the table drew for its row
    // (keys drawn meanwhile for other tables, as by a trigger, do not count).
    virtual qint64 LastInsertedKey(const QString& table) = 0;
    // The last key an AUTOINCREMENT (serial) column ID of the table has given
    // out, deleted rows included (0 for none), and setting it, so that the
    // next row gets key + 1.
    virtual qint64 LastKeyGiven(const QString& table) = 0;
    virtual void SetLastKeyGiven(const QString& table, qint64 key) = 0;
    // The expression, in the engine's dialect, of a row's version, which
    // changes with each write of the row; empty where rows carry none.
    virtual QString RowVersion() const = 0;
    // The clause that locks the rows a SELECT reads until the transaction
    // ends; empty where a writer has the whole database to itself.
    virtual QString RowLock() const = 0;
    // Whether an ascending order puts NULLs before every value (and a
    // descending one after); otherwise the other way round.
    virtual bool NullsFirst() const = 0;
    // The version number of the schema the database keeps, or none where the
    // engine keeps none (the schema is the one it was made with); and setting it.
    virtual std::optional<int> SchemaVersion() = 0;
    virtual void SetSchemaVersion(int version) = 0;
    // The findings of a quick check of the database's own structure, empty
    // when sound or where the engine checks itself.
    virtual QStringList QuickCheck() = 0;
    // Whether the engine writes a consistent copy of the whole database into a
    // file of its own (CopyInto); otherwise copies go row by row.
    virtual bool CopiesIntoFile() const = 0;
    // Whether the database writes the audit trail of every write itself (a
    // server's triggers, under the name the desk logged in as and with the
    // server's clock), so that the program must not write those records.
    virtual bool KeepsAuditTrail() const = 0;
    // Whether the database itself checks who logs in: each person connects
    // with a login of their own (see UseServerLogin), whose password the
    // database keeps.
    virtual bool ChecksLogins() const = 0;
    // What the database keeps for a new password of the login `login`: a
    // verifier made here, so that the password never travels as typed.
    virtual QString LoginVerifier(const QString& login, const QString& password) = 0;
    // Whether the database lets `login` in with `password`, tried on a
    // connection of its own.
    virtual bool LoginAccepted(const QString& login, const QString& password) = 0;
    // Writes that copy into the existing empty file at `path`; a stop
    // requested through `stop` ends it with a DbError.
    virtual void CopyInto(const QString& path, const std::atomic<bool>* stop) = 0;
    // A way for another thread to stop what this connection runs: calling the
    // function returned ends the statement running with a DbError, on the file
    // also every later one. It is made on the connection's own thread and may
    // be called from any thread while the connection stays open (StopSwitch
    // keeps the two apart).
    virtual std::function<void()> Stopper() = 0;

protected:
    bool m_inTransaction = false;
};

// Reads ahead for the length of a scope (see Engine::ReadAhead): the
// statements of the program's dialect, each read as its Query reads it.
class ReadingAhead {
public:
    ReadingAhead(Engine& engine, const QStringList& statements) : m_engine(engine)
    {
        QStringList own;
        for (const QString& statement : statements)
            own << engine.ToEngine(statement);
        engine.ReadAhead(own);
    }
    ~ReadingAhead() { m_engine.EndReadAhead(); }
    ReadingAhead(const ReadingAhead&) = delete;
    ReadingAhead& operator=(const ReadingAhead&) = delete;

private:
    Engine& m_engine;
};

} // namespace platform::db
