#include "ProgramFixture.h"

#include "data/BookStatements.h"
#include "data/DeptTreeModel.h"
#include "ui/uPublic.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "platform/Errors.h"
#include "platform/Form.h"
#include "shell/Main.h"

#include <QAbstractItemModelTester>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kTreeStatement = DeptTreeStatement();

// One node as the view meets it: depth, and the record's fields (a parent's ID
// empty when the row names none).
QString NodeLine(int depth, const QString& id, const QString& name, const QString& upId, bool root)
{
    return QStringLiteral("%1%2|%3|%4|%5")
        .arg(QString(depth * 2, QLatin1Char(' ')), id, name, upId, QLatin1String(root ? "root" : "-"));
}

QString NodeLine(int depth, const pTreeRec& rec)
{
    return NodeLine(depth, QString::number(rec.ID), rec.Name, rec.UpID ? QString::number(*rec.UpID) : QString(),
                    rec.Root);
}

// Walks the model as a view does, through index() and rowCount(), checking that
// parent() leads back and that the display order is the model's own list order.
void Walk(const TDeptTreeModel& tree, const QModelIndex& parent, int depth,
          const std::function<void(const QModelIndex&, int)>& visit)
{
    for (int row = 0; row < tree.rowCount(parent); ++row) {
        const QModelIndex node = tree.index(row, 0, parent);
        EXPECT_EQ(tree.parent(node), parent);
        visit(node, depth);
        Walk(tree, node, depth + 1, visit);
    }
}

QStringList Nodes(const TDeptTreeModel& tree)
{
    QStringList lines;
    int position = 0;
    Walk(tree, QModelIndex(), 0, [&](const QModelIndex& node, int depth) {
        EXPECT_EQ(node, tree.IndexAt(position++));
        lines << NodeLine(depth, *tree.Record(node));
    });
    EXPECT_EQ(position, tree.NodeCount());
    return lines;
}

// The tree as indented captions, one line per node, in display order.
QStringList Shape(const TDeptTreeModel& tree)
{
    QStringList lines;
    Walk(tree, QModelIndex(), 0, [&](const QModelIndex& node, int depth) {
        lines << QString(depth * 2, QLatin1Char(' ')) + node.data().toString();
    });
    return lines;
}

// The build as the program has always described it, written out plainly: every
// row becomes a record in a list kept in the statement's order; each top-level
// record (ROOT 1, or UPID "0" once trimmed) gets a node, and under every node
// the records whose UPID equals its ID exactly, by a scan of the whole list,
// recursively. A record already placed is not placed again.
QStringList DescribedBuild(const QString& file, const QString& statement)
{
    struct Rec {
        QString id, name, upId;
        bool root;
        bool placed = false;
    };
    std::vector<Rec> list;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("described"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(statement, db);
        while (query.next()) {
            const QString upId = query.value(2).toString();
            list.push_back({query.value(0).toString(), query.value(1).toString(), upId,
                            query.value(3).toInt() == 1 || upId.trimmed() == QLatin1String("0")});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("described"));

    QStringList lines;
    std::function<void(Rec&, int)> place = [&](Rec& rec, int depth) {
        rec.placed = true;
        // The model keeps the parent's ID as the number the text names.
        lines << NodeLine(depth, rec.id, rec.name, rec.upId.trimmed(), rec.root);
        for (Rec& child : list) {
            if (!child.placed && child.upId == rec.id)
                place(child, depth + 1);
        }
    };
    for (Rec& rec : list) {
        if (!rec.placed && rec.root)
            place(rec, 0);
    }
    return lines;
}

} // namespace

class DeptTree : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            Tree(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        m_tester.reset();
        ProgramTest::TearDown();
    }

    TDeptTreeModel* Tree() { return frmMain->TreeDeptModel; }
    QTreeView* View() { return frmMain->TreeDept; }
    TDeptTreeFilter* Shown() { return frmMain->TreeDeptFilter; }

    // The first node the view shows with this caption.
    QModelIndex Node(const QString& caption)
    {
        const QModelIndexList found = Shown()->match(Shown()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    void Click(const QModelIndex& node)
    {
        View()->setCurrentIndex(node);
        frmMain->TreeDeptClick();
    }

    QStringList Expanded()
    {
        QStringList names;
        for (int i = 0; i < Tree()->NodeCount(); ++i) {
            if (View()->isExpanded(Shown()->mapFromSource(Tree()->IndexAt(i))))
                names << Tree()->Record(Tree()->IndexAt(i))->Name;
        }
        return names;
    }

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(DeptTree, TypesAndTheirAssociationsInTheOrderReturned)
{
    const int sport = AddType(QStringLiteral("体育类"));
    const int culture = AddType(QStringLiteral("文化类"));
    const int sport2 = AddType(QStringLiteral("体育类"));
    AddType(QStringLiteral("空类"));
    AddDept(QStringLiteral("合唱团"), culture);
    AddDept(QStringLiteral("篮球社"), sport);
    AddDept(QStringLiteral("足球社"), sport2);
    const int drama = AddDept(QStringLiteral(" 话剧社 "), culture);
    // Associations without a type are not shown; only the file can hold them.
    if (!OnServer()) {
        AddDept(QStringLiteral("无类社"), 999);
        Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('无上级', NULL)"));
    }

    frmMain->LoadDeptTree();

    EXPECT_EQ(Shape(*Tree()), QStringList({"体育类", "  篮球社", "文化类", "  合唱团", "   话剧社 ",
                                           "体育类", "  足球社", "空类"}));
    EXPECT_EQ(Expanded(), QStringList({"体育类", "文化类", "体育类"}));
    EXPECT_EQ(Tree()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              Tree()->index(0, 0, Tree()->index(0, 0)).data(Qt::DecorationRole).value<QIcon>().cacheKey());

    const pTreeRec* type = Tree()->Record(Tree()->index(1, 0));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->ID, culture);
    EXPECT_EQ(type->UpID, kNoRow);
    EXPECT_TRUE(type->Root);
    const pTreeRec* association = Tree()->Record(Tree()->index(1, 0, Tree()->index(1, 0)));
    ASSERT_NE(association, nullptr);
    EXPECT_EQ(association->ID, drama);
    EXPECT_EQ(association->Name, QStringLiteral(" 话剧社 "));
    EXPECT_EQ(association->UpID, culture);
    EXPECT_FALSE(association->Root);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The model holds exactly the records, in exactly the order, that the described
// build gives, on catalogues with every kind of irregular row.
TEST_F(DeptTree, ModelEqualsTheDescribedBuild)
{
    const int a = AddType(QStringLiteral("同名"));
    const int b = AddType(QStringLiteral("同名"));
    AddType(QStringLiteral("空类"));
    const int x = AddDept(QStringLiteral("甲"), a);
    AddDept(QStringLiteral("同名"), b);
    AddDept(QStringLiteral("同名"), a);
    AddDept(QStringLiteral("甲下"), x);
    AddDept(QStringLiteral("孤儿"), 999);
    AddDept(QStringLiteral("孤儿之下"), 999);
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('无上级', NULL)"));
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('空白上级', ' 0 ')"));
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('挂在空白上级下', '%1')")
            .arg(Scalar(QStringLiteral("SELECT MAX(ID) FROM T_DEPT")).toInt()));
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('', %1)").arg(b));
    Sql(QStringLiteral("INSERT INTO T_DEPT (NAME, UPID) VALUES ('空上级', '')"));

    const QString file = Dir() + QStringLiteral("/DB.mdb");
    for (const QString& statement :
         {kTreeStatement, kTreeStatement + QStringLiteral(" ORDER BY ID DESC"),
          QStringLiteral("SELECT ID,NAME,UPID,1 AS Root FROM T_DEPT"),
          QStringLiteral("SELECT ID,NAME,UPID,ID % 3 AS ROOT FROM T_DEPT ORDER BY NAME, ID DESC"),
          QStringLiteral("SELECT ID,NAME,CASE WHEN UPID=0 THEN ' 0 ' ELSE UPID END AS UPID,0 AS ROOT FROM T_DEPT")}) {
        SCOPED_TRACE(statement.toStdString());
        BuildDeptTree(statement, Tree());
        const QStringList described = DescribedBuild(file, statement);
        EXPECT_EQ(Nodes(*Tree()), described);
        EXPECT_FALSE(described.isEmpty());
    }
}

TEST_F(DeptTree, BuildFollowsTheStatementsOrderAndAnyDepth)
{
    const int a = AddType(QStringLiteral("甲类"));
    const int b = AddType(QStringLiteral("乙类"));
    const int x = AddDept(QStringLiteral("甲一"), a);
    AddDept(QStringLiteral("甲二"), a);
    AddDept(QStringLiteral("乙一"), b);
    AddDept(QStringLiteral("甲一下"), x);

    TDeptTreeModel tree;
    BuildDeptTree(kTreeStatement + QStringLiteral(" ORDER BY ID DESC"), &tree);
    EXPECT_EQ(Shape(tree), QStringList({"乙类", "  乙一", "甲类", "  甲二", "  甲一", "    甲一下"}));
}

TEST_F(DeptTree, RootColumnMakesTopLevelRecordsAndEveryRecordIsPlacedOnce)
{
    const int type = AddType(QStringLiteral("类"));
    AddDept(QStringLiteral("社"), type);
    const int base = pTreeRec::Live();
    {
        TDeptTreeModel tree;
        // Every row is marked top-level, so the association is reached both as a
        // top-level record and as its type's child.
        BuildDeptTree(QStringLiteral("SELECT ID,NAME,UPID,1 AS Root FROM T_DEPT"), &tree);
        EXPECT_EQ(Shape(tree), QStringList({"类", "  社"}));
        EXPECT_EQ(pTreeRec::Live(), base + 2);
    }
    EXPECT_EQ(pTreeRec::Live(), base);
}

TEST_F(DeptTree, EmptyCatalogueGivesAnEmptyTreeAndResetsTheFinanceWindow)
{
    frmDeptInfo->ShowDept(5);  // gone: its box is not this test's
    Desktop().Clear();
    frmDeptInfo->Edt_name->setText(QStringLiteral("旧"));

    frmMain->LoadDeptTree();

    EXPECT_EQ(Tree()->rowCount(), 0);
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
    EXPECT_TRUE(frmDeptInfo->Edt_name->text().isEmpty());
    EXPECT_TRUE(Desktop().Boxes().empty());
    frmMain->TreeDeptClick();
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
}

TEST_F(DeptTree, FailedStatementLeavesTheTreeEmptyAndTheFinanceWindowAsItWas)
{
    const int choir = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
    frmMain->LoadDeptTree();
    Click(Node(QStringLiteral("合唱团")));
    RenameTable(QStringLiteral("T_DEPT"), QStringLiteral("T_GONE"));

    EXPECT_THROW(frmMain->LoadDeptTree(), platform::DbError);

    EXPECT_EQ(Tree()->NodeCount(), 0);
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
}

TEST_F(DeptTree, ClickingAnAssociationLoadsItAndATypeChangesNothing)
{
    const int type = AddType(QStringLiteral("文化类"));
    const int choir = AddDept(QStringLiteral("合唱团"), type);
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    AddEntry(choir, subject, 12.5, QStringLiteral("2004-01-01"));
    frmMain->LoadDeptTree();

    frmMain->TreeDeptClick();  // nothing selected yet
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
    View()->selectionModel()->setCurrentIndex(Node(QStringLiteral("合唱团")), QItemSelectionModel::NoUpdate);
    frmMain->TreeDeptClick();  // current but not selected
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);

    Click(Node(QStringLiteral("合唱团")));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
    EXPECT_EQ(frmDeptInfo->DBG->RowCount(), 1);
    EXPECT_EQ(frmDeptInfo->Lab_Waste_in->text(), QStringLiteral("12.5"));

    Click(Node(QStringLiteral("文化类")));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
    EXPECT_EQ(frmDeptInfo->DBG->RowCount(), 1);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// A rebuild keeps what the user had: collapsed nodes stay collapsed, new ones
// open, the current node stays current, and the finance window keeps its
// association, read again; an association that is gone empties it.
TEST_F(DeptTree, RebuildKeepsExpandedStateCurrentNodeAndAssociationShown)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int sport = AddType(QStringLiteral("体育类"));
    const int choir = AddDept(QStringLiteral("合唱团"), culture);
    AddDept(QStringLiteral("篮球社"), sport);
    frmMain->LoadDeptTree();
    View()->collapse(Node(QStringLiteral("体育类")));
    Click(Node(QStringLiteral("合唱团")));
    Sql(QStringLiteral("UPDATE T_DEPT SET MANAGER='新负责人' WHERE ID=%1").arg(choir));
    const int music = AddType(QStringLiteral("音乐类"));
    AddDept(QStringLiteral("乐队"), music);

    frmMain->LoadDeptTree();

    EXPECT_EQ(Expanded(), QStringList({"文化类", "音乐类"}));
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("合唱团")));
    EXPECT_TRUE(View()->selectionModel()->isSelected(Node(QStringLiteral("合唱团"))));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_Manager->text(), QStringLiteral("新负责人"));

    // On a type node, the association shown before stays shown.
    Click(Node(QStringLiteral("音乐类")));
    frmMain->LoadDeptTree();
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("音乐类")));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));

    Sql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(choir));
    frmMain->LoadDeptTree();
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), kNoRow);
    EXPECT_TRUE(frmDeptInfo->Edt_name->text().isEmpty());
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// Moving through the tree with the keyboard shows the association reached, and
// a new entry goes to it.
TEST_F(DeptTree, ArrowKeysChangeTheAssociationShown)
{
    const int culture = AddType(QStringLiteral("文化类"));
    const int choir = AddDept(QStringLiteral("合唱团"), culture);
    const int drama = AddDept(QStringLiteral("话剧社"), culture);
    const int sport = AddType(QStringLiteral("体育类"));
    const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
    frmMain->LoadDeptTree();
    Click(Node(QStringLiteral("合唱团")));
    ASSERT_EQ(frmDeptInfo->ShownDeptId(), choir);

    QTest::keyClick(View(), Qt::Key_Down);
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("话剧社")));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), drama);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("话剧社"));

    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
        edit.dtp_date->setDate(QDate(2004, 2, 3));
        edit.cbo_Waste_type->SelectId(subject);
        edit.Edt_AMOUNT->setText(QStringLiteral("8"));
        edit.btn_OKClick();
    });
    frmMain->N4Click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEPTID FROM T_WASTE_BOOK")).toInt(), drama);

    // A type node reached by the keys leaves the association shown.
    QTest::keyClick(View(), Qt::Key_Down);
    EXPECT_EQ(Shown()->Record(View()->currentIndex())->ID, sport);
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), drama);
    QTest::keyClick(View(), Qt::Key_Up);
    QTest::keyClick(View(), Qt::Key_Up);
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

TEST_F(DeptTree, RebuildingReleasesEveryRecordOfThePreviousTree)
{
    const int type = AddType(QStringLiteral("类"));
    AddDept(QStringLiteral("甲"), type);
    AddDept(QStringLiteral("乙"), type);
    if (!OnServer())  // an association without a type; only the file can hold one
        AddDept(QStringLiteral("无类"), 999);
    const int base = pTreeRec::Live();

    frmMain->LoadDeptTree();
    EXPECT_EQ(pTreeRec::Live(), base + 3);  // the orphan's record went with the build
    frmMain->LoadDeptTree();
    EXPECT_EQ(pTreeRec::Live(), base + 3);
    EXPECT_EQ(Tree()->NodeCount(), 3);
    Tree()->Clear();
    EXPECT_EQ(pTreeRec::Live(), base);
}

TEST_F(DeptTree, LargeCatalogueBuildsCompletely)
{
    Sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100)"
                       " INSERT INTO T_DEPT (NAME, UPID) SELECT '类' || i, 0 FROM n"));
    Sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<9900)"
                       " INSERT INTO T_DEPT (NAME, UPID) SELECT '社' || i, i % 100 + 1 FROM n"));

    frmMain->LoadDeptTree();

    ASSERT_EQ(Tree()->rowCount(), 100);
    EXPECT_EQ(Tree()->NodeCount(), 10000);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Tree()->rowCount(Tree()->index(i, 0)), 99) << i;
    const QModelIndex first = Tree()->index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("类1"));
    EXPECT_EQ(Tree()->index(0, 0, first).data().toString(), QStringLiteral("社100"));
    EXPECT_EQ(Tree()->index(98, 0, first).data().toString(), QStringLiteral("社9900"));
    EXPECT_EQ(Tree()->index(0, 0, Tree()->index(99, 0)).data().toString(), QStringLiteral("社99"));
}

// Parents' numbers far apart, as a catalogue given numbers by hand may have,
// are found as surely as numbers close together.
TEST_F(DeptTree, ParentsWithNumbersFarApartKeepTheirAssociations)
{
    const int near = AddType(QStringLiteral("近类"));
    Sql(QStringLiteral("INSERT INTO T_DEPT (ID, NAME, UPID) VALUES (2000000000, '远类', 0)"));
    AddDept(QStringLiteral("远社甲"), 2000000000);
    AddDept(QStringLiteral("近社"), near);
    AddDept(QStringLiteral("远社乙"), 2000000000);

    frmMain->LoadDeptTree();

    EXPECT_EQ(Shape(*Tree()), QStringList({"近类", "  近社", "远类", "  远社甲", "  远社乙"}));
}

// The tree as the view shows it, as indented captions, with "+" before each
// expanded node that has children.
QStringList ShownShape()
{
    QStringList lines;
    const QAbstractItemModel* shown = frmMain->TreeDept->model();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < shown->rowCount(parent); ++row) {
            const QModelIndex node = shown->index(row, 0, parent);
            const bool open = shown->rowCount(node) > 0 && frmMain->TreeDept->isExpanded(node);
            lines << QString(depth * 2, QLatin1Char(' ')) + (open ? QStringLiteral("+") : QString())
                         + node.data().toString();
            walk(node, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return lines;
}

// A catalogue where a type's name contains what its associations' names do
// not, a type without associations, and Latin names.
class TreeFilter : public DeptTree {
protected:
    void SetUp() override
    {
        DeptTree::SetUp();
        const int sport = AddType(QStringLiteral("体育类"));
        basketball = AddDept(QStringLiteral("篮球社"), sport);
        AddDept(QStringLiteral("足球社"), sport);
        const int culture = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), culture);
        AddDept(QStringLiteral("Drama Club"), culture);
        AddType(QStringLiteral("空类"));
        const int fans = AddType(QStringLiteral("球迷类"));
        AddDept(QStringLiteral("读书会"), fans);
        frmMain->LoadDeptTree();
    }

    static void Type(const QString& text)
    {
        frmMain->Edt_findDept->clear();
        TypeText(frmMain->Edt_findDept, text);
    }

    int basketball = 0, choir = 0;
};

TEST_F(TreeFilter, KeepsTheAssociationsWhoseNameContainsTheTextUnderTheirTypesExpanded)
{
    EXPECT_EQ(frmMain->Edt_findDept->placeholderText(), QStringLiteral("查找社团"));
    const QStringList whole = ShownShape();
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        // The fans' type has 球 in its own name only: it is left out.
        {"球", {"+体育类", "  篮球社", "  足球社"}},
        {"drama", {"+文化类", "  Drama Club"}},
        {" 合唱 ", {"+文化类", "  合唱团"}},
        {"社", {"+体育类", "  篮球社", "  足球社"}},
        {"类", {}},
        {"不存在", {}},
    };
    for (const auto& c : cases) {
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(ShownShape(), c.shown) << c.typed;
    }
    Type(QString());
    EXPECT_EQ(ShownShape(), whole);
    EXPECT_EQ(whole, (QStringList{"+体育类", "  篮球社", "  足球社", "+文化类", "  合唱团", "  Drama Club", "空类",
                                  "+球迷类", "  读书会"}));
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// Enter shows the first association found; Escape empties the field and the
// tree comes back as the user left it, with the association shown selected.
TEST_F(TreeFilter, EnterShowsTheFirstMatchAndEscapeBringsTheTreeBack)
{
    View()->collapse(Node(QStringLiteral("文化类")));
    Click(Node(QStringLiteral("篮球社")));

    Type(QStringLiteral("合唱"));
    EXPECT_FALSE(View()->selectionModel()->hasSelection()) << "the association selected is not shown";
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), basketball);
    QTest::keyClick(frmMain->Edt_findDept, Qt::Key_Return);
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("合唱团")));
    EXPECT_TRUE(View()->selectionModel()->isSelected(View()->currentIndex()));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));

    // A rebuild while filtering keeps the filter; a new association that
    // matches appears.
    AddDept(QStringLiteral("合唱二团"), Scalar(QStringLiteral("SELECT UPID FROM T_DEPT WHERE ID=%1").arg(choir)).toInt());
    frmMain->LoadDeptTree();
    EXPECT_EQ(ShownShape(), (QStringList{"+文化类", "  合唱团", "  合唱二团"}));
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("合唱团")));

    QTest::keyClick(frmMain->Edt_findDept, Qt::Key_Escape);
    EXPECT_TRUE(frmMain->Edt_findDept->text().isEmpty());
    EXPECT_EQ(ShownShape(), (QStringList{"+体育类", "  篮球社", "  足球社", "文化类", "  合唱团", "  Drama Club",
                                         "  合唱二团", "空类", "+球迷类", "  读书会"}));
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("合唱团")));
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);

    // Filtered out and back, the association shown is selected again.
    Type(QStringLiteral("读书"));
    Type(QString());
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("合唱团")));
    EXPECT_TRUE(View()->selectionModel()->isSelected(View()->currentIndex()));

    // Enter with nothing found changes nothing.
    Type(QStringLiteral("不存在"));
    QTest::keyClick(frmMain->Edt_findDept, Qt::Key_Return);
    EXPECT_EQ(frmDeptInfo->ShownDeptId(), choir);
    EXPECT_TRUE(Desktop().Boxes().empty());
}

// The filter is a whole model to the view at every step: typing, a rebuild
// under a text, and the text cleared. A node current before a text that keeps
// it stays current, and one the text leaves out is no longer selected.
TEST_F(TreeFilter, TypingAndRebuildingKeepTheFilterSoundAndTheCurrentNode)
{
    QAbstractItemModelTester tester(Shown(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    View()->setCurrentIndex(Node(QStringLiteral("体育类")));

    Type(QStringLiteral("球"));
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("体育类")));
    EXPECT_TRUE(View()->selectionModel()->isSelected(View()->currentIndex()));

    AddDept(QStringLiteral("乒乓球社"), AddType(QStringLiteral("新类")));
    frmMain->LoadDeptTree();
    EXPECT_EQ(ShownShape(), (QStringList{"+体育类", "  篮球社", "  足球社", "+新类", "  乒乓球社"}));
    EXPECT_EQ(View()->currentIndex(), Node(QStringLiteral("体育类")));

    Type(QStringLiteral("Club"));
    EXPECT_EQ(ShownShape(), (QStringList{"+文化类", "  Drama Club"}));
    EXPECT_FALSE(View()->selectionModel()->hasSelection());

    Type(QString());
    EXPECT_EQ(ShownShape(), (QStringList{"+体育类", "  篮球社", "  足球社", "+文化类", "  合唱团", "  Drama Club",
                                         "空类", "+球迷类", "  读书会", "+新类", "  乒乓球社"}));
    EXPECT_TRUE(Desktop().Boxes().empty());
}
