#pragma once

#include "data/Records.h"
#include "platform/ScriptedDesktop.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

// A fresh DB.mdb in a temporary directory that becomes the current one, and a
// scripted desktop. With VARNHOLT_TEST_ENGINE=postgresql the books are on the
// test server instead, in a schema of their own, and the data module connects
// there; the temporary directory is still the current one.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::ScriptedDesktop& Desktop() { return *m_desktop; }
    QString Dir() const { return m_dir.path(); }
    // Whether the books of this test are on the server, and its URI for them.
    bool OnServer() const { return !m_serverUri.isEmpty(); }
    QString ServerUri() const { return m_serverUri; }

    // Direct access to the database file, beside the program's own connection.
    void Sql(const QString& statement);
    QVariant Scalar(const QString& statement);
    // The first column of every row, as texts.
    QStringList Texts(const QString& statement);
    // Inserts a row and returns its new ID.
    int Insert(const QString& statement);
    // Makes the engine refuse every "INSERT", "DELETE" or "UPDATE" of a table with the
    // reason given, until AllowWrites.
    void RefuseWrites(const QString& kind, const QString& table, const QString& reason);
    void AllowWrites(const QString& table);
    // Gives a table another name, so that every statement that reads it fails.
    void RenameTable(const QString& table, const QString& newName);
    // The text the engine's reason contains, on the file and on the server.
    QString EngineText(const QString& onFile, const QString& onServer) const
    {
        return OnServer() ? onServer : onFile;
    }
    // Closes the direct access (the next statement opens it again), so that
    // the file alone holds everything written, as when no program has it open.
    void ReleaseDatabase();

    // On the server, the login of a user added with a row of T_user, as the
    // program's user dictionary gives it: named as the name is kept, with the
    // password and the right's group. Nothing on the file.
    void GiveLogin(const QString& name, const QString& password, const QString& right);

    // Catalogue and books in one call each; return the new ID.
    int AddType(const QString& name);
    int AddDept(const QString& name, int typeId, const QString& foundDate = QStringLiteral("2003-01-01"));
    int AddSubject(const QString& name, const QString& inOut);
    int AddFixed(int deptId, const QString& name, double value, const QString& date,
                 const QString& status = QStringLiteral("良好"));
    int AddEntry(int deptId, int subjectId, double amount, const QString& date,
                 const QString& memo = QString());

private:
    // A statement on the test's own connection to the server; a failure fails the test.
    void ServerSql(const QString& statement);

    QTemporaryDir m_dir;
    QString m_previousDir;
    platform::ScriptedDesktop* m_desktop = nullptr;
    QString m_connectionName;
    QString m_serverUri;
    std::unique_ptr<platform::db::Connection> m_server;
};

// The data layer over the fresh database: the data module with its connection
// and the two record writers, without any window.
class DataTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Records as an editor hands them back, from the texts a user types: dates as
// "2003-1-5" or "2003-01-05", amounts by Money's number check (a text it
// refuses fails the test).
CashEntry EntryOf(int deptId, const QString& date, int subjectId, const QString& amount,
                  const QString& memo = QString(), RowId id = kNoRow);
Asset AssetOf(int deptId, const QString& name, const QString& status, const QString& value, const QString& memo,
              const QString& date, RowId id = kNoRow);
Association DeptOf(const QString& name, int typeId, const QString& manager, const QString& managerTel,
                   const QString& basicThing, const QString& foundDate, RowId id = kNoRow);
