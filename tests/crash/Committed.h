#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <set>

class QSqlDatabase;

// What a writer has reported as stored for good (the lines of Workload), and
// the check that a database still holds all of it.
class Committed {
public:
    void AddDept(int dept) { m_depts.insert(dept); }
    // One reported line; a line of no known kind is returned as a problem.
    QString Apply(const QString& line);

    // What the database lacks of everything reported so far, empty when it holds
    // all of it. The one write that was under way when the writer stopped may
    // have committed without being reported: an association may therefore be
    // gone without its deletion reported, once.
    QStringList Missing(QSqlDatabase& db);

    int Writes() const { return m_writes; }
    int Deletes() const { return m_deletes; }

private:
    void Forget(int dept);

    std::set<int> m_depts;
    std::set<int> m_deleted;
    std::map<int, std::set<QString>> m_entries;
    std::map<int, std::set<QString>> m_assets;
    std::map<int, std::pair<int, qint64>> m_amounts;  // entry -> (association, amount)
    int m_writes = 0;
    int m_deletes = 0;
};
