/*
 * Keeps the one process-wide Desktop in a static pointer, created as a QtDesktop on first use,
 * which Install swaps for another and Current returns. QtDesktop shows message boxes and file and
 * printer dialogs, each parented to the active window. While a box waits, ArrowWhileAsked puts the
 * arrow cursor over any busy cursor and restores it afterwards.
 */
#include "platform/Desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {
std::unique_ptr<Desktop>& Installed()
{
    // Built on the first call only; from then on Install replaces it, so Current returns whatever
    // was installed last.
    static std::unique_ptr<Desktop> desktop = std::make_unique<QtDesktop>();
    return desktop;
}

// While a box waits for its answer, the pointer is the arrow again, also when
// the box tells of a failure of work that runs under a busy cursor.
class ArrowWhileAsked {
public:
    // An arrow is pushed only when an override cursor is already set, and the destructor pops just
    // that one, so the busy cursor beneath returns.
    ArrowWhileAsked() : m_busy(QApplication::overrideCursor() != nullptr)
    {
        if (m_busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsked()
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsked(const ArrowWhileAsked&) = delete;
    ArrowWhileAsked& operator=(const ArrowWhileAsked&) = delete;

private:
    bool m_busy;
};

QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Desktop& Desktop::Current() { return *Installed(); }

std::unique_ptr<Desktop> Desktop::Install(std::unique_ptr<Desktop> desktop)
{
    // The caller gets ownership of the replaced desktop; installing it again restores it.
    std::swap(Installed(), desktop);
    return desktop;
}

int QtDesktop::ShowMessage(const Message& message)
{
    // Message texts break lines with single carriage returns, which QMessageBox does not read as
    // breaks: "a\rb" becomes "a\nb". The detail text is passed unchanged.
    const auto lines = [](QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    QMessageBox box(ToQt(message.icon), message.caption, lines(message.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(lines(message.informative));
    box.setDetailedText(message.detail);
    const ArrowWhileAsked arrow;
    if (message.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Any default other than mrNo, mrNone included, makes Yes the default.
        box.setDefaultButton(message.defaultButton == mrNo ? QMessageBox::No : QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        // Every result other than No is reported as mrYes.
        return box.exec() == QMessageBox::No ? mrNo : mrYes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // The result of exec is not read: an OK box always returns mrOk.
    box.exec();
    return mrOk;
}

QString QtDesktop::SaveFileName(const QString& caption, const QString& defaultPath,
                                const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, defaultPath, filter);
}

QString QtDesktop::OpenFileName(const QString& caption, const QString& defaultPath,
                                const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, defaultPath, filter);
}

QStringList QtDesktop::OpenFileNames(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), caption, QString(), filter);
}

bool QtDesktop::ChoosePrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace platform
