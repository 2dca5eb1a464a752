#include "data/uPublic.h"

#include "data/Audit.h"
#include "data/DeptTreeModel.h"
#include "data/dbmodule.h"
#include "platform/Controls.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/TextHash.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <unordered_map>

using platform::db::Query;

void DBBeginTrans()
{
    if (!DM->DB->InTransaction())
        DM->DB->BeginTrans();
}

void DBCommitTrans()
{
    if (DM->DB->InTransaction())
        DM->DB->CommitTrans();
}

void DBRollbackTrans()
{
    if (DM->DB->InTransaction())
        DM->DB->RollbackTrans();
}

namespace {
// The failure box of a statement; the engine's reason goes in the details.
void ShowSqlError(const QString& statement, const std::exception& error)
{
    platform::Desktop::Current().MessageBox(
        QStringLiteral("执行SQL语句") + QLatin1Char('\r') + statement + QLatin1Char('\r')
            + QStringLiteral("出现错误！"),
        QStringLiteral("错误提示"), platform::Icon::Error, platform::Buttons::Ok,
        QString::fromUtf8(error.what()));
}
} // namespace

bool OpenQuery(Query* query, const QString& statement)
{
    try {
        query->Close();
        query->SetSQL(statement);
        query->Open();
        return true;
    } catch (const std::exception& error) {
        query->Close();
        ShowSqlError(statement, error);
        return false;
    }
}

bool ExecQuery(Query* query, const QString& statement, const Audit::Change& change)
{
    try {
        query->Close();
        query->SetSQL(statement);
        platform::db::Transaction transaction(*DM->DB);
        Audit::Trail trail(*DM->DB, change);
        query->ExecSQL();
        trail.Record();
        transaction.Commit();
        return true;
    } catch (const std::exception& error) {
        ShowSqlError(statement, error);
        return false;
    }
}

void FillIdNameList(const QString& statement, platform::IdNameList& list)
{
    list.ClearItems();
    Query* query = DM->temQry;
    OpenQuery(query, statement);
    query->First();
    while (!query->Eof()) {
        list.AddItem(platform::Trim(query->FieldByName(QStringLiteral("NAME")).AsString()),
                     query->FieldByName(QStringLiteral("ID")).AsString().toInt());
        query->Next();
    }
}

void ShowNotice(const QString& text, QWidget* field)
{
    platform::Desktop::Current().MessageBox(text, QStringLiteral("提示"), platform::Icon::Warning,
                                            platform::Buttons::Ok);
    if (field)
        field->setFocus();
}

bool Confirmed(const QString& question)
{
    return platform::Desktop::Current().MessageBox(question, QStringLiteral("提示"), platform::Icon::Question,
                                                   platform::Buttons::YesNo)
           != platform::mrNo;
}

QString QuotedStr(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

namespace {

// The records of one build, in the statement's order, with the indexes of each
// parent ID's children, so that every node finds its children without scanning
// the whole list. A record placed in the tree is moved out and marked placed.
struct TreeRecList {
    std::vector<pTreeRec> records;
    std::vector<bool> placed;
    std::unordered_map<QString, std::vector<size_t>, platform::TextHasher> childrenOf;
};

// Places a record under a parent node and then, depth first, every record below
// it that is not placed yet: its children in the statement's order, each
// followed by its own. A record is reached along one chain of parents only.
void PlaceSubtree(TreeRecList& list, size_t first, int parentNode, std::vector<TDeptTreeNode>& nodes)
{
    struct Pending {
        const std::vector<size_t>* children;
        size_t next;
        int node;
    };
    std::vector<Pending> pending;
    const auto place = [&](size_t index, int parent) {
        list.placed[index] = true;
        nodes.push_back({std::move(list.records[index]), parent});
        const auto children = list.childrenOf.find(nodes.back().Rec.ID);
        if (children != list.childrenOf.end())
            pending.push_back({&children->second, 0, int(nodes.size()) - 1});
    };
    place(first, parentNode);
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next == top.children->size()) {
            pending.pop_back();
            continue;
        }
        const size_t child = (*top.children)[top.next++];
        const int parent = top.node;
        if (!list.placed[child])
            place(child, parent);
    }
}

} // namespace

void BuildDeptTree(const QString& statement, TDeptTreeModel* tree)
{
    // The rows are read straight into the records: the tree keeps them itself.
    platform::db::RowReader rows(DM->DB, statement);
    const int id = rows.ColumnOf(QStringLiteral("ID"));
    const int name = rows.ColumnOf(QStringLiteral("NAME"));
    const int upId = rows.ColumnOf(QStringLiteral("UPID"));
    const int root = rows.ColumnOf(QStringLiteral("Root"));
    TreeRecList list;
    while (rows.Next()) {
        pTreeRec& record = list.records.emplace_back();
        record.ID = rows.AsString(id);
        record.Name = rows.AsString(name);
        // Records with the same parent share one text of its ID.
        const auto siblings = list.childrenOf.try_emplace(rows.AsString(upId)).first;
        record.UpID = siblings->first;
        record.Root = rows.AsInteger(root) == 1 || QStringView(record.UpID).trimmed() == u"0";
        siblings->second.push_back(list.records.size() - 1);
    }
    list.placed.resize(list.records.size());

    std::vector<TDeptTreeNode> nodes;
    nodes.reserve(list.records.size());
    for (size_t i = 0; i < list.records.size(); ++i) {
        if (!list.placed[i] && list.records[i].Root)
            PlaceSubtree(list, i, -1, nodes);
    }
    tree->SetNodes(std::move(nodes));
}
