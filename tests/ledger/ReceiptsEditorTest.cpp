// Receipts in the two editors: "添加凭证…" and a file dropped on the editor
// add them, a refused file is told and left out, OK stores them with the row;
// the grid shows a paperclip for the row; the viewer shows a photo or the
// pages of a PDF and saves a copy out, never over a database.
#include "ProgramFixture.h"

#include "data/Receipts.h"
#include "data/Schema.h"
#include "data/dbmodule.h"
#include "ledger/uDeptFixedEdit.h"
#include "ledger/uDeptInfo.h"
#include "ledger/uDeptWasteEdit.h"
#include "ledger/uReceiptView.h"
#include "platform/Form.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

// Fixture creating a small photo, a two-page PDF and an empty file in the test directory. It then
// opens the department's finance window, whose new-entry action opens the entry editor.
class ReceiptsEditor : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        dept = AddDept(QStringLiteral("合唱团"), AddType(QStringLiteral("文化类")));
        subject = AddSubject(QStringLiteral("会费"), QStringLiteral("收入"));
        photo = Dir() + QStringLiteral("/收据.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(photo));
        pdf = Dir() + QStringLiteral("/发票.pdf");
        {
            // The painter and writer are destroyed at the end of this block, which finishes the
            // PDF before tests read it.
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("发票"));
            writer.newPage();
            painter.drawText(100, 100, QStringLiteral("第二页"));
        }
        empty = Dir() + QStringLiteral("/空.pdf");
        // Creates a zero-byte file, which the editor is expected to refuse.
        QFile(empty).open(QIODevice::WriteOnly);
        frmDeptInfo->ShowDept(dept);
    }

    // Returns the whole file contents, or empty bytes if the file cannot be opened, so copies can
    // be compared byte for byte.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int dept = 0, subject = 0;
    QString photo, pdf, empty;
};

TEST_F(ReceiptsEditor, AddedInTheEntryEditorStoredWithItAndShownByAPaperclip)
{
    Desktop().OnModal([&](platform::Form& form) {
        auto& edit = dynamic_cast<TfrmDeptWasteEdit&>(form);
        // The add button's file dialog is answered with both the photo and the empty file; only
        // the photo is kept.
        Desktop().AnswerOpenFileNames({photo, empty});
        edit.receipts->btn_add->click();
        // A file dropped on the editor.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(pdf)});
        // A drag-enter must be accepted before the drop, as in a real drag. The drop then adds the
        // PDF, making two receipts with the photo.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
        EXPECT_EQ(edit.receipts->lst_receipts->count(), 2);
        edit.Edt_AMOUNT->setText(QStringLiteral("10"));
        edit.btn_OKClick();
    });
    // The new-entry action opens the editor modally, and the action above runs during it.
    frmDeptInfo->nNewWaste->trigger();

    // The empty file was told and left out; the other two are stored.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_TRUE(Desktop().Boxes()[0].text.contains(QStringLiteral("空.pdf")));
    // The fixture added no other entry, so the highest id is the entry just saved.
    const int entry = Scalar(QStringLiteral("SELECT MAX(ID) FROM T_WASTE_BOOK")).toInt();
    const std::vector<Receipts::Receipt> stored = Receipts::Of(*DM->DB, QStringLiteral("T_WASTE_BOOK"), entry);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, QStringLiteral("收据.png"));
    // Receipts keep the order they were added in, so the dropped PDF is second; its stored bytes
    // equal the file's.
    EXPECT_EQ(Receipts::Bytes(*DM->DB, stored[1].id), Contents(pdf));

    const QAbstractItemModel& grid = *frmDeptInfo->DBG->model();
    EXPECT_EQ(frmDeptInfo->DBG->ColumnTitle(0), QStringLiteral("凭证"));
    // The receipt column shows an icon and no text for the row.
    EXPECT_FALSE(grid.data(grid.index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_EQ(frmDeptInfo->DBG->CellText(0, 0), QString());
}

TEST_F(ReceiptsEditor, TheViewerShowsPhotoAndPdfPagesAndSavesACopyButNotOverADatabase)
{
    const QString otherBooks = Dir() + QStringLiteral("/其他账目.mdb");
    Schema::CreateEmptyDatabase(otherBooks);
    const QByteArray otherBefore = Contents(otherBooks);
    // The fixed-item editor is loaded but not shown, and its receipt panel is driven directly.
    frmDeptFixedEdit->LoadFixed(QString::number(AddFixed(dept, QStringLiteral("鼓"), 1, QStringLiteral("2024-01-01"))));
    TReceiptPanel& panel = *frmDeptFixedEdit->receipts;
    panel.AddFiles({photo, pdf});
    ASSERT_EQ(panel.lst_receipts->count(), 2);

    bool picture = false;
    int pages = 0;
    const QString copy = Dir() + QStringLiteral("/副本.png");
    // Runs for the first view opened. Saving to a new file succeeds; saving onto the database file
    // is refused with one message.
    Desktop().OnModal([&](platform::Form& form) {
        auto& view = dynamic_cast<TfrmReceiptView&>(form);
        picture = view.ShowsPicture();
        Desktop().AnswerSaveFileName(copy);
        view.btn_save->click();
        Desktop().AnswerSaveFileName(otherBooks);
        view.btn_save->click();
    });
    // Each OnModal script is registered before the click that opens the viewer. Row 0 is the photo
    // and row 1 the PDF.
    panel.lst_receipts->setCurrentRow(0);
    panel.btn_view->click();
    Desktop().OnModal([&](platform::Form& form) { pages = dynamic_cast<TfrmReceiptView&>(form).PdfPages(); });
    panel.lst_receipts->setCurrentRow(1);
    panel.btn_view->click();

    EXPECT_TRUE(picture);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(Contents(copy), Contents(photo));
    // A database is refused as a target, and left as it was.
    ASSERT_EQ(Desktop().Boxes().size(), 1u);
    EXPECT_EQ(Contents(otherBooks), otherBefore);
}
