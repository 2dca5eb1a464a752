/*
 * Connection forwards each database call to one Engine, which TheEngine builds lazily from the
 * current settings: a PgEngine when a server URI is set, otherwise a SqliteEngine. Changing the
 * server closes and discards the engine, so the next use builds the right kind. The other setters
 * only change m_settings, which takes effect at the next connecting. Calls that need a live
 * connection go through GetEngine, which connects first.
 */
#include "platform/db/Connection.h"

#include "platform/db/PgEngine.h"
#include "platform/db/SqliteEngine.h"

namespace platform::db {

QStringList Connection::OpenFiles() { return SqliteEngine::OpenFiles(); }

QStringList Connection::EngineSettings() { return SqliteEngine::Settings(); }

QStringList Connection::ReadingSettings() { return SqliteEngine::ReadingSettings(); }

Connection::Connection(QObject* parent) : QObject(parent) {}

// Ends any open connection before the engine is destroyed along with m_engine.
Connection::~Connection() { Close(); }

void Connection::SetConnectionString(const QString& text) { m_settings.connectionString = text; }

QString Connection::Setting(const QString& key) const { return m_settings.Setting(key); }

void Connection::SetServer(const QString& uri)
{
    // Closing before reset lets the old engine end its own connection; the next TheEngine call
    // then picks an engine for the new URI.
    Close();
    m_engine.reset();
    m_settings.server = uri;
}

// The one place where the engine is chosen: by whether a server is set.
Engine& Connection::TheEngine()
{
    if (!m_engine) {
        // The PgEngine's callback emits ServerLost on this object; the engine lives in m_engine
        // and so never outlives it.
        if (OnServer())
            m_engine = std::make_unique<PgEngine>(m_settings, [this] { emit ServerLost(); });
        else
            m_engine = std::make_unique<SqliteEngine>(m_settings);
    }
    return *m_engine;
}

void Connection::Open() { TheEngine().Open(); }

void Connection::Close()
{
    if (m_engine)
        m_engine->Close();
}

void Connection::EnsureConnected() { TheEngine().EnsureConnected(); }

Engine& Connection::GetEngine()
{
    Engine& engine = TheEngine();
    engine.EnsureConnected();
    return engine;
}

void Connection::BeginTrans()
{
    // The gate runs before any connecting or Begin, so a refusal thrown there leaves no
    // transaction begun.
    if (m_writeGate)
        m_writeGate();
    GetEngine().Begin();
}

void Connection::CommitTrans() { GetEngine().Commit(); }

void Connection::RollbackTrans() { GetEngine().Rollback(); }

} // namespace platform::db
