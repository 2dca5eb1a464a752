#include "platform/Background.h"

#include "platform/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

namespace platform {

namespace {

const int kProgressDelayMs = 500;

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

} // namespace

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
