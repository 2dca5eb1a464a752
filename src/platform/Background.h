#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

class QThread;

namespace platform {

// Work on a thread of its own, so that the windows go on answering meanwhile.
// The work must not touch windows or another thread's database connection.
// When it has ended, `ended` runs on the thread that started it. Destroying
// the job waits for the work to end.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    BackgroundJob(std::function<void()> work, std::function<void()> ended, QObject* parent = nullptr);
    ~BackgroundJob() override;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    bool Running() const;
    // The exception the work ended with; empty while it runs or when it succeeded.
    std::exception_ptr Failure() const { return m_failure; }

private:
    QThread* m_thread;
    std::exception_ptr m_failure;
};

// Runs work as a BackgroundJob and returns once it has ended, raising here the
// exception it ended with. Once the work has taken half a second, a busy
// indicator with the text shows until it ends, and the windows take no input.
void RunWithProgress(const QString& text, std::function<void()> work);

// The wait cursor over every window while the object lives, for work of the
// interface thread that takes a noticeable time.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace platform
