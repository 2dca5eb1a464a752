#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QObject>

// The data module: the program's only database connection and the shared
// scratch query.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);

    // Builds the fixed connection string and connects; on a failure start-up
    // goes on (every later use tries to connect again), and OpenFailure() holds
    // the engine's or the server's reason for the window layer to report once.
    void DataModuleCreate();
    // Why the last DataModuleCreate could not connect; empty when it did.
    QString OpenFailure() const { return m_openFailure; }

    // The PostgreSQL server the books are on (a connection URI), for every data
    // module created afterwards; empty, as by default: the file DB.mdb.
    static void SetServer(const QString& uri);
    static QString Server();

    platform::db::Connection* DB;
    platform::db::Query* temQry;

private:
    QString m_openFailure;
};

extern TDM* DM;
