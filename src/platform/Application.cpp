/*
 * Keeps the program-wide title and a termination flag in file-scope variables, sets Qt's language,
 * and turns exceptions escaping an event handler into an error box. ReportException captions each
 * box with the stored title, so SetTitle should come before any handler that may fail.
 */
#include "platform/Application.h"

#include "platform/Desktop.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {
QString g_title;
bool g_terminated = false;

void ReportException(const QString& text, const QString& detail = QString())
{
    Desktop::Current().MessageBox(text, Application::Title(), Icon::Error, Buttons::Ok, detail);
}
} // namespace

void Application::SetTitle(const QString& title)
{
    g_title = title;
    QCoreApplication::setApplicationName(title);
}

QString Application::Title() { return g_title; }

bool Application::SetLanguage(const QLocale& locale)
{
    QLocale::setDefault(locale);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Static so the installed translator outlives this call; removed first so a second call does
    // not leave it installed twice, and it stays removed when the load fails.
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);
    if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

void Application::Terminate()
{
    g_terminated = true;
    // Queued, so quit runs only once control is back in the event loop; without an application
    // object only the flag is set.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

bool Application::Terminated() { return g_terminated; }
void Application::ResetTerminated() { g_terminated = false; }

void Application::Guard(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const ServerOutage& e) {
        ReportException(e.Told(), e.message());
    } catch (const Error& e) {
        ReportException(e.message());
    } catch (const std::exception& e) {
        ReportException(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportException(QStringLiteral("Unknown error"));
    }
}

} // namespace platform
