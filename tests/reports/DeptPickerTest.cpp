// The reports' association picker: associations grouped under their types,
// found by any part of their name.
#include "ReportFixture.h"

#include "reports/DeptPicker.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QTest>

class DeptPickerTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        sport = AddType(QStringLiteral("体育类"));
        basketball = AddDept(QStringLiteral("篮球社"), sport);
        football = AddDept(QStringLiteral("足球社"), sport);
        AddType(QStringLiteral("空类"));
    }

    // The entries as the list shows them: "*" before a bold one, "-" before
    // one that cannot be chosen.
    static QStringList Entries(const TDeptPicker& picker)
    {
        QStringList entries;
        for (int index = 0; index < picker.count(); ++index) {
            const bool bold = picker.itemData(index, Qt::FontRole).value<QFont>().bold();
            const bool enabled = picker.model()->flags(picker.model()->index(index, 0)) & Qt::ItemIsEnabled;
            entries << QString(enabled ? "" : "-") + (bold ? "*" : "") + picker.itemText(index);
        }
        return entries;
    }

    int sport = 0, basketball = 0, football = 0;
};

TEST_F(DeptPickerTest, GroupsTheAssociationsUnderTheirTypes)
{
    TDeptPicker reports(TDeptPicker::Types::Choosable);
    reports.Fill();
    EXPECT_EQ(Entries(reports), (QStringList{"全部社团", "*文化类（全部社团）", "合唱团", "话剧社", "棋社",
                                             "*体育类（全部社团）", "篮球社", "足球社", "*空类（全部社团）"}));
    EXPECT_EQ(reports.currentIndex(), 0);
    ASSERT_TRUE(reports.SelectId(sport));
    EXPECT_TRUE(reports.TypeChosen());
    ASSERT_TRUE(reports.SelectId(basketball));
    EXPECT_FALSE(reports.TypeChosen());

    // Filled again, the entry chosen stays while it exists.
    AddDept(QStringLiteral("排球社"), sport);
    reports.Fill();
    EXPECT_EQ(reports.SelectedId(), basketball);
    Sql(QStringLiteral("DELETE FROM T_DEPT WHERE ID=%1").arg(basketball));
    reports.Fill();
    EXPECT_EQ(reports.currentIndex(), 0);

    TDeptPicker query(TDeptPicker::Types::Headings);
    query.Fill();
    EXPECT_EQ(Entries(query), (QStringList{"全部社团", "-*文化类", "合唱团", "话剧社", "棋社", "-*体育类", "足球社",
                                           "排球社", "-*空类"}));
}

// Typing lists the entries whose name contains the text; the one chosen is
// the report's. Typed text that names no single entry is refused.
TEST_F(DeptPickerTest, FindsAnyPartOfTheNameAndRefusesTextThatNamesNoEntry)
{
    TDeptPicker picker(TDeptPicker::Types::Choosable);
    picker.show();
    picker.Fill();
    picker.lineEdit()->selectAll();  // typing replaces "全部社团"
    TypeText(picker.lineEdit(), QStringLiteral("球"));
    auto* offered = qobject_cast<QAbstractProxyModel*>(picker.completer()->completionModel());
    ASSERT_NE(offered, nullptr);
    QStringList names;
    for (int row = 0; row < offered->rowCount(); ++row)
        names << offered->index(row, 0).data().toString();
    EXPECT_EQ(names, (QStringList{"篮球社", "足球社"}));
    QAbstractItemView* popup = picker.completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    popup->setCurrentIndex(offered->index(1, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(picker.SelectedId(), football);
    EXPECT_TRUE(picker.Resolve());
    EXPECT_EQ(picker.SelectedId(), football);

    const struct {
        const char* typed;
        int chosen;  // -1: refused
    } cases[] = {
        {"话剧社", drama},
        {" 棋社 ", chess},
        {"体育类（全部社团）", sport},
        {"", 0},
        {"话剧", -1},
        {"体育类", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Desktop().Clear();
        ASSERT_TRUE(picker.SelectId(football));
        picker.setEditText(QString::fromUtf8(c.typed));
        EXPECT_EQ(picker.Resolve(), c.chosen >= 0);
        if (c.chosen >= 0) {
            EXPECT_EQ(picker.SelectedId(), c.chosen);
            EXPECT_EQ(picker.currentText(), picker.itemText(picker.currentIndex()));
            EXPECT_TRUE(Desktop().Boxes().empty());
        } else {
            ASSERT_EQ(Desktop().Boxes().size(), 1u);
            EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("请从列表中选择社团！"));
            EXPECT_EQ(picker.currentText(), QString::fromUtf8(c.typed));
        }
    }

    // A heading of the custom query's picker is never chosen by its name.
    TDeptPicker headings(TDeptPicker::Types::Headings);
    headings.Fill();
    headings.setEditText(QStringLiteral("体育类"));
    Desktop().Clear();
    EXPECT_FALSE(headings.Resolve());
}
