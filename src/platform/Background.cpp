#include "platform/Background.h"

#include "platform/Application.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <optional>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

const int kProgressDelayMs = 500;
// How long the interface thread waits for a socket before the windows are
// served meanwhile: too short to be seen as a freeze.
const int kQuietWaitMs = 100;

// Swallows the user's input, and the closing of windows, while it lives: a
// command must not start while another one waits for its work.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

bool OnInterfaceThread()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance())
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Sleeps on the socket; an interrupted sleep goes on for the time left.
bool PollSocket(int socket, SocketWait wait, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    pollfd watched{socket, short(wait == SocketWait::Read ? POLLIN : POLLIN | POLLOUT), 0};
    for (;;) {
        const int ready = poll(&watched, 1, int(deadline.remainingTime()));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

bool WaitServingWindows(int socket, SocketWait wait, int timeoutMs)
{
    QEventLoop loop;
    QSocketNotifier readable(qintptr(socket), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    std::optional<QSocketNotifier> writable;
    if (wait == SocketWait::ReadOrWrite) {
        writable.emplace(qintptr(socket), QSocketNotifier::Write);
        QObject::connect(&*writable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    const InputBlocker blocker;
    const BusyCursor busy;
    loop.exec();
    return deadline.isActive() || PollSocket(socket, wait, 0);
}

} // namespace

bool WaitForSocket(int socket, SocketWait wait, int timeoutMs)
{
    if (!OnInterfaceThread())
        return PollSocket(socket, wait, timeoutMs);
    if (PollSocket(socket, wait, qMin(timeoutMs, kQuietWaitMs)))
        return true;
    return timeoutMs > kQuietWaitMs && WaitServingWindows(socket, wait, timeoutMs - kQuietWaitMs);
}

BackgroundJob::BackgroundJob(std::function<void()> work, std::function<void()> ended, QObject* parent)
    : QObject(parent)
{
    m_thread = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    });
    m_thread->setParent(this);
    // The thread object lives on this thread, so its end is heard here.
    connect(m_thread, &QThread::finished, this, [ended = std::move(ended)] {
        if (ended)
            ended();
    });
    m_thread->start();
}

void YieldToInterface()
{
    // On Linux a nice value belongs to the thread. Failing, the work only runs
    // at the interface's own share.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
}

BackgroundJob::~BackgroundJob()
{
    disconnect(m_thread, nullptr, this, nullptr);
    m_thread->wait();
}

bool BackgroundJob::Running() const { return !m_thread->isFinished(); }

void RunWithProgress(const QString& text, std::function<void()> work)
{
    QEventLoop loop;
    QProgressDialog progress(text, QString(), 0, 0, QApplication::activeWindow());
    progress.setWindowTitle(Application::Title());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(kProgressDelayMs);
    const InputBlocker blocker;
    BackgroundJob job(std::move(work), [&loop] { loop.quit(); });
    if (job.Running())
        loop.exec();
    if (job.Failure())
        std::rethrow_exception(job.Failure());
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

} // namespace platform
