// Waiting for a socket, as a statement waits for the database server's answer.
#include "platform/Background.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using platform::SocketWait;
using platform::WaitForSocket;

namespace {

// Two connected sockets: the test waits on one and answers through the other.
class SocketPair {
public:
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    ~SocketPair()
    {
        close(m_ends[0]);
        close(m_ends[1]);
    }
    int Waited() const { return m_ends[0]; }
    void Answer() const { EXPECT_EQ(write(m_ends[1], "x", 1), 1); }

private:
    int m_ends[2] = {-1, -1};
};

} // namespace

// On the interface thread, timers run and the window paints while the wait
// lasts, under the wait cursor; a click meanwhile is swallowed, so that no other
// command starts. An answer that is there at once is taken without the loop.
TEST(SocketWait, TheInterfaceThreadServesTimersButNoInputUntilTheAnswerOrTheTimeout)
{
    struct Case {
        const char* name;
        int answerAfterTicks;  // 0: before the wait, -1: never
        bool answered;
    };
    const Case cases[] = {{"answered at once", 0, true}, {"answered while waiting", 6, true}, {"no answer", -1, false}};
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(clicks, 1) << "a click outside a wait is taken";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        const SocketPair pair;
        if (c.answerAfterTicks == 0)
            pair.Answer();
        int ticks = 0;
        bool waitCursor = true;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            waitCursor = waitCursor && QApplication::overrideCursor()
                         && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            QTest::mouseClick(&button, Qt::LeftButton);
            if (ticks == c.answerAfterTicks)
                pair.Answer();
        });
        ticker.start();
        EXPECT_EQ(WaitForSocket(pair.Waited(), SocketWait::Read, 1500), c.answered);
        ticker.stop();
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor goes with the wait";
        if (c.answerAfterTicks == 0) {
            EXPECT_EQ(ticks, 0);
        } else {
            EXPECT_GE(ticks, c.answered ? c.answerAfterTicks : 5);
            EXPECT_TRUE(waitCursor);
        }
    }
}

TEST(SocketWait, AnotherThreadSleepsOnTheSocket)
{
    const SocketPair pair;
    bool silent = true;
    std::thread([&] { silent = WaitForSocket(pair.Waited(), SocketWait::Read, 200); }).join();
    EXPECT_FALSE(silent);
    pair.Answer();
    bool answered = false;
    std::thread([&] { answered = WaitForSocket(pair.Waited(), SocketWait::Read, 200); }).join();
    EXPECT_TRUE(answered);
}
