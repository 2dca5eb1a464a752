#pragma once

#include <QTextBrowser>
#include <QWidget>

// "使用说明": the user's guide, kept in the repository as one Markdown document
// and compiled into the program. A window of its own beside the main window,
// so that the user can read and work at the same time.
class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    // Shows the guide from its beginning and brings it to the front.
    void ShowGuide();

    QTextBrowser* txt_guide;
};

// The guide's text, as compiled into the program.
QString GuideText();

extern TfrmHelp* frmHelp;
