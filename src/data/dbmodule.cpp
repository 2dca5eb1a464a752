#include "data/dbmodule.h"

#include "data/Schema.h"

TDM* DM = nullptr;

namespace {
QString& ServerSetting()
{
    static QString uri;
    return uri;
}
} // namespace

void TDM::SetServer(const QString& uri) { ServerSetting() = uri; }
QString TDM::Server() { return ServerSetting(); }

TDM::TDM(QObject* parent)
    : QObject(parent), DB(new platform::db::Connection(this)),
      temQry(new platform::db::Query(DB, this))
{
    DB->SetRequiredTables(Schema::TableNames());
    DataModuleCreate();
}

// The password setting is kept in the connection string as the program has
// always carried it; the SQLite engine has no database password and ignores it.
// Books on a server are reached by the server's URI instead. The failure kept
// is the engine's or the server's reason (no file, not our database, a wrong
// host, a refused login).
void TDM::DataModuleCreate()
{
    m_openFailure.clear();
    try {
        DB->Close();
        DB->SetServer(Server());
        DB->SetConnectionString(QString());
        const QString connectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                         + QStringLiteral("DB.mdb;Persist Security Info=False;")
                                         + QStringLiteral("Jet OLEDB:Database Password=365074");
        DB->SetConnectionString(connectionString);
        // Books on a server are reached with the login of the person logging
        // in: the login window connects.
        if (DB->Dialect().ChecksLogins())
            return;
        DB->Open();
    } catch (const std::exception& error) {
        m_openFailure = QString::fromUtf8(error.what());
    }
}
