#pragma once

#include <QString>

#include <sqlite3.h>

#include <string>

typedef struct pg_conn PGconn;

// The engine's floor: the program's statements, in the engine's own dialect, run
// straight on SQLite's C API, or on a PostgreSQL server through libpq, with
// every column of every row read into plain values. What the program adds on
// top of this is its own cost.
class Floor {
public:
    // Books on a server, for every floor and every EngineSql from now on.
    static void UseServer(const QString& uri);
    static bool OnServer();

    // The file's floor; on a server the path is not used.
    explicit Floor(const QString& filePath);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Prepares, steps through and finalizes one statement (already in the
    // engine's dialect); returns the number of rows.
    long Run(const std::string& statement);
    // Runs statements that return nothing (BEGIN, COMMIT, a script).
    void Exec(const std::string& statements);
    // The first column of a statement's first row, as text ("" when none).
    std::string FirstText(const std::string& statement);

    // Opens the file (or connects to the server) as the program does, checks
    // its tables and closes it again.
    static void Connect(const QString& filePath);

private:
    sqlite3* m_db = nullptr;
    PGconn* m_server = nullptr;
};

// A program statement translated once into the engine's dialect, as the
// program's connection does before running it.
std::string EngineSql(const QString& statement);
