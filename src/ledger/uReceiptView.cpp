/*
 * Shows one receipt from its bytes. Bytes that decode as an image are shown in a scroll area,
 * scaled down to fit. Bytes that do not, with type application/pdf, load into a QPdfView. Anything
 * else gets a note to save the file and open it elsewhere. At most one of the two views is
 * visible. The event filter refits the picture when the viewport is resized, and Save writes the
 * bytes as they were given.
 */
#include "ledger/uReceiptView.h"

#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/db/OutputFile.h"

#include <QBuffer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

TfrmReceiptView::TfrmReceiptView(QWidget* parent)
    : Form(parent), lab_picture(new QLabel), scroll(new QScrollArea(this)), pdfView(new QPdfView(this)),
      lab_note(new QLabel(this)), btn_save(new QPushButton(QStringLiteral("另存为…"), this)),
      btn_close(new QPushButton(QStringLiteral("关  闭"), this)), m_pdf(new QPdfDocument(this))
{
    lab_picture->setAlignment(Qt::AlignCenter);
    scroll->setWidget(lab_picture);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignCenter);
    // Lets eventFilter see the viewport's resizes.
    scroll->viewport()->installEventFilter(this);
    pdfView->setDocument(m_pdf);
    pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    lab_note->setWordWrap(true);
    btn_save->setAutoDefault(false);
    btn_close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lab_note, 1);
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(pdfView, 1);
    layout->addLayout(buttons);
    resize(900, 700);

    platform::Application::On(btn_save, &QPushButton::clicked, this, [this] { btn_saveClick(); });
    platform::Application::On(btn_close, &QPushButton::clicked, this, [this] { SetModalResult(platform::mrCancel); });
}

void TfrmReceiptView::ShowReceipt(const QString& name, const QString& type, const QByteArray& bytes)
{
    m_name = name;
    m_bytes = bytes;
    setWindowTitle(QStringLiteral("凭证：") + name);
    // A null picture means the bytes did not decode as an image.
    m_picture = QPixmap::fromImage(QImage::fromData(bytes));
    // The previous receipt's document is closed before a new one may be loaded.
    m_pdf->close();
    // The image check comes first; a PDF is tried only for bytes that are not a picture.
    if (m_picture.isNull() && type == QLatin1String("application/pdf")) {
        // The buffer is parented to the document, so it lives as long as the document.
        auto* buffer = new QBuffer(m_pdf);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        m_pdf->load(buffer);
    }
    scroll->setVisible(ShowsPicture());
    pdfView->setVisible(PdfPages() > 0);
    // A PDF's page count is shown in the note; a picture leaves the note empty.
    if (ShowsPicture() || PdfPages() > 0)
        lab_note->setText(PdfPages() > 0 ? QStringLiteral("共 %1 页").arg(PdfPages()) : QString());
    else
        lab_note->setText(QStringLiteral("该文件不是图片或 PDF，无法在程序内显示；请另存后用其他程序打开。"));
    FitPicture();
}

int TfrmReceiptView::PdfPages() const
{
    // Any status other than Ready counts as no pages, covering failed loads and a closed document.
    return m_pdf->status() == QPdfDocument::Status::Ready ? m_pdf->pageCount() : 0;
}

bool TfrmReceiptView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll->viewport() && event->type() == QEvent::Resize)
        FitPicture();
    return Form::eventFilter(watched, event);
}

// A picture larger than the window is shown scaled down, never up.
void TfrmReceiptView::FitPicture()
{
    if (m_picture.isNull()) {
        lab_picture->clear();
        return;
    }
    const QSize room = scroll->viewport()->size();
    // For example, a 3000×2000 picture in a 900×600 viewport is shown at 900×600. A 400×300
    // picture is shown as it is.
    lab_picture->setPixmap(m_picture.width() > room.width() || m_picture.height() > room.height()
                               ? m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : m_picture);
}

void TfrmReceiptView::btn_saveClick()
{
    // The receipt name's suffix builds the first filter: a.jpg gives *.jpg.
    const QString suffix = QFileInfo(m_name).suffix();
    const QString path = platform::Desktop::Current().SaveFileName(
        QStringLiteral("另存凭证"), m_name,
        suffix.isEmpty() ? QStringLiteral("所有文件 (*)") : QStringLiteral("*.%1;;所有文件 (*)").arg(suffix));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        platform::db::WriteOutputFile(path, m_bytes);
}
