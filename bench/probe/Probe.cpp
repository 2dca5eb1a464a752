// A probe that the start-up benchmark loads into the program (Qt's "-plugin
// varnholtprobe" with this folder's build on QT_PLUGIN_PATH). It acts as the
// user and says on standard output, with the monotonic clock's nanoseconds,
// when things happen:
//   login-window   the login window is first painted
//   login-clicked  the user name and password (PROBE_USER, PROBE_PASSWORD) are
//                  filled in and the first button pressed
//   main-idle      the main window has been painted and the event loop waits
//   peak-kb        (a size, not a time) the process's peak resident memory so far
// and then ends the program. The program itself knows nothing of it.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

void Say(const char* what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

// The peak resident memory of this process, from the kernel's count.
long long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return 0;
}

class StartupProbe : public QObject {
public:
    StartupProbe() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow())
            return false;
        if (m_stage == Stage::WaitingForLogin && qobject_cast<QDialog*>(window)
            && window->findChildren<QLineEdit*>().size() >= 2) {
            m_stage = Stage::LoggingIn;
            Say("login-window");
            QTimer::singleShot(0, this, [this, window] { LogIn(window); });
        } else if (m_stage == Stage::LoggedIn && qobject_cast<QMainWindow*>(window)) {
            m_stage = Stage::Done;
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                    [] {
                        Say("main-idle");
                        std::printf("peak-kb %lld\n", PeakKilobytes());
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    },
                    Qt::SingleShotConnection);
        }
        return false;
    }

private:
    enum class Stage { WaitingForLogin, LoggingIn, LoggedIn, Done };

    void LogIn(QWidget* login)
    {
        const QList<QLineEdit*> fields = login->findChildren<QLineEdit*>();
        fields[0]->setText(qEnvironmentVariable("PROBE_USER"));
        fields[1]->setText(qEnvironmentVariable("PROBE_PASSWORD"));
        m_stage = Stage::LoggedIn;
        Say("login-clicked");
        login->findChildren<QPushButton*>().value(0)->click();
    }

    Stage m_stage = Stage::WaitingForLogin;
};

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString&, const QString&) override { return new StartupProbe; }
};

} // namespace

#include "Probe.moc"
