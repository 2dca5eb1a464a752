#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// Hands the text of every statement the program's connection runs to `seen`,
// while the object lives.
class StatementWatch {
public:
    explicit StatementWatch(std::function<void(const QString&)> seen);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    static int Trace(unsigned type, void* watch, void* statement, void* text);

    std::function<void(const QString&)> m_seen;
    sqlite3* m_engine;
};
