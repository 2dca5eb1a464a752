#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// The application object: title, termination and the top-level error report.
class Application {
public:
    static void SetTitle(const QString& title);
    static QString Title();

    // The language of Qt's own texts and of the widgets' dates and numbers,
    // whatever the machine's locale says: Qt's translation for it (standard
    // buttons, file and print dialogs) and the locale for calendars. Qt's own
    // dialogs stand in for the native ones, which would follow the machine's
    // locale. Call it before the windows are made. False when Qt has no
    // translation for the language; the rest applies all the same.
    static bool SetLanguage(const QLocale& locale);

    // Ends the program as soon as control returns to the event loop.
    static void Terminate();
    static bool Terminated();
    static void ResetTerminated();

    // Runs one event handler. An exception ends the handler; its text is shown
    // in an error box captioned with the title (for a ServerOutage, what the
    // user is told, with the reason as the detail), and the event loop goes on.
    static void Guard(const std::function<void()>& handler) noexcept;

    // Connects a signal to a handler that runs under Guard.
    template <typename Sender, typename Signal>
    static QMetaObject::Connection On(Sender* sender, Signal signal, QObject* context,
                                      std::function<void()> handler)
    {
        return QObject::connect(sender, signal, context,
                                [handler = std::move(handler)] { Guard(handler); });
    }
};

} // namespace platform
