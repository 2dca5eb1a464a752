// "系统" → "结账…" and "取消结账…": a user of right "1" closes the books of all
// associations or of one type up to a date, and reopens them after a question
// that names the period; the finance window's header shows the closing date.
#include "ShellFixture.h"

#include "ledger/uDeptInfo.h"
#include "shell/uClosePeriod.h"

class ClosePeriod : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        culture = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), culture);
        sport = AddDept(QStringLiteral("篮球社"), AddType(QStringLiteral("体育类")));
    }

    // Runs the command; its form picks the scope by name and the date, and
    // closes with OK.
    void Run(QAction* command, const QString& scope, const QDate& until = QDate())
    {
        Desktop().OnModal([=](platform::Form& shown) {
            auto& form = dynamic_cast<TfrmClosePeriod&>(shown);
            form.cb_scope->setCurrentIndex(form.cb_scope->findText(scope));
            if (until.isValid())
                form.dtp_until->setDate(until);
            form.btn_ok->click();
        });
        command->trigger();
    }

    QString Header(int dept)
    {
        frmDeptInfo->ShowDept(dept);
        return frmDeptInfo->lab_closed->text();
    }

    int Closings() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM T_PERIOD")).toInt(); }

    int culture = 0, choir = 0, sport = 0;
};

TEST_F(ClosePeriod, OneTypeIsClosedAndTheHeaderShowsTheDate)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    Desktop().Clear();
    Run(frmMain->NClosePeriod, QStringLiteral("文化类"), QDate(2024, 6, 30));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text,
              QStringLiteral("社团类型“文化类”的账目已结账至 2024-06-30。该日期及以前的账目不能再添加、修改或删除。"));
    EXPECT_EQ(Header(choir), QStringLiteral("已结账至 2024-06-30"));
    EXPECT_EQ(Header(sport), QString());
    EXPECT_EQ(Closings(), 1);
}

TEST_F(ClosePeriod, ReopeningNamesThePeriodAndChangesNothingWhenDeclined)
{
    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    Run(frmMain->NClosePeriod, QStringLiteral("全部社团"), QDate(2024, 12, 31));
    ASSERT_EQ(Closings(), 2);

    Desktop().Clear();
    Desktop().Answer(platform::mrNo);
    Run(frmMain->NReopenPeriod, QStringLiteral("全部社团"));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("确实要取消全部社团的结账吗？"));
    EXPECT_TRUE(Desktop().Boxes()[0].informative.contains(QStringLiteral("2024-12-31")));
    EXPECT_EQ(Closings(), 2);

    Desktop().Answer(platform::mrYes);
    Run(frmMain->NReopenPeriod, QStringLiteral("全部社团"));
    EXPECT_EQ(Closings(), 0);
    EXPECT_EQ(Header(choir), QString());

    // Nothing left to reopen: said so, no question.
    Desktop().Clear();
    Run(frmMain->NReopenPeriod, QStringLiteral("文化类"));
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Desktop().Boxes()[0].text, QStringLiteral("社团类型“文化类”没有已结账的期间，无需取消结账。"));
}

TEST_F(ClosePeriod, IsOnlyForUsersOfRightOne)
{
    AddUser(QStringLiteral("READER"), QStringLiteral("pw"), QStringLiteral("2"));
    ShowMainAs(QStringLiteral("READER"), QStringLiteral("pw"));
    EXPECT_FALSE(frmMain->NClosePeriod->isEnabled());
    EXPECT_FALSE(frmMain->NReopenPeriod->isEnabled());
}
