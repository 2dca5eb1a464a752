#include "ShellFixture.h"

#include "data/Audit.h"
#include "platform/Clock.h"
#include "shell/uAuditLog.h"

#include <QFile>

// Three writes by two users on three days, the log opened by ADMIN.
class AuditLog : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        FinanceItem = new TFinanceItem;
        Account = new TAccount;
        type = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), type);
        drama = AddDept(QStringLiteral("话剧社"), type);
        const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        WriteOn(1, QStringLiteral("ADMIN"), [&] {
            Account->AddWasteEntry(QString::number(choir), QStringLiteral("2024-03-01"), QString::number(subject),
                                   QStringLiteral("50"), QStringLiteral("会费"));
        });
        WriteOn(2, QStringLiteral("LI"), [&] {
            Account->AddFixedAsset(QString::number(drama), QStringLiteral("灯"), QStringLiteral("新品"), QStringLiteral("300"),
                                   QString(), QStringLiteral("2024-03-02"));
        });
        WriteOn(3, QStringLiteral("LI"), [] { FinanceItem->AddSubject(QStringLiteral("拨款"), QStringLiteral("收入")); });
        // The login's first showing makes the writers anew.
        delete Account;
        Account = nullptr;
        delete FinanceItem;
        FinanceItem = nullptr;
        platform::Clock::Set(QDateTime(QDate(2024, 3, 10), QTime(8, 0)));
    }

    static void WriteOn(int day, const QString& user, const std::function<void()>& write)
    {
        platform::Clock::Set(QDateTime(QDate(2024, 3, day), QTime(12, 0)));
        Audit::SetActor(user == QLatin1String("ADMIN") ? QStringLiteral("1") : QStringLiteral("7"), user);
        write();
    }

    // Opens the log and runs the action in it.
    void InLog(const std::function<void()>& action)
    {
        Desktop().OnModal([action](platform::Form&) { action(); });
        frmMain->NAuditLog->trigger();
    }

    static QStringList Shown()
    {
        QStringList rows;
        for (int row = 0; row < frmAuditLog->DBGrid1->RowCount(); ++row)
            rows << frmAuditLog->DBGrid1->CellText(row, 1) + QLatin1Char(' ') + frmAuditLog->DBGrid1->CellText(row, 3);
        return rows;
    }

    int type = 0;
    int choir = 0;
    int drama = 0;
};

TEST_F(AuditLog, ListsNewestFirstAndNarrowsByEachCriterion)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    ASSERT_TRUE(frmMain->NAuditLog->isEnabled());
    InLog([this] {
        TfrmAuditLog& w = *frmAuditLog;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("操作日志"));
        EXPECT_FALSE(w.cb_date->isChecked());
        EXPECT_EQ(w.DTP_begin->date(), QDate(2024, 2, 10));
        EXPECT_EQ(w.DTP_End->date(), QDate(2024, 3, 10));
        EXPECT_EQ(w.DBGrid1->ColumnTitle(0), QStringLiteral("时间"));
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI T_WASTE_BOOK_TYPE"), QStringLiteral("LI T_FIXED_ASSETS"),
                                        QStringLiteral("ADMIN T_WASTE_BOOK")}));
        EXPECT_EQ(w.DBGrid1->CellText(0, 0), QStringLiteral("2024-03-03 12:00:00"));
        EXPECT_EQ(w.DBGrid1->CellText(1, 5), QStringLiteral("话剧社"));

        w.cbo_user->setCurrentText(QStringLiteral("LI"));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI T_WASTE_BOOK_TYPE"), QStringLiteral("LI T_FIXED_ASSETS")}));
        w.cbo_table->setCurrentIndex(w.cbo_table->findData(QStringLiteral("T_FIXED_ASSETS")));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI T_FIXED_ASSETS")}));
        w.cbo_user->setCurrentIndex(0);
        w.cbo_table->setCurrentIndex(0);
        ASSERT_TRUE(w.cbo_dept->SelectId(choir));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("ADMIN T_WASTE_BOOK")}));
        w.cbo_dept->setCurrentIndex(0);
        w.cb_date->setChecked(true);
        w.DTP_begin->setDate(QDate(2024, 3, 2));
        w.DTP_End->setDate(QDate(2024, 3, 3));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI T_WASTE_BOOK_TYPE"), QStringLiteral("LI T_FIXED_ASSETS")}));

        Desktop().AnswerSaveFileName(QStringLiteral("log.csv"));
        w.btn_csvClick();
    });
    ASSERT_EQ(Desktop().FileDialogs().size(), 1u);
    EXPECT_TRUE(Desktop().FileDialogs()[0].defaultPath.endsWith(QStringLiteral("操作日志.csv")));
    QFile csv(QStringLiteral("log.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("时间,用户,操作,数据表")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 3);  // the titles and the two records shown
}

TEST_F(AuditLog, IsOnlyForUsersOfRightOne)
{
    // A right that is neither "1" nor "2" is read only: no log either.
    AddUser(QStringLiteral("ODD"), QStringLiteral("pw"), QStringLiteral("3"));
    ShowMainAs(QStringLiteral("ODD"), QStringLiteral("pw"));
    EXPECT_FALSE(frmMain->N6->isEnabled());
    EXPECT_FALSE(frmMain->NAuditLog->isEnabled());
}
