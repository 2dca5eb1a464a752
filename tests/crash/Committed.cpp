/*
 * Records what a writer's reported lines say was committed and checks a database against it. Apply
 * files each line into per-association sets of entry memos and asset names, into a map of changed
 * amounts, or into a deletion through Forget. Forget drops an association with everything under it
 * and marks it deleted. Missing reads the database, forgets associations that vanished unreported,
 * then lists what is lost or has come back.
 */
#include "Committed.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The first column of every row.
template <typename T>
std::set<T> Values(QSqlDatabase& db, const QString& statement)
{
    std::set<T> values;
    QSqlQuery query(statement, db);
    while (query.next())
        values.insert(query.value(0).value<T>());
    return values;
}

std::map<int, qint64> Amounts(QSqlDatabase& db)
{
    std::map<int, qint64> values;
    QSqlQuery query(QStringLiteral("SELECT ID, AMOUNT FROM T_WASTE_BOOK"), db);
    while (query.next())
        values[query.value(0).toInt()] = query.value(1).toLongLong();
    return values;
}

} // namespace

QString Committed::Apply(const QString& line)
{
    // Fields are blank-separated, and absent ones read as empty or 0; for example, "M 7 3 1500"
    // sets entry 7 to association 3 with amount 1500.
    const QStringList part = line.split(QLatin1Char(' '));
    const QString op = part.value(0);
    const int key = part.value(1).toInt();
    ++m_writes;
    if (op == QLatin1String("D"))
        m_depts.insert(key);
    else if (op == QLatin1String("E"))
        m_entries[key].insert(part.value(2));
    else if (op == QLatin1String("A"))
        m_assets[key].insert(part.value(2));
    else if (op == QLatin1String("M"))
        m_amounts[key] = {part.value(2).toInt(), part.value(3).toLongLong()};
    else if (op == QLatin1String("X")) {
        Forget(key);
        ++m_deletes;
    } else {
        // Undoes the count taken above, so Writes counts only recognised lines.
        --m_writes;
        return QStringLiteral("the writer said: ") + line;
    }
    return QString();
}

QStringList Committed::Missing(QSqlDatabase& db)
{
    const std::set<int> depts = Values<int>(db, QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0"));
    // Built as 'dept memo' to match the keys composed from the recorded sets below.
    const std::set<QString> entries = Values<QString>(db, QStringLiteral("SELECT DEPTID || ' ' || MEMO1 FROM T_WASTE_BOOK"));
    const std::set<QString> assets = Values<QString>(db, QStringLiteral("SELECT DEPTID || ' ' || NAME FROM T_FIXED_ASSETS"));
    const std::map<int, qint64> amounts = Amounts(db);

    QStringList missing;
    int unreportedDeletes = 0;
    // Iterates over a copy, since Forget erases from m_depts during the loop.
    for (int dept : std::set<int>(m_depts)) {
        if (depts.count(dept))
            continue;
        ++unreportedDeletes;
        Forget(dept);
    }
    // A single vanished association may be the one unreported deletion; two or more are reported
    // as a loss.
    if (unreportedDeletes > 1)
        missing << QStringLiteral("%1 associations are gone").arg(unreportedDeletes);
    for (int dept : m_deleted)
        if (depts.count(dept))
            missing << QStringLiteral("deleted association %1 is back").arg(dept);
    for (const auto& [dept, memos] : m_entries)
        for (const QString& memo : memos)
            if (!entries.count(QStringLiteral("%1 %2").arg(dept).arg(memo)))
                missing << QStringLiteral("committed entry missing: ") + memo;
    for (const auto& [dept, names] : m_assets)
        for (const QString& name : names)
            if (!assets.count(QStringLiteral("%1 %2").arg(dept).arg(name)))
                missing << QStringLiteral("committed asset missing: ") + name;
    for (const auto& [entry, change] : m_amounts) {
        const auto stored = amounts.find(entry);
        // A stored amount below the reported one is a lost change; an equal or larger amount
        // passes.
        if (stored == amounts.end())
            missing << QStringLiteral("changed entry missing: %1").arg(entry);
        else if (stored->second < change.second)
            missing << QStringLiteral("committed change lost on entry %1").arg(entry);
    }
    return missing;
}

void Committed::Forget(int dept)
{
    m_depts.erase(dept);
    m_entries.erase(dept);
    m_assets.erase(dept);
    // Matches amounts by their recorded association, not by entry key.
    for (auto it = m_amounts.begin(); it != m_amounts.end();)
        it = it->second.first == dept ? m_amounts.erase(it) : std::next(it);
    m_deleted.insert(dept);
}
