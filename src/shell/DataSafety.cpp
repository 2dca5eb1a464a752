#include "shell/DataSafety.h"

#include "data/Audit.h"
#include "data/AuditChain.h"
#include "data/BookCopy.h"
#include "data/DatabaseChoice.h"
#include "data/Migration.h"
#include "data/Schema.h"
#include "data/ServerSchema.h"
#include "data/dbmodule.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/DatabaseLock.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/SystemUser.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <chrono>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const int kAutomaticBackupsKept = 10;
const QString kAutomaticBackups = QStringLiteral("DB-*-auto.mdb");
const int kIdleDelayMs = 60 * 1000;
// Beside the automatic copies: which one was made last, of what state of the
// file, and how that copy was left once verified.
const QString kLastBackupRecord = QStringLiteral("DB-auto.last");

// The automatic backup's name; a second start within the same second gets a
// number, since an existing backup is never overwritten.
QString NewAutomaticBackupPath(const QString& folder)
{
    QString path = QDir(folder).filePath(BackupFileName(QStringLiteral("-auto")));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(BackupFileName(QStringLiteral("-%1-auto").arg(n)));
    return path;
}

void ReportBackupFailure(const QString& failure)
{
    platform::Desktop::Current().MessageBox(QStringLiteral("自动数据备份失败！") + QLatin1Char('\r') + failure,
                                            QStringLiteral("错误提示"), platform::Icon::Error,
                                            platform::Buttons::Ok);
}

// The record of the last automatic copy of a file: its name, the file's state
// it was made from, and its own state once verified.
struct BackupRecord {
    QString copy;
    platform::db::FileState source;
    platform::db::FileState made;
};

BackupRecord ReadBackupRecord(const QString& folder)
{
    QFile file(QDir(folder).filePath(kLastBackupRecord));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return {};
    return {lines[0], platform::db::FileState::FromText(lines[1]), platform::db::FileState::FromText(lines[2])};
}

// Written in one step, once the copy has been verified and has its name.
void WriteBackupRecord(const QString& folder, const QString& copy, const platform::db::FileState& source)
{
    QSaveFile file(QDir(folder).filePath(kLastBackupRecord));
    const QString text = QFileInfo(copy).fileName() + QLatin1Char('\n') + source.ToText() + QLatin1Char('\n')
                         + platform::db::StateOf(copy).ToText() + QLatin1Char('\n');
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(text.toUtf8()) < 0 || !file.commit())
        throw platform::Error(QStringLiteral("Could not write '%1'.").arg(file.fileName()));
}

// The automatic copy of the books at `place` (see WriteBackupOf) as target, in
// the backup folder, which only the owner may open, and the rotation of the
// automatic copies.
void WriteAutomaticBackup(const QString& place, const QString& folder, const QString& target,
                          const std::atomic<bool>* stop)
{
    if (!platform::db::MakeOwnerOnlyFolder(folder))
        throw platform::Error(QStringLiteral("Could not create the folder '%1'.").arg(folder));
    // A copy cut short by a crash left its parts behind; this program holds the
    // lock, so no other one is writing them.
    for (const QString& part :
         QDir(folder).entryList({QStringLiteral("DB-*.mdb.part"), QStringLiteral("DB-*.mdb.plain*")}, QDir::Files))
        QFile::remove(QDir(folder).filePath(part));
    // Taken before the copy: a write while it is made shows at the next start.
    const platform::db::FileState source = platform::db::StateOf(place);
    // The checked copy, compressed under the backup's name.
    const QString plain = target + QStringLiteral(".plain");
    WriteBackupOf(place, plain, stop);
    platform::db::WriteCompressedCopy(plain, target, stop);
    platform::db::KeepNewest(target, kAutomaticBackups, kAutomaticBackupsKept);
    if (!BookCopy::IsServer(place))
        WriteBackupRecord(folder, target, source);
}

QString FailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace

QString DatabaseFilePath() { return QDir::current().absoluteFilePath(QStringLiteral("DB.mdb")); }

QString BackupFolder()
{
    return QFileInfo(DatabaseFilePath()).dir().filePath(QStringLiteral("backup"));
}

QString BackupFileName(const QString& suffix)
{
    return QStringLiteral("DB-") + platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + suffix + QStringLiteral(".mdb");
}

bool ChooseDatabase(const QStringList& arguments)
{
    try {
        TDM::SetServer(DatabaseChoice::Server(arguments));
        return true;
    } catch (const platform::Error& e) {
        platform::Desktop::Current().MessageBox(QStringLiteral("数据库连接错误！请检查数据环境！"),
                                                QStringLiteral("数据库错误！"), platform::Icon::Error,
                                                platform::Buttons::Ok, e.message());
        return false;
    }
}

QString BooksPlace() { return DM->DB->Place(); }

bool LockDatabase(platform::DatabaseLock& lock)
{
    // A lock file that cannot be written at all (a read-only folder) does not
    // stop the program: it could not change the database there either.
    if (lock.TryLock() || !lock.InUse())
        return true;
    platform::Desktop::Current().MessageBox(
        QStringLiteral("数据库正被另一个运行中的程序使用，程序将退出。"),
        QStringLiteral("数据库错误！"), platform::Icon::Error, platform::Buttons::Ok);
    return false;
}

QString NewestSoundBackup()
{
    const QFileInfoList newestFirst =
        QDir(BackupFolder()).entryInfoList({QStringLiteral("DB-*.mdb")}, QDir::Files, QDir::Time);
    for (const QFileInfo& backup : newestFirst) {
        if (platform::db::IntegrityProblems(backup.filePath()).isEmpty())
            return backup.filePath();
    }
    return QString();
}

bool CheckDatabaseAtStart()
{
    // A server checks its own files: its engine finds nothing here.
    if (!DM->DB->Connected())
        return true;
    const QStringList problems = platform::db::QuickCheckProblems(*DM->DB);
    if (problems.isEmpty())
        return true;
    ContinueReadOnly(problems);
    return false;
}

void ContinueReadOnly(const QStringList& problems)
{
    // The next use connects again, read-only.
    DM->DB->Close();
    DM->DB->SetReadOnly(true);

    QString text = QStringLiteral("数据库文件已损坏（完整性检查未通过）。为免写入更多数据，本次以只读方式打开账目。");
    const QString backup = NewestSoundBackup();
    if (backup.isEmpty())
        text += QStringLiteral("\r没有找到完好的备份。请退出程序，在程序目录中运行 varnholt-db check 查看损坏情况。");
    else
        text += QStringLiteral("\r最新的完好备份：%1\r请退出程序，在程序目录中运行：\rvarnholt-db restore %2")
                    .arg(QDir::toNativeSeparators(backup),
                         QFileInfo(DatabaseFilePath()).dir().relativeFilePath(backup));
    platform::Desktop::Current().MessageBox(text, QStringLiteral("数据库错误！"), platform::Icon::Warning,
                                            platform::Buttons::Ok, problems.join(QLatin1Char('\n')));
}

void MakeAutomaticBackup(const QString& place, const QString& folder)
{
    WriteAutomaticBackup(place, folder, NewAutomaticBackupPath(folder), nullptr);
}

QString BackupUnderWayText() { return QStringLiteral("正在备份数据，请稍候……"); }

void WriteBackupOf(const QString& place, const QString& target, const std::atomic<bool>* stop)
{
    const std::unique_ptr<platform::db::Connection> connection = BookCopy::ConnectionTo(place);
    if (connection->Dialect().CopiesIntoFile())
        platform::db::WriteBackup(*connection, target, stop);
    else
        BookCopy::WriteFile(*connection, target, stop);
}

namespace {

// What tells one state of the books at `place` (a file, opened only to be
// read, or a server) from another: the head of the audit trail's chain, and
// each table's row count and sum of keys.
QStringList Fingerprint(const QString& place)
{
    const std::unique_ptr<platform::db::Connection> connection = BookCopy::ConnectionTo(place);
    connection->SetReadOnly(true);
    QStringList figures{AuditChain::Head(*connection)};
    for (const QString& table : Schema::TableNames()) {
        platform::db::Query sums(connection.get());
        sums.SetSQL(QStringLiteral("SELECT COUNT(*), SUM(ID) FROM ") + table);
        sums.Open();
        figures << sums.Fields(0).AsString() + QLatin1Char('/') + sums.Fields(1).AsString();
    }
    return figures;
}

// Every write of a desk leaves its record in the chained audit trail, and
// rows added or removed without one (by the tables' owner) change a table's
// count or sum of keys: books on a server are as in a copy of them when these
// agree. A copy that cannot tell (one made before the trail was chained)
// proves nothing.
bool ServerChangedSince(const QString& uri, const QString& copy)
{
    try {
        // Counts and sums of keys need none of the indexes the copy left out.
        const platform::db::PrivateCopy plain(copy, platform::db::LeftOut::AsStored);
        return Fingerprint(uri) != Fingerprint(plain.Path());
    } catch (const platform::Error&) {
        return true;
    }
}

} // namespace

// A file: unchanged while the engine's change counter in its header, its size
// and its modification time are those recorded at the last verified automatic
// copy, that copy is still as it was left, and no commit waits in the log
// beside the file.
bool ChangedSinceNewestBackup(const QString& place, const QString& folder)
{
    if (BookCopy::IsServer(place)) {
        const QFileInfoList newestFirst =
            QDir(folder).entryInfoList({kAutomaticBackups}, QDir::Files, QDir::Time);
        // A backup dated in the future (a clock that was wrong) proves nothing.
        return newestFirst.isEmpty() || newestFirst.first().lastModified() > QDateTime::currentDateTime()
               || ServerChangedSince(place, newestFirst.first().filePath());
    }
    const BackupRecord last = ReadBackupRecord(folder);
    if (last.copy.isEmpty() || QFileInfo(place + QStringLiteral("-wal")).size() > 0)
        return true;
    const platform::db::FileState copy = platform::db::StateOf(QDir(folder).filePath(last.copy));
    const platform::db::FileState source = platform::db::StateOf(place);
    return copy.size < 0 || copy != last.made || source.size < 0 || source != last.source;
}

TAutomaticBackup::TAutomaticBackup(QObject* parent)
    : QObject(parent),
      m_fileCheck([](const QString& file, const std::atomic<bool>* stop) {
          return platform::db::IntegrityProblems(file, platform::db::CheckDepth::Quick, stop);
      })
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleDelayMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        qApp->removeEventFilter(this);
        CheckCopy(m_waitingCopy);
    });
}

TAutomaticBackup::~TAutomaticBackup() { Stop(); }

bool TAutomaticBackup::Start()
{
    if (!DM->DB->Connected())
        return false;
    const QString place = BooksPlace();
    const QString folder = BackupFolder();
    const QString target = NewAutomaticBackupPath(folder);
    // A server checks its own files; a file is checked before anything else.
    auto findings = std::make_shared<std::promise<QStringList>>();
    if (!BookCopy::IsServer(place)) {
        m_fileFindings = findings->get_future().share();
        DM->DB->SetWriteGate([this] { AwaitFileCheck(); });
    }
    auto made = std::make_shared<bool>(false);
    m_stop = false;
    m_running = true;
    m_job = std::make_unique<platform::BackgroundJob>(
        [this, place, folder, target, made, findings, check = m_fileCheck, checks = m_fileFindings.valid()] {
            platform::YieldToInterface();
            if (checks) {
                QStringList problems;
                try {
                    problems = check(place, &m_stop);
                } catch (...) {
                    problems << FailureText(std::current_exception());
                }
                findings->set_value(problems);
                if (!problems.isEmpty())
                    return;
            }
            if (!ChangedSinceNewestBackup(place, folder))
                return;
            WriteAutomaticBackup(place, folder, target, &m_stop);
            *made = true;
        },
        [this, target, made] { JobEnded(*made ? target : QString()); });
    return true;
}

void TAutomaticBackup::Stop()
{
    if (m_fileFindings.valid()) {
        DM->DB->SetWriteGate(nullptr);
        m_fileFindings = {};
    }
    m_stop = true;
    m_idle.stop();
    qApp->removeEventFilter(this);
    m_job.reset();
    m_running = false;
}

void TAutomaticBackup::JobEnded(const QString& copy)
{
    // While a write waits for the check the windows take no input, so a box
    // could not be answered: the end is heard once the wait is over.
    if (m_awaiting) {
        m_endedDuringWait = true;
        m_endedCopy = copy;
        return;
    }
    if (m_fileFindings.valid())
        FileCheckEnded(m_fileFindings.get());
    BackupEnded(copy);
}

// A write that comes before the check's findings waits for them, the windows
// painted meanwhile: it must not add to a damaged file.
void TAutomaticBackup::AwaitFileCheck()
{
    if (m_fileFindings.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        m_awaiting = true;
        {
            const platform::BusyCursor cursor;
            platform::RunWithProgress(QStringLiteral("正在检查数据库文件，请稍候……"),
                                      [findings = m_fileFindings] { findings.wait(); });
        }
        m_awaiting = false;
        if (m_endedDuringWait) {
            m_endedDuringWait = false;
            QTimer::singleShot(0, this, [this, copy = m_endedCopy] {
                if (m_job)
                    JobEnded(copy);
            });
        }
    }
    const QStringList problems = m_fileFindings.get();
    if (problems.isEmpty())
        return;
    FileCheckEnded(problems);
    throw platform::DbError(QStringLiteral("The database file is damaged and open only to be read."),
                            platform::DbFailure::ReadOnly);
}

void TAutomaticBackup::FileCheckEnded(const QStringList& problems)
{
    if (problems.isEmpty() || m_damageTold)
        return;
    m_damageTold = true;
    ContinueReadOnly(problems);
    emit FoundDamage();
}

bool TAutomaticBackup::Busy() const { return m_running || m_idle.isActive(); }

void TAutomaticBackup::BackupEnded(const QString& copy)
{
    m_running = false;
    if (const std::exception_ptr failure = m_job->Failure())
        ReportBackupFailure(FailureText(failure));
    if (copy.isEmpty())
        return;
    m_waitingCopy = copy;
    qApp->installEventFilter(this);
    m_idle.start();
}

void TAutomaticBackup::CheckCopy(const QString& copy)
{
    auto problems = std::make_shared<QStringList>();
    m_running = true;
    m_job = std::make_unique<platform::BackgroundJob>(
        [this, copy, problems] {
            platform::YieldToInterface();
            *problems = platform::db::IntegrityProblems(copy, platform::db::CheckDepth::Full, &m_stop);
        },
        [this, copy, problems] {
            m_running = false;
            if (!problems->isEmpty())
                ReportBackupFailure(QStringLiteral("The copy '%1' does not pass the integrity check: %2")
                                        .arg(copy, problems->join(QStringLiteral("; "))));
        });
}

bool TAutomaticBackup::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_idle.start();  // the idle time starts again
        break;
    default:
        break;
    }
    return false;
}

namespace {

// The automatic backup of this start, made before the file is changed: the
// upgrade waits for it, with a busy indicator. A failure is reported.
bool BackupBeforeUpgrade()
{
    const QString place = BooksPlace();
    const QString folder = BackupFolder();
    const QString target = NewAutomaticBackupPath(folder);
    try {
        platform::RunWithProgress(BackupUnderWayText(),
                                  [&] { WriteAutomaticBackup(place, folder, target, nullptr); });
        return true;
    } catch (const platform::Error& e) {
        ReportBackupFailure(e.message());
        return false;
    }
}

void ShowStartRefusal(const QString& text)
{
    platform::Desktop::Current().MessageBox(text + QLatin1Char('\r') + QStringLiteral("程序将退出。"),
                                            QStringLiteral("数据库错误！"), platform::Icon::Error,
                                            platform::Buttons::Ok);
}
} // namespace

// Books on a server are upgraded by their administrator (varnholt-db
// upgrade), never by a desk: a schema of another version is refused.
bool ServerSchemaFits()
{
    try {
        const QString problem = ServerSchema::VersionProblem(*DM->DB);
        if (problem.isEmpty())
            return true;
        ShowStartRefusal(problem);
    } catch (const platform::Error& e) {
        ShowStartRefusal(QStringLiteral("无法读取服务器上账目的格式版本：") + e.message());
    }
    return false;
}

namespace {

// Whether the file must be upgraded; raises NewerFileError for a newer one. A
// file whose version cannot even be read is checked: a damaged one goes on
// read-only, as it is.
bool NeedsCheckedUpgrade()
{
    try {
        if (!Migration::NeedsUpgrade(*DM->DB))
            return false;
    } catch (const Migration::NewerFileError&) {
        throw;
    } catch (const platform::Error&) {
        if (!CheckDatabaseAtStart())
            return false;
        throw;
    }
    return CheckDatabaseAtStart();
}

} // namespace

bool UpgradeAtStart()
{
    if (!DM->DB->Connected())
        return true;
    // An engine that keeps no schema version of its own holds books on a
    // server, which keep theirs in a table of their own.
    if (!DM->DB->GetEngine().SchemaVersion())
        return ServerSchemaFits();
    try {
        if (!NeedsCheckedUpgrade())
            return true;
        if (!BackupBeforeUpgrade()) {
            ShowStartRefusal(QStringLiteral("数据库文件需要升级，但未能先做备份，数据库未作任何改动。"));
            return false;
        }
        Audit::SetActor(QString(), platform::SystemUserName());
        Migration::Upgrade(*DM->DB);
        return true;
    } catch (const Migration::NewerFileError& e) {
        ShowStartRefusal(QStringLiteral("数据库文件由更新版本的程序建立（格式版本 %1），本程序只能使用格式版本 %2 及以前的文件。")
                             .arg(e.FileVersion())
                             .arg(Schema::kVersion));
    } catch (const platform::Error& e) {
        ShowStartRefusal(QStringLiteral("数据库升级失败，数据库未作任何改动：") + e.message());
    }
    return false;
}
