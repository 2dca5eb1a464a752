// The wizard "导入流水帐…" from the main menu, as a treasurer goes through it
// with a file a Chinese spreadsheet program saved.
#include "ProgramFixture.h"

#include "ledger/uDeptInfo.h"
#include "ledger/uImportWaste.h"
#include "shell/Main.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>

// Fixture with one department, two subjects and one stored entry. That entry's date, amount,
// subject and memo match the file's first data row, so that row is found as a duplicate. The
// department's finance window is opened so the test can check that it refreshes after the import.
class ImportWizard : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        dept = AddDept(QStringLiteral("书法社"), AddType(QStringLiteral("文化类")));
        dues = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        AddSubject(QStringLiteral("纸张"), QStringLiteral("支出"));
        AddEntry(dept, dues, 40, QStringLiteral("2024-03-01"), QStringLiteral("三月"));
        frmDeptInfo->ShowDept(dept);
    }

    // Writes the text encoded as GB18030 under a fixed name in the test directory. A failed open
    // is recorded as a test failure, but the path is still returned.
    QString WriteGb18030(const QString& text)
    {
        const QString path = Dir() + QStringLiteral("/流水.csv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringEncoder("GB18030").encode(text));
        return path;
    }

    int dept = 0;
    int dues = 0;
};

TEST_F(ImportWizard, AGb18030FileIsMappedPreviewedAndTheTickedRowsImported)
{
    // Tab-separated rows, in order: a duplicate of the stored entry, a normal expense, two rows
    // with a subject not yet in the books, and one with a month that cannot exist.
    const QString path = WriteGb18030(QStringLiteral("日期\t收入\t支出\t科目\t摘要\n"
                                                     "2024-03-01\t40\t\t会费\t三月\n"
                                                     "2024-03-02\t\t12.5\t纸张\t宣纸\n"
                                                     "2024-03-03\t\t8\t墨汁\t\n"
                                                     "2024-03-04\t\t6\t墨汁\t\n"
                                                     "2024-13-01\t5\t\t会费\t\n"));
    // The Browse button asks the scripted desktop for a file name, which answers with this path.
    Desktop().AnswerSaveFileName(path);
    QString summary;
    // The whole walk through the wizard's pages happens inside this modal action. The summary is
    // copied out so it can be checked after the menu action returns.
    Desktop().OnModal([&](platform::Form& form) {
        auto& wizard = dynamic_cast<TfrmImportWaste&>(form);
        wizard.btn_Browse->click();
        EXPECT_EQ(wizard.Edt_File->text(), path);
        wizard.btn_Next->click();
        ASSERT_EQ(wizard.CurrentPage(), TfrmImportWaste::MappingPage);
        // On reaching the mapping page, the wizard has already chosen the encoding, separator,
        // department and column mapping from the file.
        EXPECT_EQ(wizard.cbo_Encoding->currentText(), QStringLiteral("GB18030（GBK）"));
        EXPECT_EQ(wizard.cbo_Separator->currentText(), QStringLiteral("制表符"));
        EXPECT_EQ(wizard.cbo_Dept->currentText(), QStringLiteral("书法社"));
        EXPECT_EQ(wizard.FieldCombo(QStringLiteral("支出"))->currentText(), QStringLiteral("支出"));
        EXPECT_EQ(wizard.grid_Sheet->item(1, 3)->text(), QStringLiteral("纸张"));

        // Read as UTF-8 the file is refused and stays as it was read.
        wizard.cbo_Encoding->setCurrentIndex(0);
        ASSERT_EQ(Desktop().Boxes().size(), 1u);
        EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("文件不是UTF-8编码的文本")));
        // Split at commas it is one column, which maps no date.
        wizard.cbo_Encoding->setCurrentIndex(1);
        // Index 0 splits at commas.
        wizard.cbo_Separator->setCurrentIndex(0);
        EXPECT_EQ(wizard.grid_Sheet->columnCount(), 1);
        wizard.btn_Next->click();
        EXPECT_EQ(wizard.CurrentPage(), TfrmImportWaste::MappingPage);
        EXPECT_TRUE(Desktop().Boxes().back().text.startsWith(QStringLiteral("没有日期列")));
        // Switching back to a separator that splits the columns lets Next reach the preview.
        wizard.cbo_Separator->setCurrentIndex(2);
        wizard.btn_Next->click();
        ASSERT_EQ(wizard.CurrentPage(), TfrmImportWaste::PreviewPage);

        TImportPreviewModel& model = *wizard.PreviewModel();
        ASSERT_EQ(model.rowCount(), 5);
        // Column 8 of the preview model holds each row's problem text; an empty string means the
        // row reads cleanly.
        const auto problem = [&](int row) { return model.index(row, 8).data().toString(); };
        EXPECT_EQ(problem(0), QStringLiteral("与帐中已有的流水重复"));
        EXPECT_EQ(problem(1), QString());
        EXPECT_EQ(problem(2), QStringLiteral("科目“墨汁”不存在：请对应到已有科目或新建"));
        EXPECT_EQ(problem(4), QStringLiteral("日期“2024-13-01”无法识别"));
        // A row that does not read cannot be ticked.
        EXPECT_FALSE(model.flags(model.index(4, 0)) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(model.setData(model.index(4, 0), Qt::Checked, Qt::CheckStateRole));

        // The unknown subject is created: its rows read, and the later one is unticked by the user.
        QComboBox* ink = wizard.SubjectCombo(QStringLiteral("墨汁"));
        ASSERT_NE(ink, nullptr);
        // Choosing the create-new item in that subject's combo re-checks the rows at once, so row
        // 2 loses its problem and is ticked.
        ink->setCurrentIndex(ink->findText(QStringLiteral("新建科目“墨汁”")));
        EXPECT_EQ(problem(2), QString());
        EXPECT_EQ(model.index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        // After unticking row 3: 5 rows, 2 ticked (rows 1 and 2), and 2 with problems (the
        // duplicate and the bad date).
        EXPECT_TRUE(model.setData(model.index(3, 0), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(wizard.lab_Counts->text(), QStringLiteral("共 5 行，勾选 2 行，有问题 2 行。重复的行默认不勾选，可自行决定。"));

        wizard.btn_Import->click();
        ASSERT_EQ(wizard.CurrentPage(), TfrmImportWaste::SummaryPage);
        summary = wizard.lab_Summary->text();
        wizard.btn_Close->click();
    });
    // Opens the wizard from the main menu; the modal action above runs inside this call.
    frmMain->NImportWaste->trigger();

    EXPECT_EQ(summary, QStringLiteral("导入 2 条，跳过 3 条。\n与帐中已有的流水重复：1 条\n日期不正确：1 条\n未勾选：1 条\n\n"
                                      "第 2 行：与帐中已有的流水重复\n第 5 行：未勾选\n第 6 行：日期“2024-13-01”无法识别"));
    // The one stored entry plus the two imported ones gives 3.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK WHERE DEPTID=%1").arg(dept)).toInt(), 3);
    // The created subject is stored with the expense kind; both of its rows carry their amount in
    // the expense column.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IN_OUT FROM T_WASTE_BOOK_TYPE WHERE NAME='墨汁'")).toString(), QStringLiteral("支出"));
    // The finance window shows the imported entries at once.
    EXPECT_EQ(frmDeptInfo->qryWaste->RecordCount(), 3);
}

// A file that cannot be read keeps the wizard on its first page and imports nothing.
TEST_F(ImportWizard, AFileThatIsNoTextIsRefusedOnTheFirstPage)
{
    QFile file(Dir() + QStringLiteral("/book.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Binary content that is not text, so the wizard must stop at its first page.
    file.write(QByteArray("PK\x03\x04\x14\x00\x06\x00", 8));
    file.close();
    Desktop().OnModal([&](platform::Form& form) {
        auto& wizard = dynamic_cast<TfrmImportWaste&>(form);
        wizard.Edt_File->setText(file.fileName());
        wizard.btn_Next->click();
        EXPECT_EQ(wizard.CurrentPage(), TfrmImportWaste::FilePage);
        wizard.btn_Close->click();
    });
    frmMain->NImportWaste->trigger();
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.startsWith(QStringLiteral("这不是文本格式的CSV文件")));
    // Only the fixture's own entry remains.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_WASTE_BOOK")).toInt(), 1);
}
