// An installed program started in a folder without DB.mdb keeps its books in
// the user's own data folder: it uses the books there, or proposes new ones.
#include "data/Users.h"
#include "platform/Desktop.h"
#include "platform/ScriptedDesktop.h"
#include "platform/db/Connection.h"
#include "shell/BooksFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test starts in its own empty temporary start folder, with a scripted desktop installed so
// that message boxes are recorded and answered without a user; TearDown puts back the desktop and
// the working folder that were there before.
class BooksFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working folder is saved before the switch because UseBooksInDataFolder may move it,
        // and TearDown restores it so later tests do not start inside a deleted temporary folder.
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        auto desktop = std::make_unique<platform::ScriptedDesktop>();
        // The raw pointer is taken before ownership moves into Install and stays valid only until
        // TearDown reinstalls the previous desktop.
        m_boxes = desktop.get();
        // Install hands back the desktop that was installed before, which is kept here for
        // TearDown.
        m_installed = platform::Desktop::Install(std::move(desktop));
    }
    void TearDown() override
    {
        // The scripted desktop handed back here is dropped, so m_boxes must not be used after this
        // line.
        platform::Desktop::Install(std::move(m_installed));
        QDir::setCurrent(m_previous);
    }

    // Nothing creates this folder in the fixture, so each test begins with it absent under the
    // temporary home.
    QString DataFolder() const { return m_home.filePath(QStringLiteral("share/Varnholt")); }
    // canonicalPath resolves links, so comparing it with the canonical temporary paths holds even
    // when the temporary folder is reached through a link.
    QString Current() const { return QDir::current().canonicalPath(); }

    QTemporaryDir m_start;
    QTemporaryDir m_home;
    platform::ScriptedDesktop* m_boxes = nullptr;

private:
    QString m_previous;
    std::unique_ptr<platform::Desktop> m_installed;
};

TEST_F(BooksFolder, NewBooksAreMadeInTheDataFolderOnlyWhenTheUserAgrees)
{
    m_boxes->Answer(platform::mrNo);
    UseBooksInDataFolder(DataFolder());
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].caption, QStringLiteral("新建账本"));
    EXPECT_TRUE(m_boxes->Boxes()[0].text.contains(QDir::toNativeSeparators(DataFolder())));
    EXPECT_FALSE(QDir(DataFolder()).exists());
    EXPECT_EQ(Current(), QDir(m_start.path()).canonicalPath());

    // Boxes are never cleared, so the expected count of 3 is the first question plus two more from
    // this call, the last of which names ADMIN.
    m_boxes->Answer(platform::mrYes);
    UseBooksInDataFolder(DataFolder());
    ASSERT_EQ(m_boxes->Boxes().size(), 3u);
    EXPECT_TRUE(m_boxes->Boxes()[2].text.contains(QStringLiteral("ADMIN")));
    EXPECT_EQ(Current(), QDir(DataFolder()).canonicalPath());
    // The new data folder must not be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(DataFolder()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    platform::db::Connection books;
    books.SetConnectionString(QStringLiteral("Data Source=") + QDir(DataFolder()).filePath(QStringLiteral("DB.mdb")));
    const std::vector<Users::User> users = Users::List(books);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, QStringLiteral("ADMIN"));
    EXPECT_EQ(users[0].right, QStringLiteral("1"));
    EXPECT_TRUE(QDir(m_start.path()).isEmpty());
}

TEST_F(BooksFolder, BooksAlreadyThereOrInTheStartFolderAreUsedWithoutAsking)
{
    UseBooksInDataFolder(DataFolder());  // made once, with the default answer
    const qsizetype asked = m_boxes->Boxes().size();
    QDir::setCurrent(m_start.path());
    UseBooksInDataFolder(DataFolder());
    // The books now exist in the data folder, so no new box is added and the count stays where it
    // was.
    EXPECT_EQ(m_boxes->Boxes().size(), asked);
    EXPECT_EQ(Current(), QDir(DataFolder()).canonicalPath());

    QDir::setCurrent(m_start.path());
    // An empty DB.mdb in the start folder is enough for it to be used in place of the data folder,
    // again without any question.
    QFile own(QStringLiteral("DB.mdb"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    UseBooksInDataFolder(DataFolder());
    EXPECT_EQ(m_boxes->Boxes().size(), asked);
    EXPECT_EQ(Current(), QDir(m_start.path()).canonicalPath());
}

TEST_F(BooksFolder, AFolderThatCannotBeMadeIsToldAndTheStartFolderStays)
{
    // A plain file named share stops the data folder from being made beneath it, so the expected
    // boxes are the question and then the failure notice.
    QFile blocker(m_home.filePath(QStringLiteral("share")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder would go
    blocker.close();
    UseBooksInDataFolder(DataFolder());
    ASSERT_EQ(m_boxes->Boxes().size(), 2u);
    EXPECT_EQ(m_boxes->Boxes()[1].caption, QStringLiteral("新建账本失败"));
    EXPECT_FALSE(m_boxes->Boxes()[1].detail.isEmpty());
    EXPECT_EQ(Current(), QDir(m_start.path()).canonicalPath());
}

TEST(RunsInstalled, NotFromTheBuildFolder) { EXPECT_FALSE(RunsInstalled()); }

} // namespace
