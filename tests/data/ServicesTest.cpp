// The services of the books and the catalogue decide and return; they never
// show anything. The refusals that are not about other desks: a type that
// still holds associations (counted by the database), a user who may only
// read. Other desks' changes are in ServerDesksTest, failed statements in
// WritersTest and AuditTest.
#include "DatabaseFixture.h"

#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "data/Users.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"

#include <functional>

// Fixture over DataTest with a row counter; Count joins the table name straight into the
// statement, so it only takes table names written in the test.
class Services : public DataTest {
protected:
    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
};

// Deleting a type is refused while an association row still points at it. The refused attempt must
// leave no trace: the row, the audit count and the desktop are unchanged, and no transaction is
// left open. After the association moves, the refusal follows it to the other type.
TEST_F(Services, ATypeWithAssociationsIsRefusedUntilItIsEmpty)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int other = AddType(QStringLiteral("体育类"));
    // Taken after the fixture rows exist, so the later comparisons count only what the services
    // record.
    const int records = Count(QStringLiteral("T_AUDIT"));

    EXPECT_TRUE(Catalogue::TypeHasDepts(*DM->DB, type));
    EXPECT_FALSE(Catalogue::TypeHasDepts(*DM->DB, other));
    EXPECT_EQ(Catalogue::DeleteType(*DM->DB, type).refusal, Refusal::TypeHasDepts);
    // Types and associations share T_DEPT, so the type's own row is counted there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(type)).toInt(), 1);
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), records);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_FALSE(DM->DB->InTransaction());

    // The association moves to the other type: now that one holds it.
    EXPECT_TRUE(Catalogue::ModifyDept(*DM->DB, DeptOf(QStringLiteral("合唱团"), other, QString(), QString(), QString(),
                                                      QStringLiteral("2003-01-01"), dept))
                    .Done());
    EXPECT_EQ(Catalogue::DeleteType(*DM->DB, other).refusal, Refusal::TypeHasDepts);
    EXPECT_TRUE(Catalogue::DeleteType(*DM->DB, type).Done());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_DEPT WHERE ID=%1").arg(type)).toInt(), 0);
    // Two more records: one for the moved association and one for the deleted type; the refused
    // delete on the line before adds none.
    EXPECT_EQ(Count(QStringLiteral("T_AUDIT")), records + 2);

    // The services show nothing themselves, so boxes appear only through TellRefusal; clearing
    // first makes exactly one box expected.
    Desktop().Clear();
    TellRefusal(Catalogue::DeleteType(*DM->DB, other));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("该类型含有社团信息，不能删除！"));
}

// An addition returns its row; every write of a user who may only read is
// refused before anything is written, and the window says why.
TEST_F(Services, AdditionsReturnTheirRowAndAReadOnlyUserWritesNothing)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int dept = AddDept(QStringLiteral("合唱团"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    const Outcome added = Ledger::AddEntry(*DM->DB, EntryOf(dept, QStringLiteral("2024-03-05"), subject,
                                                            QStringLiteral("12.50")));
    ASSERT_TRUE(added.Done());
    // added.added carries the new row's ID; the amount typed as "12.50" is read back as the number
    // 12.5.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AMOUNT FROM T_WASTE_BOOK WHERE ID=%1").arg(added.added)).toDouble(), 12.5);
    const int entry = added.added;
    const int asset = AddFixed(dept, QStringLiteral("钢琴"), 100, QStringLiteral("2024-01-01"));

    // Set only after the fixture rows are written, so each modify and delete below has a real row
    // to aim at.
    Users::SetSessionRight(Users::kReadOnlyRight);
    platform::db::Connection& db = *DM->DB;
    // kNoRow asks for a new row; a real ID makes the same builder target an existing one.
    const auto entryOf = [&](RowId id) { return EntryOf(dept, QStringLiteral("2024-03-06"), subject, QStringLiteral("1"), QString(), id); };
    const auto assetOf = [&](RowId id) {
        return AssetOf(dept, QStringLiteral("鼓"), QStringLiteral("新品"), QStringLiteral("1"), QString(), QStringLiteral("2024-03-06"), id);
    };
    const auto deptOf = [&](RowId id) {
        return DeptOf(QStringLiteral("话剧社"), type, QString(), QString(), QString(), QStringLiteral("2003-01-01"), id);
    };
    // Fourteen writes: add, modify and delete for entries, assets, types and associations, and add
    // and modify for subjects.
    const std::function<Outcome()> writes[] = {
        [&] { return Ledger::AddEntry(db, entryOf(kNoRow)); },
        [&] { return Ledger::ModifyEntry(db, entryOf(entry)); },
        [&] { return Ledger::DeleteEntry(db, entry); },
        [&] { return Ledger::AddAsset(db, assetOf(kNoRow)); },
        [&] { return Ledger::ModifyAsset(db, assetOf(asset)); },
        [&] { return Ledger::DeleteAsset(db, asset); },
        [&] { return Catalogue::AddType(db, QStringLiteral("体育类")); },
        [&] { return Catalogue::ModifyType(db, type, QStringLiteral("体育类")); },
        [&] { return Catalogue::DeleteType(db, type); },
        [&] { return Catalogue::AddDept(db, deptOf(kNoRow)); },
        [&] { return Catalogue::ModifyDept(db, deptOf(dept)); },
        [&] { return Catalogue::DeleteDept(db, dept); },
        [&] { return Catalogue::AddSubject(db, QStringLiteral("拨款"), QStringLiteral("收入")); },
        [&] { return Catalogue::ModifySubject(db, subject, QStringLiteral("拨款"), QStringLiteral("支出")); },
    };
    // One string built from the audit count, the T_DEPT count, the sum of amounts, the first asset
    // name and the first subject direction, joined by '|'; a write that got through would show as
    // a change in one of these parts.
    const auto everything = [this] {
        return Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_AUDIT) || '|' || (SELECT COUNT(*) FROM T_DEPT) || '|' ||"
                                     " (SELECT SUM(AMOUNT) FROM T_WASTE_BOOK) || '|' || (SELECT MIN(NAME) FROM T_FIXED_ASSETS)"
                                     " || '|' || (SELECT MIN(IN_OUT) FROM T_WASTE_BOOK_TYPE)"))
            .toString();
    };
    const QString before = everything();
    for (const auto& write : writes) {
        const Outcome outcome = write();
        EXPECT_EQ(outcome.refusal, Refusal::ReadOnly);
        // A refused addition reports no new row.
        EXPECT_EQ(outcome.added, kNoRow);
    }
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(Desktop().Boxes().empty());
    EXPECT_FALSE(DM->DB->InTransaction());

    // A refusal only becomes a box when it is told, and it keeps the read-only wording and its
    // caption.
    TellRefusal(Catalogue::DeleteDept(db, dept));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("只有查看权限")));
    EXPECT_EQ(Desktop().Boxes()[0].caption, QStringLiteral("提示"));
}
