/*
 * Runs each statement a window issues on the data module's shared connection, and turns every
 * failure into the box the user sees. OpenQuery and ExecQuery let a ServerOutage pass on
 * untouched. They route any other failure to ShowSqlError, directly or through
 * ShowStatementFailure, which rethrows the stored exception to sort it into a NUL-text notice, a
 * known server refusal, a file or machine failure told in plain words, or the generic box quoting
 * the statement. TellRefusal maps a service's Outcome to its notice and sends a Failed outcome
 * down the same path.
 */
#include "ui/uPublic.h"

#include "data/Audit.h"
#include "data/Periods.h"
#include "data/RowStamps.h"
#include "data/Scope.h"
#include "data/ServerSchema.h"
#include "data/Write.h"
#include "data/dbmodule.h"
#include "platform/Controls.h"
#include "platform/Conversions.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Server.h"
#include "platform/db/Transaction.h"

using platform::db::Query;

// Checking InTransaction first means a second call while one is open does nothing, so the one
// connection never nests transactions.
void DBBeginTrans()
{
    if (!DM->DB->InTransaction())
        DM->DB->BeginTrans();
}

// Without an open transaction this does nothing, so committing after a rollback or after a failed
// write raises no error.
void DBCommitTrans()
{
    if (DM->DB->InTransaction())
        DM->DB->CommitTrans();
}

void DBRollbackTrans()
{
    if (DM->DB->InTransaction())
        DM->DB->RollbackTrans();
}

namespace {

// What the user is told when the engine fails for a reason of the file or the
// machine rather than of the statement: what happened and what to do. Empty
// for any other failure.
QString EngineFailureText(platform::DbFailure failure)
{
    // Only the five file or machine kinds have plain words; Other falls through to the empty text,
    // which sends ShowSqlError to its generic box.
    switch (failure) {
    case platform::DbFailure::ReadOnly:
        return QStringLiteral("无法写入数据库：数据库文件或它所在的文件夹是只读的（账目损坏时也以只读方式打开）。"
                              "本次修改没有保存。\r请检查 DB.mdb 及其文件夹的写入权限，"
                              "或把程序目录复制到可写入的位置后再运行程序。");
    case platform::DbFailure::DiskFull:
        return QStringLiteral("无法写入数据库：磁盘空间已满。本次修改没有保存。\r请清理磁盘、腾出空间后重试。");
    case platform::DbFailure::Locked:
        return QStringLiteral("数据库正被另一个程序锁定（例如正在备份或写入），暂时无法使用。"
                              "\r请稍后重试；如果一直如此，请关闭其他正在使用 DB.mdb 的程序。");
    case platform::DbFailure::Damaged:
        return QStringLiteral("数据库文件已损坏，无法完成操作。\r请退出程序，在程序目录中运行 varnholt-db check 检查；"
                              "如确已损坏，请用 varnholt-db restore 恢复 backup 文件夹中最新的备份（见说明书）。");
    case platform::DbFailure::MissingColumn:
        return QStringLiteral("数据库文件缺少程序需要的列，可能来自其他版本或已被改动，无法完成操作。"
                              "\r请退出程序，在程序目录中运行 varnholt-db check 检查，"
                              "或用 varnholt-db restore 恢复 backup 文件夹中最新的备份（见说明书）。");
    case platform::DbFailure::Other:
        break;
    }
    return QString();
}

// The failure box of a statement; the engine's reason goes in the details. A
// failure of the file or the machine is told in words a user understands.
void ShowSqlError(const QString& statement, const std::exception& error)
{
    // Only a platform::DbError carries a failure kind; any other exception yields empty text here
    // and so gets the generic box below.
    const auto* engineError = dynamic_cast<const platform::DbError*>(&error);
    const QString told = engineError ? EngineFailureText(engineError->Failure()) : QString();
    // With plain words chosen, the engine's message and the statement still go into the detail,
    // one per line, for whoever reads it later.
    if (!told.isEmpty()) {
        platform::Desktop::Current().MessageBox(told, QStringLiteral("错误提示"), platform::Icon::Error,
                                                platform::Buttons::Ok,
                                                QString::fromUtf8(error.what()) + QLatin1Char('\n') + statement);
        return;
    }
    // The generic box puts the statement on its own line between the two fixed phrases, with the
    // engine's message as the detail.
    platform::Desktop::Current().MessageBox(
        QStringLiteral("执行SQL语句") + QLatin1Char('\r') + statement + QLatin1Char('\r')
            + QStringLiteral("出现错误！"),
        QStringLiteral("错误提示"), platform::Icon::Error, platform::Buttons::Ok,
        QString::fromUtf8(error.what()));
}

// A server keeps the rules the program keeps: a refusal that another desk's
// change caused gets a notice that says so, with the server's words as detail.
void ShowServerRefusal(const QString& statement, const platform::db::ServerError& error)
{
    // Three server states map to notices. kTypeInUse gives the same text TellRefusal shows for
    // TypeHasDepts, so a server-side refusal reads like the local one. Any other state leaves
    // notice empty and falls back to ShowSqlError.
    QString notice;
    if (error.State() == QLatin1String("23503"))
        notice = RowStamps::kOwnerGone;
    else if (error.State() == ServerSchema::kTypeInUse)
        notice = QStringLiteral("该类型含有社团信息，不能删除！");
    else if (error.State() == Periods::kClosedState)
        notice = Periods::kClosedText;
    if (notice.isEmpty()) {
        ShowSqlError(statement, error);
        return;
    }
    platform::Desktop::Current().MessageBox(notice, QStringLiteral("提示"), platform::Icon::Warning,
                                            platform::Buttons::Ok, error.message());
}

// A statement with a NUL character is refused with a notice before the engine
// sees it.
bool RefusedForNul(const QString& statement)
{
    // RefuseNul throws NulInText for a statement holding a NUL; catching it here turns it into a
    // notice before the engine ever receives the text.
    try {
        RefuseNul(statement);
        return false;
    } catch (const NulInText& refusal) {
        ShowNotice(refusal.message());
        return true;
    }
}
} // namespace

bool OpenQuery(Query* query, const QString& statement)
{
    // The query is closed on refusal too, so the caller cannot walk rows left from an earlier
    // statement.
    if (RefusedForNul(statement)) {
        query->Close();
        return false;
    }
    try {
        // Closing before SetSQL drops any result still open from the last use of this shared
        // query.
        query->Close();
        query->SetSQL(statement);
        query->Open();
        return true;
    } catch (const platform::ServerOutage&) {
        // The query is closed even on an outage, but the outage itself goes on so the action stops
        // at its top-level report.
        query->Close();
        throw;
    } catch (const std::exception& error) {
        query->Close();
        ShowSqlError(statement, error);
        return false;
    }
}

bool ExecQuery(Query* query, const QString& statement, const Audit::Change& change, QString* addedId)
{
    try {
        // Its own transaction guard, begun unless one is open and committed at
        // once, as the callers of ExecQuery have always had it.
        platform::db::Transaction transaction(*DM->DB);
        // RunWrite runs the statement with its audit record and returns the added row's ID. If it
        // throws, the guard unwinds without Commit.
        const QString added = RunWrite(query, statement, change);
        transaction.Commit();
        // addedId is written only after the commit succeeds; on failure it is not touched.
        if (addedId)
            *addedId = added;
        return true;
    } catch (const platform::ServerOutage&) {
        throw;
    } catch (const std::exception&) {
        // current_exception hands the caught failure, whatever its type, to ShowStatementFailure
        // for sorting.
        ShowStatementFailure(statement, std::current_exception());
        return false;
    }
}

void ShowStatementFailure(const QString& statement, std::exception_ptr error)
{
    // Rethrowing lets the catch clauses below test the exception's type in order, most specific
    // first, with std::exception last. ServerOutage is rethrown here too, so a Failed Outcome
    // shown through TellRefusal also ends the action.
    try {
        std::rethrow_exception(error);
    } catch (const NulInText& refusal) {
        ShowNotice(refusal.message());
    } catch (const platform::ServerOutage&) {
        throw;
    } catch (const platform::db::ServerError& refusal) {
        ShowServerRefusal(statement, refusal);
    } catch (const std::exception& failure) {
        ShowSqlError(statement, failure);
    }
}

void ReportConnection(const TDM& module)
{
    // An empty OpenFailure means the module connected; otherwise that text becomes the box's
    // detail.
    if (module.OpenFailure().isEmpty())
        return;
    platform::Desktop::Current().MessageBox(QStringLiteral("数据库连接错误！请检查数据环境！"),
                                            QStringLiteral("数据库错误！"), platform::Icon::Error,
                                            platform::Buttons::Ok, module.OpenFailure());
}

void TellRefusal(const Outcome& outcome)
{
    // Each refusal kind has its own notice. PeriodClosed builds its text from outcome.closedUntil,
    // and Failed replays the stored statement and exception.
    switch (outcome.refusal) {
    case Refusal::None:
        break;
    case Refusal::ReadOnly:
        ShowNotice(QStringLiteral("当前用户只有查看权限，不能修改账目。如需修改，请用有修改权限的用户登录。"));
        break;
    case Refusal::ChangedElsewhere:
        ShowNotice(RowStamps::kChangedElsewhere);
        break;
    case Refusal::TypeHasDepts:
        ShowNotice(QStringLiteral("该类型含有社团信息，不能删除！"));
        break;
    case Refusal::OutOfScope:
        ShowNotice(QStringLiteral("当前用户只能修改自己社团的账目，这一笔属于其他社团，没有保存。"
                                  "如需修改，请由该社团的用户或社团联合会办公室办理。"));
        break;
    case Refusal::OfficeOnly:
        ShowNotice(Scope::kOfficeOnlyText);
        break;
    case Refusal::PeriodClosed:
        ShowNotice(Periods::RefusalText(outcome.closedUntil));
        break;
    case Refusal::Failed:
        ShowStatementFailure(outcome.statement, outcome.error);
        break;
    }
}

void FillIdNameList(const QString& statement, platform::IdNameList& list)
{
    // The list is cleared before the query runs, so items from an earlier fill never remain.
    list.ClearItems();
    Query* query = DM->temQry;
    OpenQuery(query, statement);
    query->First();
    while (!query->Eof()) {
        // NAME is trimmed. ID is read as text and converted with toInt, which gives 0 for text
        // that is not a number.
        list.AddItem(platform::Trim(query->FieldByName(QStringLiteral("NAME")).AsString()),
                     query->FieldByName(QStringLiteral("ID")).AsString().toInt());
        query->Next();
    }
}

void ShowNotice(const QString& text, QWidget* field)
{
    platform::Desktop::Current().MessageBox(text, QStringLiteral("提示"), platform::Icon::Warning,
                                            platform::Buttons::Ok);
    if (field)
        field->setFocus();
}

bool Confirmed(const QString& question, const QString& about, bool noByDefault)
{
    // noByDefault makes No the default button, so an Enter pressed by mistake declines. Any answer
    // other than mrNo counts as confirmation.
    const platform::Message message{question, QStringLiteral("提示"), platform::Icon::Question,
                                    platform::Buttons::YesNo, QString(), about,
                                    noByDefault ? platform::mrNo : platform::mrYes};
    return platform::Desktop::Current().ShowMessage(message) != platform::mrNo;
}
