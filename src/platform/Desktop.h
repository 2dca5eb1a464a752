#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace platform {

class Form;

enum class Icon { Error, Warning, Question, Information };
enum class Buttons { Ok, YesNo };

// Modal results, numbered as the program's dialogs report them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A message box. Line breaks in its texts are single carriage returns. A
// detail, such as the database engine's own message, is offered behind the
// box's details button, where the user can copy it; an informative text stands
// beneath the text, such as what a question is about. Enter presses the
// default button: Yes (or OK) unless mrNo is named.
struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    QString detail;
    QString informative;
    int defaultButton = mrNone;
};

// The one door for everything modal: message boxes and modal dialogs. The real
// desktop uses Qt; tests install a scripted one.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Shows a box and returns the button pressed (mrOk, mrYes or mrNo).
    virtual int ShowMessage(const Message& message) = 0;
    int MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons,
                   const QString& detail = QString())
    {
        return ShowMessage({text, caption, icon, buttons, detail, QString(), mrNone});
    }

    // Shows the form modally and returns its modal result (mrOk or mrCancel).
    virtual int ShowModal(Form& form) = 0;

    // Asks where to save a file, proposing defaultPath; returns the chosen path,
    // or "" when the user cancels. filter is a file-type filter such as
    // "数据库文件 (*.mdb)".
    virtual QString SaveFileName(const QString& caption, const QString& defaultPath,
                                 const QString& filter) = 0;

    // Asks which file to open, starting in the folder of defaultPath; returns
    // the chosen path, or "" when the user cancels.
    virtual QString OpenFileName(const QString& caption, const QString& defaultPath,
                                 const QString& filter) = 0;
    // Asks which existing files to open; returns their paths, none when the
    // user cancels.
    virtual QStringList OpenFileNames(const QString& caption, const QString& filter) = 0;

    // Lets the user choose and set up a printer; false when he cancels.
    virtual bool ChoosePrinter(QPrinter& printer) = 0;

    static Desktop& Current();
    // Installs a desktop; returns the one it replaces.
    static std::unique_ptr<Desktop> Install(std::unique_ptr<Desktop> desktop);
};

class QtDesktop : public Desktop {
public:
    int ShowMessage(const Message& message) override;
    int ShowModal(Form& form) override;
    QString SaveFileName(const QString& caption, const QString& defaultPath,
                         const QString& filter) override;
    QString OpenFileName(const QString& caption, const QString& defaultPath,
                         const QString& filter) override;
    QStringList OpenFileNames(const QString& caption, const QString& filter) override;
    bool ChoosePrinter(QPrinter& printer) override;
};

} // namespace platform
