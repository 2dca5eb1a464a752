/*
 * Builds an empty schema in a temporary folder, fills it with DemoData::Fill and expects rows in
 * every table a demo needs, each count read through a connection of its own.
 */
#include "FileDatabase.h"

#include "data/Schema.h"
#include "tools/DemoData.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DemoData, FillsCatalogueAndBothBooks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DB.mdb"));
    Schema::CreateDatabase(file, QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("1"));
    DemoData::Fill(file);
    // UPID=0 and UPID>0 split T_DEPT into top-level rows and nested ones; both kinds must exist.
    EXPECT_GT(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE UPID=0")).toInt(), 0);
    EXPECT_GT(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE UPID>0")).toInt(), 0);
    EXPECT_GT(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_FIXED_ASSETS")).toInt(), 0);
    EXPECT_GT(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 0);
    EXPECT_GT(ScalarIn(file, QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK_TYPE WHERE IN_OUT='收入'")).toInt(), 0);
}
