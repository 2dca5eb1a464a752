/*
 * Tests the audit log window and the wording of audit records. The fixture makes three audited
 * writes through TAccount and TFinanceItem, each on its own simulated day and by its own actor,
 * then deletes the writers and moves the clock to a later morning. Each window test logs in,
 * registers the checks as a modal hook and then triggers the menu action, so the checks run while
 * the log is open. The tests filter by user, table, association and date, and export to CSV. A
 * last test calls Audit::DescribeChange directly with a name lookup that finds nothing.
 */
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
        // The writes below go through these objects, so their changes reach the audit log.
        FinanceItem = new TFinanceItem;
        Account = new TAccount;
        type = AddType(QStringLiteral("文化类"));
        choir = AddDept(QStringLiteral("合唱团"), type);
        drama = AddDept(QStringLiteral("话剧社"), type);
        const int subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        WriteOn(1, QStringLiteral("ADMIN"), [&] {
            Account->AddWasteEntry(EntryOf(choir, QStringLiteral("2024-03-01"), subject, QStringLiteral("50"),
                                           QStringLiteral("会费")));
        });
        WriteOn(2, QStringLiteral("LI"), [&] {
            Account->AddFixedAsset(AssetOf(drama, QStringLiteral("灯"), QStringLiteral("新品"), QStringLiteral("300"),
                                           QString(), QStringLiteral("2024-03-02")));
        });
        WriteOn(3, QStringLiteral("LI"), [] { FinanceItem->AddSubject(QStringLiteral("拨款"), QStringLiteral("收入")); });
        // The login's first showing makes the writers anew.
        delete Account;
        Account = nullptr;
        delete FinanceItem;
        FinanceItem = nullptr;
        // Ten days later at 08:00; the log's default date range runs from one month before this
        // day (2024-02-10) up to it.
        platform::Clock::Set(QDateTime(QDate(2024, 3, 10), QTime(8, 0)));
    }

    // Sets the clock to noon on the given day of March 2024 and the audit actor before running the
    // write, so each record carries that time and user.
    static void WriteOn(int day, const QString& user, const std::function<void()>& write)
    {
        platform::Clock::Set(QDateTime(QDate(2024, 3, day), QTime(12, 0)));
        // ADMIN acts as user ID "1" and every other user as "7"; the CSV test looks for the "1".
        Audit::SetActor(user == QLatin1String("ADMIN") ? QStringLiteral("1") : QStringLiteral("7"), user);
        write();
    }

    // Opens the log and runs the action in it.
    void InLog(const std::function<void()>& action)
    {
        // The hook has to be registered before the trigger, because the trigger shows the log
        // modally and only returns once it is closed.
        Desktop().OnModal([action](platform::Form&) { action(); });
        frmMain->NAuditLog->trigger();
    }

    static QString Cell(int row, int column)
    {
        const QAbstractItemModel& model = *frmAuditLog->DBGrid1->model();
        return model.data(model.index(row, column)).toString();
    }

    // Each shown row reduced to its user (column 1) and table (column 3), joined by a space.
    static QStringList Shown()
    {
        QStringList rows;
        for (int row = 0; row < frmAuditLog->DBGrid1->model()->rowCount(); ++row)
            rows << Cell(row, 1) + QLatin1Char(' ') + Cell(row, 3);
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
        EXPECT_EQ(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("时间"));
        // Newest first: LI's subject on day 3, LI's asset on day 2, then ADMIN's entry on day 1.
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI 科目"), QStringLiteral("LI 固定资产"),
                                        QStringLiteral("ADMIN 流水帐")}));
        // Noon, from WriteOn, on day 3.
        EXPECT_EQ(Cell(0, 0), QStringLiteral("2024-03-03 12:00:00"));
        EXPECT_EQ(Cell(1, 5), QStringLiteral("话剧社"));

        w.cbo_user->setCurrentText(QStringLiteral("LI"));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI 科目"), QStringLiteral("LI 固定资产")}));
        w.cbo_table->setCurrentIndex(w.cbo_table->findText(QStringLiteral("固定资产")));
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI 固定资产")}));
        // Resets the user and table criteria to their first entries before narrowing by
        // association.
        w.cbo_user->setCurrentIndex(0);
        w.cbo_table->setCurrentIndex(0);
        ASSERT_TRUE(w.cbo_dept->SelectId(choir));
        w.btn_queryClick();
        // Only the cash-flow entry was made for the choir; the asset belongs to drama and the
        // subject has no association.
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("ADMIN 流水帐")}));
        w.cbo_dept->setCurrentIndex(0);
        w.cb_date->setChecked(true);
        w.DTP_begin->setDate(QDate(2024, 3, 2));
        w.DTP_End->setDate(QDate(2024, 3, 3));
        // Both ends are inclusive: days 2 and 3 match and day 1 drops out.
        w.btn_queryClick();
        EXPECT_EQ(Shown(), QStringList({QStringLiteral("LI 科目"), QStringLiteral("LI 固定资产")}));

        Desktop().AnswerSaveFileName(QStringLiteral("log.csv"));
        w.btn_csvClick();
    });
    // Checked after InLog returns, that is, once the modal log has closed.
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
    // The N6 menu is disabled for such a user as well.
    EXPECT_FALSE(frmMain->N6->isEnabled());
    EXPECT_FALSE(frmMain->NAuditLog->isEnabled());
}

// Each record says in words what changed, with Chinese names for tables and
// columns and the names of the association and subject behind their IDs; the
// CSV keeps the whole record, the values as stored included.
TEST_F(AuditLog, ShowsEachChangeInWordsAndExportsTheWholeRecord)
{
    const int grant = AddSubject(QStringLiteral("赞助"), QStringLiteral("收入"));
    // SetUp deleted the writers, so they are made again for the further writes.
    Account = new TAccount;
    FinanceItem = new TFinanceItem;
    // The highest ID is the entry ADMIN added on day 1 in SetUp.
    const int entry = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toInt();
    WriteOn(4, QStringLiteral("ADMIN"), [&] {
        // Changes the date, subject and amount while keeping the remarks, so the modification
        // should list only those three columns.
        Account->ModifyWasteEntry(EntryOf(choir, QStringLiteral("2024-03-05"), grant, QStringLiteral("80"),
                                          QStringLiteral("会费"), entry));
    });
    WriteOn(5, QStringLiteral("ADMIN"), [&] { Account->DeleteWasteEntry(entry); });
    platform::Clock::Set(QDateTime(QDate(2024, 3, 10), QTime(8, 0)));

    ShowMainAs(QStringLiteral("ADMIN"), QStringLiteral("admin"));
    InLog([this] {
        TfrmAuditLog& w = *frmAuditLog;
        w.cbo_table->setCurrentIndex(w.cbo_table->findText(QStringLiteral("流水帐")));
        w.btn_queryClick();
        // Add, modify and delete of the one entry, shown newest first.
        ASSERT_EQ(w.DBGrid1->model()->rowCount(), 3);
        const struct {
            int row;
            const char* action;
            const char* change;
        } cases[] = {
            {0, "删除", "社团：合唱团；日期：2024-03-05；科目：赞助；金额：80；说明：会费"},
            {1, "修改", "日期：2024-03-01 → 2024-03-05；科目：会费 → 赞助；金额：50 → 80"},
            {2, "新增", "社团：合唱团；日期：2024-03-01；科目：会费；金额：50；说明：会费"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Cell(c.row, 2), QString::fromUtf8(c.action));
            EXPECT_EQ(Cell(c.row, 3), QStringLiteral("流水帐"));
            EXPECT_EQ(Cell(c.row, 6), QString::fromUtf8(c.change)) << c.row;
        }
        EXPECT_EQ(w.DBGrid1->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("变更内容"));
        // Columns from 7 on hold IDs and stored values; they stay hidden in the grid but reach the
        // CSV.
        for (int column = 7; column < w.DBGrid1->model()->columnCount(); ++column)
            EXPECT_TRUE(w.DBGrid1->isColumnHidden(column));

        Desktop().AnswerSaveFileName(QStringLiteral("log.csv"));
        w.btn_csvClick();
    });
    QFile csv(QStringLiteral("log.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header line plus the three records; no record's text holds a line break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("时间,用户,操作,数据表,记录号,社团,变更内容,用户号,表名,社团号,修改前,修改后")));
    // The modification: its words, the IDs, the stored table name and both stored rows.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("日期：2024-03-01 → 2024-03-05；科目：会费 → 赞助；金额：50 → 80")));
    // ADMIN's actor ID 1, the stored table name and the choir's ID, in adjacent columns.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",1,T_WASTE_BOOK,%1,").arg(choir)));
    // The stored rows are quoted CSV fields, so the quotes inside their key-value text appear
    // doubled.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"\"AMOUNT\"\":\"\"50\"\"")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"\"AMOUNT\"\":\"\"80\"\"")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"\"TYPEID\"\":\"\"%1\"\"").arg(grant)));
}

// Records that hold no row's values, and changes whose IDs are gone, still read.
TEST(AuditWords, RecordsWithoutRowsPasswordsAndGoneNames)
{
    // A lookup that finds no name, so every name below comes from the record itself or is marked
    // as missing.
    const auto none = [](const QString&, const QString&) { return QString(); };
    const struct {
        const char* action;
        const char* table;
        const char* before;
        const char* after;
        const char* words;
    } cases[] = {
        {"升级数据库", "", "版本 1", "版本 3", "版本 1 → 版本 3"},
        {"修改密码", "T_user", R"({"ID":"2","NAME":"LI","RIGHT":"1"})", R"({"ID":"2","NAME":"LI","RIGHT":"1"})",
         "登录密码已更改"},
        {"修改", "T_user", R"({"ID":"2","NAME":"LI","RIGHT":"1"})", R"({"ID":"2","NAME":"LI","RIGHT":"2"})",
         "权限：可修改 → 只读"},
        {"新增", "T_DEPT", "", R"({"ID":"4","NAME":"文艺类","UPID":"0","MEMO1":""})",
         "名称：文艺类；类别：（社团类型）；说明：（空）"},
        {"修改", "T_WASTE_BOOK", R"({"ID":"9","DEPTID":"3","MEMO1":"a"})", R"({"ID":"9","DEPTID":"3","MEMO1":"b"})",
         "说明：a → b"},
        {"删除", "T_FIXED_ASSETS", R"({"ID":"9","DEPTID":"3","NAME":"灯"})", "", "名称：灯；社团：编号3（已删除）"},
    };
    // An upgrade with no table reads as its before and after texts; a password change reads as
    // such even though the stored rows are equal; a right of 1 or 2 is put into words; a new type
    // shows placeholders for its category and its empty remark; a modification lists only the
    // changed column; and a deleted asset whose association has no name shows that association's
    // ID as deleted.
    for (const auto& c : cases)
        EXPECT_EQ(Audit::DescribeChange(QString::fromUtf8(c.action), QString::fromUtf8(c.table),
                                        QString::fromUtf8(c.before), QString::fromUtf8(c.after), none),
                  QString::fromUtf8(c.words))
            << c.words;
}
