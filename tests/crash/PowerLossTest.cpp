// Power cuts: the program's writes recorded through a VFS that keeps only what
// was synced, cut at random points, and the files found after each cut opened
// as the program would open them.
#include "Committed.h"
#include "PowerLossVfs.h"
#include "Workload.h"

#include "DatabaseFixture.h"
#include "data/dbmodule.h"
#include "platform/db/Backup.h"
#include "shell/DataSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <iostream>

namespace {

const int kWrites = 150;
const int kCuts = 200;

// One reported write and the point of the record where it had returned.
struct Reported {
    qsizetype position;
    QString line;
};

class PowerLoss : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        m_firstDept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
    }

    // Runs the workload on the program's connection with everything recorded;
    // `settings` are made on the connection after the program's own.
    std::vector<Reported> Record(const QStringList& settings = {})
    {
        DM->DB->Close();
        m_vfs = std::make_unique<PowerLossVfs>(std::vector<QString>{Database()});
        DM->DB->Open();
        for (const QString& statement : settings)
            EXPECT_NO_THROW(DM->DB->GetEngine().Prepare(statement)->Run()) << statement.toStdString();
        std::vector<Reported> reported;
        Workload workload(
            QStringLiteral("P"), [&](const QString& line) { reported.push_back({m_vfs->Position(), line}); }, 20240305);
        for (int i = 0; i < kWrites; ++i)
            workload.WriteOne();
        EXPECT_TRUE(Desktop().Boxes().empty());
        DM->DB->Close();
        m_vfs->Stop();
        return reported;
    }

    // What the books lack after a cut at `cut`: the files that survive are put
    // in a folder of their own and opened as the program opens its database
    // (which rolls back a journal left behind).
    QStringList LostAfterCut(const std::vector<Reported>& reported, qsizetype cut)
    {
        QTemporaryDir after;
        for (const auto& [path, contents] : m_vfs->DurableFiles(cut)) {
            QFile file(QDir(after.path()).filePath(QFileInfo(path).fileName()));
            if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
                return {QStringLiteral("cannot write ") + file.fileName()};
        }
        const QString database = QDir(after.path()).filePath(QStringLiteral("DB.mdb"));
        QStringList lost = platform::db::IntegrityProblems(database);
        if (!lost.isEmpty())
            return lost;
        Committed committed;
        committed.AddDept(m_firstDept);
        for (const Reported& write : reported)
            if (write.position <= cut)
                committed.Apply(write.line);
        const QString name = QStringLiteral("after-cut-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database);
            if (db.open())
                lost = committed.Missing(db);
            else
                lost << QStringLiteral("does not open");
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return lost;
    }

    static QString Database() { return QFileInfo(DatabaseFilePath()).canonicalFilePath(); }

    int m_firstDept = 0;
    std::unique_ptr<PowerLossVfs> m_vfs;
};

// Cuts anywhere in the record, the last operation included; after each the
// file is sound and every write reported as committed before the cut is there.
TEST_F(PowerLoss, EveryCommittedWriteSurvivesACutAnywhere)
{
    const std::vector<Reported> reported = Record();

    QRandomGenerator random(20240305);
    std::vector<qsizetype> cuts = {0, m_vfs->Position()};
    for (int i = 0; i < kCuts; ++i)
        cuts.push_back(qsizetype(random.bounded(quint64(m_vfs->Position()) + 1)));
    for (qsizetype cut : cuts) {
        const QStringList lost = LostAfterCut(reported, cut);
        ASSERT_TRUE(lost.isEmpty()) << "cut after " << cut << " of " << m_vfs->Position()
                                    << " operations: " << lost.join(QStringLiteral("; ")).toStdString();
    }
    int syncs = 0;
    for (const PowerLossVfs::Operation& op : m_vfs->Operations())
        syncs += op.kind == PowerLossVfs::Operation::Sync;
    std::cout << "power cuts survived: " << cuts.size() << ", over " << m_vfs->Position()
              << " recorded operations (" << syncs << " syncs) of " << reported.size() << " committed writes\n";
}

// The check has teeth: without syncs, a cut loses committed writes.
TEST_F(PowerLoss, ACutLosesCommittedWritesWhenNothingIsSynced)
{
    const std::vector<Reported> reported = Record({QStringLiteral("PRAGMA synchronous=OFF")});

    const QStringList lost = LostAfterCut(reported, m_vfs->Position());

    ASSERT_FALSE(lost.isEmpty());
    std::cout << "with synchronous=OFF, a cut after the last of " << reported.size()
              << " committed writes finds: " << lost.join(QStringLiteral("; ")).toStdString() << "\n";
}

} // namespace
