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

// For work of a BackgroundJob that no one waits for yet: gives the calling
// thread a smaller share of the processor than the interface thread's (a nice
// value of 10), so that the windows come first while both run. Its share never
// falls to nothing.
void YieldToInterface();

// Runs work as a BackgroundJob and returns once it has ended, raising here the
// exception it ended with. Once the work has taken half a second, a busy
// indicator with the text shows until it ends, and the windows take no input.
void RunWithProgress(const QString& text, std::function<void()> work);

// What a wait on a socket waits for: data to read, or also room to write.
enum class SocketWait { Read, ReadOrWrite };

// Waits until the socket is ready, at most timeoutMs; false when the time ran
// out. Another thread than the interface's sleeps on the socket. The interface
// thread too, for a first moment: most answers come at once, and a command is
// not interleaved with timers for them. After that moment the windows go on
// painting and timers run, under the wait cursor, while the user's input and
// the closing of windows are swallowed, as under RunWithProgress: the waiting
// command is not re-entered by another one.
bool WaitForSocket(int socket, SocketWait wait, int timeoutMs);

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
