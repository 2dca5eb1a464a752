#pragma once

#include <QString>
#include <QVariantList>

namespace platform::db {
class Engine;
}

// Adds a row to a new file by an "INSERT INTO table ..." statement with the
// values of its placeholders (a null text is NULL) and returns the row's key:
// how the demo and the scale data fill their books.
int InsertRow(platform::db::Engine& engine, const QString& statement, QVariantList values);
