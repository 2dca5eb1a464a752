#pragma once

#include "platform/Form.h"

#include <QByteArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

class QPdfDocument;
class QPdfView;

// Shows a receipt inside the program: a picture scaled to the window, or the
// pages of a PDF; "另存为…" writes a copy where the user chooses, never over a
// database.
class TfrmReceiptView : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmReceiptView(QWidget* parent = nullptr);

    // What to show; a file that is neither picture nor PDF is only named.
    void ShowReceipt(const QString& name, const QString& type, const QByteArray& bytes);
    // Whether a picture or PDF pages are shown.
    bool ShowsPicture() const { return !m_picture.isNull(); }
    int PdfPages() const;
    void btn_saveClick();

    QLabel* lab_picture;
    QScrollArea* scroll;
    QPdfView* pdfView;
    QLabel* lab_note;
    QPushButton* btn_save;
    QPushButton* btn_close;

protected:
    // The picture is fitted whenever the room it is shown in changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPicture();

    QString m_name;
    QByteArray m_bytes;
    QPixmap m_picture;
    QPdfDocument* m_pdf;
};
