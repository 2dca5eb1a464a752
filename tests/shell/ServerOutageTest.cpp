// A server that stops answering or goes away while the program works: one box
// per action in the user's words, the window serving its timers meanwhile, the
// association's books no longer shown, and the next action with the server back
// connecting again. These run on the test server only.
#include "ProgramFixture.h"
#include "TestServer.h"

#include "data/DeptTreeModel.h"
#include "data/dbmodule.h"
#include "ledger/uDeptInfo.h"
#include "platform/Application.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "shell/Main.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>

#include <libpq-fe.h>

using platform::Application;

namespace {

enum class Outage { Paused, Crashed };

const QString kLost = QStringLiteral("与数据库服务器的连接已断开");
const QString kNoAnswer = QStringLiteral("数据库服务器在 2 秒内没有回答");
const QString kUnreachable = QStringLiteral("无法连接数据库服务器");

} // namespace

class ServerOutages : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        type = AddType(QStringLiteral("文化类"));
        dept = AddDept(QStringLiteral("合唱团"), type);
        other = AddDept(QStringLiteral("舞蹈队"), type);
        entry = AddEntry(dept, AddSubject(QStringLiteral("会费"), QStringLiteral("收入")), 10,
                         QStringLiteral("2006-01-05"));
        // A silent server is given up after two seconds instead of thirty.
        TDM::SetServer(ServerUri() + QStringLiteral("&statement_timeout=2"));
        DM->DataModuleCreate();
        frmMain->LoadDeptTree();
    }

    void TearDown() override
    {
        EndOutage();
        ProgramTest::TearDown();
    }

    void Begin(Outage outage)
    {
        m_outage = outage;
        if (outage == Outage::Paused)
            TestServer::Instance().Pause();
        else
            TestServer::Instance().Crash();
    }

    void EndOutage()
    {
        if (!m_outage)
            return;
        if (*m_outage == Outage::Paused)
            TestServer::Instance().Resume();
        else
            TestServer::Instance().Start();
        m_outage.reset();
    }

    // The association chosen in the tree: a move to its node, or a click on it
    // when it is the current node already.
    static void ClickDept(int id)
    {
        const QModelIndex node = frmMain->TreeDeptFilter->IndexOfID(id);
        if (frmMain->TreeDept->currentIndex() != node)
            frmMain->TreeDept->setCurrentIndex(node);
        else
            Application::Guard([] { frmMain->TreeDeptClick(); });
    }

    // Runs one action and checks it gave exactly one error box (after the
    // questions it asks), told in Chinese only, beginning with the given words,
    // with the reason behind it.
    void ExpectOneBox(const std::function<void()>& action, const QString& told, size_t questions = 0)
    {
        Desktop().Clear();
        action();
        ASSERT_EQ(Desktop().Boxes().size(), questions + 1);
        const auto& box = Desktop().Boxes().back();
        EXPECT_TRUE(box.text.startsWith(told)) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << box.text.toStdString();
        EXPECT_EQ(box.icon, platform::Icon::Error);
        EXPECT_FALSE(box.detail.isEmpty());
        Desktop().Clear();
    }

    // Nothing of the association is shown any more.
    static void ExpectNothingShown()
    {
        EXPECT_EQ(frmDeptInfo->ShownDeptId(), 0);
        EXPECT_TRUE(frmDeptInfo->Edt_name->text().isEmpty());
        EXPECT_FALSE(frmDeptInfo->qryWaste->Active());
        EXPECT_FALSE(frmDeptInfo->qryFixed->Active());
        for (const QLabel* total :
             {frmDeptInfo->lab_fixed, frmDeptInfo->Lab_Waste_in, frmDeptInfo->Lab_Waste_out, frmDeptInfo->Lab_Waste})
            EXPECT_TRUE(total->text().isEmpty()) << total->text().toStdString();
    }

    // A count read on a connection of its own, made after the outage.
    int CountEntries()
    {
        PGconn* server = platform::db::ConnectToServer(ServerUri());
        const platform::db::ServerResult result =
            platform::db::ServerExec(server, QStringLiteral("SELECT COUNT(*) FROM \"T_WASTE_BOOK\""));
        const int count = QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
        platform::db::DisconnectFromServer(server);
        return count;
    }

    int type = 0, dept = 0, other = 0, entry = 0;

private:
    std::optional<Outage> m_outage;
};

// Reading, choosing another association, deleting an entry or the association, with the
// server's processes stopped and after a crash: each action gives one box, the
// next action while the server is still away one box again, and with the server
// back the association is read as before and nothing was written.
TEST_F(ServerOutages, EveryActionGivesOneBoxInChineseAndTheNextOneWithTheServerBackWorks)
{
    struct Action {
        const char* name;
        std::function<void()> run;
        size_t questions;
    };
    const Action actions[] = {
        {"refresh the books", [] { frmMain->NViewDeptInfo->trigger(); }, 0},
        {"choose another association", [this] { ClickDept(other); }, 0},
        {"delete an entry", [] { frmDeptInfo->nDeleWaste->trigger(); }, 1},
        {"delete the association", [] { frmMain->NDeleDept->trigger(); }, 0},
    };
    struct Kind {
        Outage outage;
        QString told;
    };
    for (const Kind& kind : {Kind{Outage::Paused, kNoAnswer}, Kind{Outage::Crashed, kLost}}) {
        for (const Action& action : actions) {
            SCOPED_TRACE(testing::Message() << (kind.outage == Outage::Paused ? "paused, " : "crashed, ") << action.name);
            ClickDept(dept);
            ASSERT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
            Begin(kind.outage);
            ExpectOneBox(action.run, kind.told, action.questions);
            ExpectNothingShown();
            ExpectOneBox([this] { ClickDept(dept); }, kUnreachable);
            EndOutage();
            Desktop().Clear();
            ClickDept(dept);
            EXPECT_TRUE(Desktop().Boxes().empty());
            EXPECT_EQ(frmDeptInfo->Edt_name->text(), QStringLiteral("合唱团"));
            EXPECT_EQ(frmDeptInfo->qryWaste->RecordCount(), 1);
            EXPECT_EQ(CountEntries(), 1);
        }
    }
}

// While a statement waits for a stopped server, the event loop runs (a timer
// keeps firing), and the box comes after the URI's two seconds, not thirty.
TEST_F(ServerOutages, TheWindowServesItsTimersWhileTheStoppedServerIsAwaited)
{
    ClickDept(dept);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    Begin(Outage::Paused);
    QElapsedTimer waited;
    waited.start();
    ExpectOneBox([] { frmMain->NViewDeptInfo->trigger(); }, kNoAnswer);
    EXPECT_LT(waited.elapsed(), 15000);
    EXPECT_GE(ticks, 10);
}
