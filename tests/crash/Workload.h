#pragma once

#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <vector>

// A stream of random writes through the program's record writers, on the data
// module's connection. After each write has returned, one line says what is
// now stored for good:
//   D <dept> <name>            association added
//   E <dept> <memo>            cash-flow entry added
//   A <dept> <name>            fixed asset added
//   M <entry> <dept> <amount>  entry's amount changed (amounts only grow)
//   X <dept>                   association deleted with both its books
// The database needs an association type and a subject.
class Workload {
public:
    using Report = std::function<void(const QString& line)>;

    // run: a label that makes the names of this workload unique.
    Workload(QString run, Report report, quint32 seed);

    void WriteOne();

private:
    struct Entry {
        int id;
        int dept;
        QString memo;
    };

    QString Name(const char* kind) const;
    QString AnyDept();
    void AddDept();
    void AddEntry();
    void AddAsset();
    void ModifyEntry();
    void DeleteDept();

    QString m_run;
    Report m_report;
    QRandomGenerator m_random;
    QString m_type;
    QString m_subject;
    std::vector<int> m_depts;
    std::vector<Entry> m_entries;
    qint64 m_amount = 0;
    int m_count = 0;
};
