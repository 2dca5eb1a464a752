#pragma once

#include "ProgramFixture.h"

#include "catalogue/uDeptEdit.h"
#include "catalogue/uEdit.h"
#include "ui/uPublic.h"
#include "platform/Form.h"
#include "shell/Main.h"

#include "data/DeptTreeModel.h"

// The program over a fresh database, with helpers to build the association tree
// and to pick its nodes as the user does.
class CatalogueTest : public ProgramTest {
protected:
    void ShowTree() { frmMain->LoadDeptTree(); }

    // The first node the tree view shows with this caption; invalid when
    // there is none.
    QModelIndex Node(const QString& name) const
    {
        const QAbstractItemModel* shown = frmMain->TreeDept->model();
        return shown->match(shown->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    }

    void Select(const QString& name)
    {
        const QModelIndex node = Node(name);
        ASSERT_TRUE(node.isValid()) << name.toStdString();
        frmMain->TreeDept->setCurrentIndex(node);
    }

    // Every row of the catalogue as one text, to tell whether anything was written.
    QString Catalogue()
    {
        return Texts(QStringLiteral("SELECT ID || '|' || NAME || '|' || UPID || '|' || COALESCE(MANAGER, '') || '|'"
                                    " || COALESCE('' || FOUND_DATE, '') FROM T_DEPT ORDER BY ID"))
            .join(QLatin1Char(';'));
    }

    QString Stored(const QString& column, int id)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM T_DEPT WHERE ID=%2").arg(column).arg(id)).toString();
    }

    // Scripts the next modal form as "OK pressed after the action".
    template <typename FormType, typename Action>
    void OnModalOk(Action action)
    {
        Desktop().OnModal([action](platform::Form& form) {
            auto& typed = static_cast<FormType&>(form);
            action(typed);
            typed.btn_OKClick();
        });
    }
};
