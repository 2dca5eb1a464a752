/*
 * Shows the guide in its own top-level window. GuideText reads the Markdown resource, the
 * constructor renders it once, and ShowGuide rewinds it and brings the one frmHelp window forward.
 */
#include "shell/uHelp.h"

#include "shell/ApplicationIcon.h"

#include <QFile>
#include <QVBoxLayout>

TfrmHelp* frmHelp = nullptr;

QString GuideText()
{
    QFile guide(QStringLiteral(":/guide/guide.md"));
    // A resource that cannot be opened yields an empty guide rather than an error.
    if (!guide.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(guide.readAll());
}

// Qt::Window makes it a separate window even though it has a parent.
TfrmHelp::TfrmHelp(QWidget* parent) : QWidget(parent, Qt::Window), txt_guide(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("使用说明"));
    setWindowIcon(ApplicationIcon());
    // Links in the guide are not handed to an outside browser.
    txt_guide->setOpenExternalLinks(false);
    txt_guide->setMarkdown(GuideText());
    txt_guide->document()->setDocumentMargin(16);
    QFont font = txt_guide->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    txt_guide->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txt_guide);
    resize(760, 720);
}

void TfrmHelp::ShowGuide()
{
    txt_guide->moveCursor(QTextCursor::Start);
    txt_guide->ensureCursorVisible();
    show();
    raise();
    activateWindow();
}
