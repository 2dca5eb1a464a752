/*
 * Tests the platform layer's error guards and its desktop abstraction. A ScriptedDesktop installed
 * in place of the real one records message boxes and runs scripted actions for modal forms. This
 * lets exceptions thrown from signal handlers or from a form's show handler be checked as one
 * reported box, with the program carrying on. Other tests use the Qt desktop directly, check that
 * Terminate only sets a flag, and check that SetLanguage turns Qt's own widgets Chinese. Tests
 * that install a scripted desktop put a QtDesktop back afterwards.
 */
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Form.h"
#include "platform/ScriptedDesktop.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Form whose show handler counts its calls and then throws, to check the error is reported once
// and the form still shows.
class ThrowingShowForm : public Form {
public:
    int shows = 0;

protected:
    void FormShow() override
    {
        ++shows;
        throw Error(QStringLiteral("show failed"));
    }
};

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Install takes ownership of the desktop; the raw pointer is kept only to read its
        // records. The application title set next becomes the caption of error boxes.
        auto desktop = std::make_unique<ScriptedDesktop>();
        scripted = desktop.get();
        Desktop::Install(std::move(desktop));
        Application::SetTitle(QStringLiteral("Varnholt"));
    }
    // Restores the real desktop so the scripted one does not carry into other tests.
    void TearDown() override { Desktop::Install(std::make_unique<QtDesktop>()); }
    ScriptedDesktop* scripted = nullptr;
};

} // namespace

TEST_F(ScriptedTest, ThrowingHandlerGivesExactlyOneErrorBoxAndTheLoopGoesOn)
{
    QPushButton button;
    int after = 0;
    // Two handlers are connected to the same signal. The first throws, yet the second still runs
    // once, so the error is contained to its own handler.
    Application::On(&button, &QPushButton::clicked, &button,
                    [] { throw DbError(QStringLiteral("no such table: T_X")); });
    Application::On(&button, &QPushButton::clicked, &button, [&] { ++after; });
    button.click();
    ASSERT_EQ(scripted->Boxes().size(), 1u);
    EXPECT_EQ(scripted->Boxes()[0].text, QStringLiteral("no such table: T_X"));
    EXPECT_EQ(scripted->Boxes()[0].caption, QStringLiteral("Varnholt"));
    EXPECT_EQ(scripted->Boxes()[0].icon, Icon::Error);
    EXPECT_EQ(after, 1);
}

TEST_F(ScriptedTest, ServerOutageIsToldInTheUsersWordsWithTheReasonAsDetail)
{
    QPushButton button;
    // ServerOutage carries a technical reason and a user message. The box shows the message, with
    // the reason as its detail.
    Application::On(&button, &QPushButton::clicked, &button, [] {
        throw ServerOutage(QStringLiteral("server closed the connection unexpectedly"),
                           QStringLiteral("与数据库服务器的连接已断开。"));
    });
    button.click();
    ASSERT_EQ(scripted->Boxes().size(), 1u);
    EXPECT_EQ(scripted->Boxes()[0].text, QStringLiteral("与数据库服务器的连接已断开。"));
    EXPECT_EQ(scripted->Boxes()[0].detail, QStringLiteral("server closed the connection unexpectedly"));
    EXPECT_EQ(scripted->Boxes()[0].icon, Icon::Error);
}

TEST_F(ScriptedTest, ThrowingShowHandlerIsReportedAndTheFormStillOpens)
{
    ThrowingShowForm form;
    bool actionRan = false;
    // The modal action runs even though the show handler threw, and the result it sets is what
    // ShowModal returns.
    scripted->OnModal([&](Form& f) {
        actionRan = true;
        f.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(actionRan);
    EXPECT_EQ(form.shows, 1);
    ASSERT_EQ(scripted->Boxes().size(), 1u);
    EXPECT_EQ(scripted->Boxes()[0].text, QStringLiteral("show failed"));
}

TEST_F(ScriptedTest, ModalFormWithoutActionIsCancelledAndAnswersFollowTheScript)
{
    Form form;
    // With no modal action scripted, ShowModal returns cancel.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // Answer queues one reply, and the first box takes it. With no reply queued, the second YesNo
    // box reports yes.
    scripted->Answer(mrNo);
    Desktop& desktop = *scripted;
    EXPECT_EQ(desktop.MessageBox(QStringLiteral("a\rb"), QStringLiteral("提示"), Icon::Question, Buttons::YesNo), mrNo);
    EXPECT_EQ(desktop.MessageBox(QStringLiteral("c"), QStringLiteral("提示"), Icon::Question, Buttons::YesNo), mrYes);
    // The scripted desktop records the text unchanged, carriage return included.
    EXPECT_EQ(scripted->Boxes()[0].text, QStringLiteral("a\rb"));
}

TEST(QtDesktopTest, RealShowEventRunsTheShowHandlerUnderTheGuard)
{
    auto scripted = std::make_unique<ScriptedDesktop>();
    ScriptedDesktop* boxes = scripted.get();
    Desktop::Install(std::move(scripted));
    ThrowingShowForm form;
    // A real show event, not ShowModal, still goes through the guard: the form becomes visible and
    // the error is boxed once.
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
    form.hide();
    Desktop::Install(std::make_unique<QtDesktop>());
}

// The real box offers the detail behind its details button, and a box
// without one has no such button.
TEST(QtDesktopTest, MessageBoxCarriesTheDetailAsDetailedText)
{
    QtDesktop qtDesktop;
    Desktop& desktop = qtDesktop;
    QStringList seen;
    // Runs inside the event loop of the modal box opened next. It reads the box's text and
    // detailed text, then closes it, and does nothing if no modal widget is active.
    const auto readAndClose = [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->text() + QLatin1Char('|') + box->detailedText();
        box->accept();
    };
    // Queued before the blocking MessageBox call, so it fires once the box's own loop runs.
    QTimer::singleShot(0, readAndClose);
    desktop.MessageBox(QStringLiteral("a\rb"), QStringLiteral("错误提示"), Icon::Error, Buttons::Ok,
                       QStringLiteral("no such table: T_X"));
    QTimer::singleShot(0, readAndClose);
    desktop.MessageBox(QStringLiteral("c"), QStringLiteral("提示"), Icon::Warning, Buttons::Ok);
    // The real box shows the carriage return as a newline, and the box given no detail has empty
    // detailed text.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a\nb|no such table: T_X"), QStringLiteral("c|")}));
}

TEST(ApplicationTerminate, IsQueuedUntilTheLoopRuns)
{
    // Terminate only sets a flag, which Terminated reads back at once. Resetting before and after
    // keeps the flag from carrying between tests.
    Application::ResetTerminated();
    Application::Terminate();
    EXPECT_TRUE(Application::Terminated());
    Application::ResetTerminated();
}

// Qt's own texts, its dialogs and its calendars are Chinese whatever the
// machine's locale: the test programs run under LANG=C.UTF-8.
TEST(Language, QtsButtonsDialogsAndCalendarAreChineseWhateverTheLocale)
{
    // Confirms the system locale is not Chinese, so the Chinese texts below can only come from
    // SetLanguage.
    EXPECT_NE(QLocale::system().language(), QLocale::Chinese);
    ASSERT_TRUE(Application::SetLanguage(QLocale(QLocale::Chinese, QLocale::China)));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    // Non-native dialogs are required so their labels come from Qt's own translations.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QFileDialog files;
    files.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(files.labelText(QFileDialog::FileName), QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(files.labelText(QFileDialog::Accept), QStringLiteral("保存(&S)"));
    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), QStringLiteral("打印"));

    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2025, 9, 1));
    // The month button is found by its Qt-internal object name.
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("九月"));
    EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));

    Application::SetLanguage(QLocale::c());  // the other tests as they were
}
