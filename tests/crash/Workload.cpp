/*
 * Drives random writes through the program's Catalogue and Ledger writers on the data module's
 * connection and reports each one after it returns. The constructor reads the starting
 * associations, entries and highest amount from the database. WriteOne picks one operation per
 * call. Each operation updates m_depts and m_entries, so later choices pick only rows that are
 * still there.
 */
#include "Workload.h"

#include "data/dbmodule.h"
#include "data/Catalogue.h"
#include "data/Ledger.h"
#include "ui/uPublic.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace {

std::vector<QVariant> Column(const QString& statement, int column = 0)
{
    std::vector<QVariant> values;
    // A query that fails to open gives an empty list.
    if (OpenQuery(DM->temQry, statement))
        for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next())
            values.push_back(DM->temQry->Fields(column).Value());
    return values;
}

// Only the first row's value is taken. at(0) throws std::out_of_range when the query returns no
// row.
int IdOf(const QString& statement) { return Column(statement).at(0).toInt(); }

} // namespace

Workload::Workload(QString run, Report report, quint32 seed)
    : m_run(std::move(run)), m_report(std::move(report)), m_random(seed)
{
    m_type = QString::number(IdOf(QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID=0")));
    m_subject = QString::number(IdOf(QStringLiteral("SELECT ID FROM T_WASTE_BOOK_TYPE")));
    for (const QVariant& id : Column(QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0")))
        m_depts.push_back(id.toInt());
    OpenQuery(DM->temQry, QStringLiteral("SELECT ID, DEPTID, MEMO1 FROM T_WASTE_BOOK"));
    for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next())
        m_entries.push_back({DM->temQry->Fields(0).AsInteger(), DM->temQry->Fields(1).AsInteger(),
                             DM->temQry->Fields(2).AsString()});
    // On an empty book MAX gives NULL, which becomes 0.
    m_amount = Column(QStringLiteral("SELECT MAX(AMOUNT) FROM T_WASTE_BOOK")).at(0).toLongLong();
}

void Workload::WriteOne()
{
    // Values 0–11 add an association, 12–54 an entry, 55–71 an asset, 72–89 modify an entry and
    // 90–99 delete an association. With fewer than three associations the call always adds one, so
    // AnyDept never runs on an empty list. With no entries, 72–89 also deletes.
    const int choice = int(m_random.bounded(100));
    // The count rises before the choice. For example, the seventh write of run P, if it adds an
    // entry, gets the memo "P-E-7".
    ++m_count;
    if (m_depts.size() < 3 || choice < 12)
        AddDept();
    else if (choice < 55)
        AddEntry();
    else if (choice < 72)
        AddAsset();
    else if (choice < 90 && !m_entries.empty())
        ModifyEntry();
    else
        DeleteDept();
}

QString Workload::Name(const char* kind) const
{
    return QStringLiteral("%1-%2-%3").arg(m_run, QLatin1String(kind)).arg(m_count);
}

QString Workload::AnyDept() { return QString::number(m_depts[m_random.bounded(int(m_depts.size()))]); }

void Workload::AddDept()
{
    const QString name = Name("D");
    Catalogue::AddDept(*DM->DB, {kNoRow, name, m_type.toInt(), QStringLiteral("负责人"), QStringLiteral("电话"),
                                 QStringLiteral("简介"), QDate(2003, 1, 1)});
    // Name made the name unique, so this lookup finds the row just added.
    const int id = IdOf(QStringLiteral("SELECT ID FROM T_DEPT WHERE NAME='%1'").arg(name));
    m_depts.push_back(id);
    m_report(QStringLiteral("D %1 %2").arg(id).arg(name));
}

void Workload::AddEntry()
{
    const QString dept = AnyDept();
    const QString memo = Name("E");
    Ledger::AddEntry(*DM->DB, {kNoRow, dept.toInt(), QDate(2024, 3, 5), m_subject.toInt(), platform::Money::FromInteger(1), memo});
    const int id = IdOf(QStringLiteral("SELECT ID FROM T_WASTE_BOOK WHERE MEMO1='%1'").arg(memo));
    m_entries.push_back({id, dept.toInt(), memo});
    m_report(QStringLiteral("E %1 %2").arg(dept, memo));
}

void Workload::AddAsset()
{
    const QString dept = AnyDept();
    const QString name = Name("A");
    Ledger::AddAsset(*DM->DB, {kNoRow, dept.toInt(), name, QStringLiteral("良好"), platform::Money::FromInteger(10), QString(),
                               QDate(2024, 3, 5)});
    m_report(QStringLiteral("A %1 %2").arg(dept, name));
}

void Workload::ModifyEntry()
{
    const Entry& entry = m_entries[m_random.bounded(int(m_entries.size()))];
    // m_amount only grows, so each modified amount exceeds every amount stored before it.
    const QString amount = QString::number(++m_amount);
    Ledger::ModifyEntry(*DM->DB, {entry.id, entry.dept, QDate(2024, 3, 6), m_subject.toInt(),
                                  platform::Money::FromInteger(m_amount), entry.memo});
    m_report(QStringLiteral("M %1 %2 %3").arg(entry.id).arg(entry.dept).arg(amount));
}

void Workload::DeleteDept()
{
    const QString dept = AnyDept();
    Catalogue::DeleteDept(*DM->DB, dept.toInt());
    const int id = dept.toInt();
    // The deleted association's entries are dropped as well, so ModifyEntry picks only entries of
    // associations that are still kept.
    m_depts.erase(std::remove(m_depts.begin(), m_depts.end(), id), m_depts.end());
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.dept == id; }),
                    m_entries.end());
    m_report(QStringLiteral("X %1").arg(dept));
}
