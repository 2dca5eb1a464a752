/*
 * Runs an INSERT with its values, turning null texts into SQL NULL, and returns the key of the new
 * row.
 */
#include "tools/InsertRow.h"

#include "platform/db/Engine.h"

int InsertRow(platform::db::Engine& engine, const QString& statement, QVariantList values)
{
    for (QVariant& value : values) {
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            value = QVariant();
    }
    engine.Prepare(statement, values)->Run();
    // The third space-separated word is the table, e.g. "INSERT INTO T_DEPT (NAME…" gives T_DEPT.
    return int(engine.LastInsertedKey(statement.section(QLatin1Char(' '), 2, 2)));
}
