/*
 * Hooks SQLite's statement trace on the connection's handle for the object's lifetime; Trace
 * decodes each statement's text as UTF-8 and hands it to the stored callback.
 */
#include "StatementWatch.h"

#include "data/dbmodule.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteEngine.h"

#include <sqlite3.h>

// The reference cast throws std::bad_cast unless the engine is a SqliteEngine.
StatementWatch::StatementWatch(std::function<void(const QString&)> seen)
    : m_seen(std::move(seen)), m_engine(dynamic_cast<platform::db::SqliteEngine&>(DM->DB->GetEngine()).Handle())
{
    sqlite3_trace_v2(m_engine, SQLITE_TRACE_STMT, &StatementWatch::Trace, this);
}

StatementWatch::~StatementWatch() { sqlite3_trace_v2(m_engine, 0, nullptr, nullptr); }

int StatementWatch::Trace(unsigned type, void* watch, void*, void* text)
{
    if (type == SQLITE_TRACE_STMT)
        static_cast<StatementWatch*>(watch)->m_seen(QString::fromUtf8(static_cast<const char*>(text)));
    return 0;
}
