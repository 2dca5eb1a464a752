/*
 * Keeps the closed periods of the associations' books: T_PERIOD holds a closing date per
 * association, and rows of T_WASTE_BOOK and T_FIXED_ASSETS dated on or before it may not be added,
 * changed or deleted. The rule lives in the database itself, as SQLite triggers on a file
 * (FileStatements) or as one plpgsql trigger function on a server (CreateOnServer); both raise
 * kClosedText, which is how IsClosedRefusal knows a failed write from any other. Closings also
 * carry income and expense sums that further triggers work out again whenever a closing or a
 * subject moves. Close and Reopen write T_PERIOD through Decide with audit records, while the date
 * queries let the Ledger name the closing a write reaches into.
 */
#include "data/Periods.h"

#include "data/Audit.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <utility>

namespace Periods {

namespace {

// The table name given to the audit records of Close and Reopen.
const QString kTable = QStringLiteral("T_PERIOD");

// The books whose rows a closing covers, with the column of each row's date.
struct Book {
    const char* table;
    const char* dateColumn;
};
// Every loop over the books reads this list: the file triggers, the server triggers and
// ClosesBooksOf; a book added here is covered by all of them.
const Book kBooks[] = {{"T_WASTE_BOOK", "DATE"}, {"T_FIXED_ASSETS", "BEGIN_USE_DATE"}};

QString DateColumn(const QString& table)
{
    for (const Book& book : kBooks) {
        if (table == QLatin1String(book.table))
            return QString::fromLatin1(book.dateColumn);
    }
    // Empty for a table outside kBooks.
    return QString();
}

// The ISO day between '#' signs, the literal form every statement built here uses for a date.
QString DateText(const QDate& date) { return QLatin1Char('#') + date.toString(Qt::ISODate) + QLatin1Char('#'); }

// The first value of a reading statement as a date; invalid for no row or NULL.
QDate FirstDate(platform::db::Connection& db, const QString& statement)
{
    platform::db::Query query(&db);
    query.SetSQL(statement);
    query.Open();
    // A NULL counts as no row: MAX over no closings yields one row holding NULL, so LatestClosing
    // then gives an invalid date.
    if (query.Eof() || query.Fields(0).Value().isNull())
        return QDate();
    return query.Fields(0).AsDateTime().date();
}

// The associations a closing or reopening covers.
QString DeptsOf(RowId typeId)
{
    // kNoRow takes every association that has a parent (UPID>0); any other value takes only the
    // associations under that type.
    return typeId == kNoRow ? QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID>0")
                            : QStringLiteral("SELECT ID FROM T_DEPT WHERE UPID=") + QString::number(typeId);
}

// On the file, the triggers of one book: a row may not be added into, changed
// in or out of, or deleted from its association's closed period. Dates are
// ISO texts; their first ten characters are the day.
QStringList FileTriggers(const Book& book)
{
    const QString table = QString::fromLatin1(book.table);
    const QString column = QString::fromLatin1(book.dateColumn);
    // row is NEW or OLD. Only the first ten characters of the stored date are compared, so a value
    // carrying a time on the closing day itself still falls inside the period.
    const auto closed = [&](const QString& row) {
        return QStringLiteral("EXISTS (SELECT 1 FROM T_PERIOD P WHERE P.DEPTID=%1.DEPTID"
                              " AND substr(%1.\"%2\",1,10)<=P.CLOSED_UNTIL)")
            .arg(row, column);
    };
    // RAISE(ABORT) ends the statement with kClosedText as its message; Ledger's Run matches that
    // text to turn the failure into a PeriodClosed refusal.
    const QString refuse = QStringLiteral(" BEGIN SELECT RAISE(ABORT, '%1'); END").arg(kClosedText);
    // The update trigger tests both the old and the new row, so moving a row into a closed period
    // and moving it out of one are both refused.
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_%1_CLOSED_INSERT BEFORE INSERT ON %1 WHEN %2").arg(table, closed(QStringLiteral("NEW")))
            + refuse,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_%1_CLOSED_UPDATE BEFORE UPDATE ON %1 WHEN %2 OR %3")
                .arg(table, closed(QStringLiteral("OLD")), closed(QStringLiteral("NEW")))
            + refuse,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_%1_CLOSED_DELETE BEFORE DELETE ON %1 WHEN %2").arg(table, closed(QStringLiteral("OLD")))
            + refuse,
    };
}

// On a server, one function keeps the rule for both books, given the date
// column. It runs with the owner's rights and finds only the books' own
// T_PERIOD, so that a desk's temporary table of that name cannot stand in.
const char kServerRule[] = R"(CREATE FUNCTION "VARNHOLT_PERIOD_CLOSED"() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER AS $$
       DECLARE
         date_column text := TG_ARGV[0];
         closed date;
       BEGIN
         IF TG_OP <> 'INSERT' THEN
           SELECT "CLOSED_UNTIL" INTO closed FROM "T_PERIOD"
             WHERE "DEPTID" = OLD."DEPTID" AND "CLOSED_UNTIL" >= (to_jsonb(OLD) ->> date_column)::date;
           IF FOUND THEN
             RAISE EXCEPTION '%（已结账至 %）', '%1', closed USING ERRCODE = '%2';
           END IF;
         END IF;
         IF TG_OP <> 'DELETE' THEN
           SELECT "CLOSED_UNTIL" INTO closed FROM "T_PERIOD"
             WHERE "DEPTID" = NEW."DEPTID" AND "CLOSED_UNTIL" >= (to_jsonb(NEW) ->> date_column)::date;
           IF FOUND THEN
             RAISE EXCEPTION '%（已结账至 %）', '%1', closed USING ERRCODE = '%2';
           END IF;
           RETURN NEW;
         END IF;
         RETURN OLD;
       END $$)";

void Exec(platform::db::Connection& server, const QString& statement)
{
    server.GetEngine().Prepare(statement)->Run();
}

// On the file, a closing's sum of one kind of entries: those of its association
// dated before the day after the closing date, the reports' own bound.
QString FileClosedSum(const QString& kind)
{
    // Entries count when dated before the day after the closing date, so an entry stamped with a
    // time on the closing day is included. Only entries whose subject has the given IN_OUT text
    // and whose association still exists are summed.
    return QStringLiteral("(SELECT COALESCE(SUM(A.AMOUNT),0) FROM T_WASTE_BOOK A WHERE A.DEPTID=NEW.DEPTID"
                          " AND A.\"DATE\"<date(NEW.CLOSED_UNTIL,'+1 day')"
                          " AND A.TYPEID IN (SELECT ID FROM T_WASTE_BOOK_TYPE WHERE IN_OUT='%1')"
                          " AND A.DEPTID IN (SELECT ID FROM T_DEPT))")
        .arg(kind);
}

// Works a closing's sums out again where a subject's change may move them:
// the closings of the associations with entries of the subject.
QString FileResum(const QString& subjectIds)
{
    // Setting CLOSED_UNTIL to itself fires TR_PERIOD_SUMS_UPDATE, which is declared on that
    // column, so the sums are worked out again without the date changing.
    return QStringLiteral(" BEGIN UPDATE T_PERIOD SET CLOSED_UNTIL=CLOSED_UNTIL WHERE DEPTID IN"
                          " (SELECT DEPTID FROM T_WASTE_BOOK WHERE TYPEID IN (%1)); END")
        .arg(subjectIds);
}

// On a server, one function works out a closing's sums before it is written,
// with the owner's rights so that a login narrowed to some associations still
// counts every entry of the closing's own; another has a subject's change
// move the closings it touches.
const char kServerSums[] = R"(CREATE FUNCTION "VARNHOLT_PERIOD_SUMS"() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER AS $$
       BEGIN
         SELECT COALESCE(SUM(w."AMOUNT") FILTER (WHERE t."IN_OUT" = '收入'), 0),
                COALESCE(SUM(w."AMOUNT") FILTER (WHERE t."IN_OUT" = '支出'), 0)
           INTO NEW."INCOME", NEW."EXPENSE"
           FROM "T_WASTE_BOOK" w JOIN "T_WASTE_BOOK_TYPE" t ON t."ID" = w."TYPEID"
           WHERE w."DEPTID" = NEW."DEPTID" AND w."DATE" < NEW."CLOSED_UNTIL" + 1;
         RETURN NEW;
       END $$)";
// Each CASE yields NULL where OLD or NEW does not exist for the operation, and a NULL in the IN
// list matches no entry. The no-op update fires the BEFORE trigger on CLOSED_UNTIL that refills
// the sums.
const char kServerSubjectSums[] = R"(CREATE FUNCTION "VARNHOLT_SUBJECT_SUMS"() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER AS $$
       BEGIN
         UPDATE "T_PERIOD" SET "CLOSED_UNTIL" = "CLOSED_UNTIL" WHERE "DEPTID" IN
           (SELECT "DEPTID" FROM "T_WASTE_BOOK" WHERE "TYPEID" IN
              (CASE WHEN TG_OP <> 'INSERT' THEN OLD."ID" END, CASE WHEN TG_OP <> 'DELETE' THEN NEW."ID" END));
         RETURN NULL;
       END $$)";

// quote_ident makes the name fit for a search_path setting; the SECURITY DEFINER functions are
// pinned to it with pg_temp last, so that a temporary table cannot take T_PERIOD's place.
QString CurrentSchema(platform::db::Connection& server)
{
    const auto result = server.GetEngine().Prepare(QStringLiteral("SELECT quote_ident(current_schema())"));
    result->Next();
    return result->Text(0);
}

} // namespace

// Gives the table, the trigger that removes a deleted association's closing, then three triggers
// for each book.
QStringList FileStatements()
{
    QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS T_PERIOD (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " DEPTID INTEGER NOT NULL, CLOSED_UNTIL DATE NOT NULL)"),
        // An association deleted (its books are then open or empty) takes its closing with it.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_DEPT_PERIOD_GONE AFTER DELETE ON T_DEPT"
                       " BEGIN DELETE FROM T_PERIOD WHERE DEPTID=OLD.ID; END"),
    };
    for (const Book& book : kBooks)
        statements << FileTriggers(book);
    return statements;
}

// UNIQUE on DEPTID allows one closing per association, and ON DELETE CASCADE removes it together
// with its association.
void CreateOnServer(platform::db::Connection& server)
{
    Exec(server, QStringLiteral(R"(CREATE TABLE "T_PERIOD" ("ID" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
        "DEPTID" integer NOT NULL UNIQUE REFERENCES "T_DEPT" ("ID") ON DELETE CASCADE,
        "CLOSED_UNTIL" date NOT NULL))"));
    // QString::arg fills only %1 and %2 (message and SQLSTATE); the bare % signs are RAISE's own
    // placeholders for the message and the closing date.
    Exec(server, QString::fromUtf8(kServerRule).arg(kClosedText, kClosedState));
    Exec(server, QStringLiteral("ALTER FUNCTION \"VARNHOLT_PERIOD_CLOSED\"() SET search_path = %1, pg_temp")
                     .arg(CurrentSchema(server)));
    for (const Book& book : kBooks) {
        const QString table = QString::fromLatin1(book.table);
        // A single function serves both books: the trigger hands it the book's date column as
        // TG_ARGV[0], and the function reads that column through to_jsonb of the row.
        Exec(server, QStringLiteral("CREATE TRIGGER \"TR_%1_CLOSED\" BEFORE INSERT OR UPDATE OR DELETE ON \"%1\""
                                    " FOR EACH ROW EXECUTE FUNCTION \"VARNHOLT_PERIOD_CLOSED\"('%2')")
                         .arg(table, QString::fromLatin1(book.dateColumn)));
    }
}

QStringList FileSumStatements()
{
    // The AFTER trigger writes the sums back into the very row by its ID, using the two
    // FileClosedSum subqueries.
    const QString sums = QStringLiteral(" BEGIN UPDATE T_PERIOD SET INCOME=%1, EXPENSE=%2 WHERE ID=NEW.ID; END")
                             .arg(FileClosedSum(QStringLiteral("收入")), FileClosedSum(QStringLiteral("支出")));
    // Migration skips either ADD COLUMN when the column is already there, so a file brought up
    // again from the start keeps its sums.
    return {
        QStringLiteral("ALTER TABLE T_PERIOD ADD COLUMN INCOME NUMERIC NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE T_PERIOD ADD COLUMN EXPENSE NUMERIC NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_PERIOD_SUMS_INSERT AFTER INSERT ON T_PERIOD") + sums,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_PERIOD_SUMS_UPDATE AFTER UPDATE OF DEPTID, CLOSED_UNTIL"
                       " ON T_PERIOD")
            + sums,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_SUBJECT_SUMS_INSERT AFTER INSERT ON T_WASTE_BOOK_TYPE")
            + FileResum(QStringLiteral("NEW.ID")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_SUBJECT_SUMS_UPDATE AFTER UPDATE OF ID, IN_OUT"
                       " ON T_WASTE_BOOK_TYPE")
            + FileResum(QStringLiteral("OLD.ID, NEW.ID")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_SUBJECT_SUMS_DELETE AFTER DELETE ON T_WASTE_BOOK_TYPE")
            + FileResum(QStringLiteral("OLD.ID")),
        // The closings made before the sums were kept.
        QStringLiteral("UPDATE T_PERIOD SET CLOSED_UNTIL=CLOSED_UNTIL"),
    };
}

void AddSumsOnServer(platform::db::Connection& server)
{
    // On a server one ALTER adds both columns.
    Exec(server, QStringLiteral("ALTER TABLE \"T_PERIOD\" ADD COLUMN \"INCOME\" numeric NOT NULL DEFAULT 0,"
                                " ADD COLUMN \"EXPENSE\" numeric NOT NULL DEFAULT 0"));
    const QString schema = CurrentSchema(server);
    // Every function is created and then pinned to the current schema ahead of pg_temp, the same
    // way as the closing rule.
    for (const auto& [function, text] : {std::pair{"VARNHOLT_PERIOD_SUMS", kServerSums},
                                          std::pair{"VARNHOLT_SUBJECT_SUMS", kServerSubjectSums}}) {
        Exec(server, QString::fromUtf8(text));
        Exec(server, QStringLiteral("ALTER FUNCTION \"%1\"() SET search_path = %2, pg_temp")
                         .arg(QString::fromLatin1(function), schema));
    }
    // A BEFORE trigger, so the sums are placed into NEW before the row is written. A change that
    // touches only INCOME or EXPENSE does not fire it.
    Exec(server, QStringLiteral("CREATE TRIGGER \"TR_PERIOD_SUMS\" BEFORE INSERT OR UPDATE OF \"DEPTID\","
                                " \"CLOSED_UNTIL\" ON \"T_PERIOD\" FOR EACH ROW EXECUTE FUNCTION \"VARNHOLT_PERIOD_SUMS\"()"));
    Exec(server, QStringLiteral("CREATE TRIGGER \"TR_SUBJECT_SUMS\" AFTER INSERT OR DELETE OR UPDATE OF \"ID\","
                                " \"IN_OUT\" ON \"T_WASTE_BOOK_TYPE\" FOR EACH ROW"
                                " EXECUTE FUNCTION \"VARNHOLT_SUBJECT_SUMS\"()"));
    // The closings made before the sums were kept.
    Exec(server, QStringLiteral("UPDATE \"T_PERIOD\" SET \"CLOSED_UNTIL\" = \"CLOSED_UNTIL\""));
}

void ProtectOnServer(platform::db::Connection& server)
{
    // Readers may see the closings; only the edit role may write them.
    Exec(server, QStringLiteral("GRANT SELECT ON \"T_PERIOD\" TO varnholt_read"));
    Exec(server, QStringLiteral("GRANT INSERT, UPDATE, DELETE ON \"T_PERIOD\" TO varnholt_edit"));
    Exec(server, QStringLiteral("SELECT \"VARNHOLT_AUDIT_TABLE\"('T_PERIOD', 'T_PERIOD', 'TR_AUDIT_PERIOD')"));
}

void ClaimWrite(platform::db::Connection& db)
{
    platform::db::Engine& engine = db.GetEngine();
    // The statement matches no row (WHERE 1=0) and changes nothing; it makes the transaction a
    // writer of T_PERIOD before any closing is read, which Ledger's batch check relies on to read
    // each closing date only once.
    engine.RunWithNext(engine.ToEngine(QStringLiteral("UPDATE T_PERIOD SET DEPTID=DEPTID WHERE 1=0")));
}

bool IsClosedRefusal(const std::exception_ptr& error)
{
    // A null exception_ptr is no refusal. Otherwise the error is rethrown and recognised by
    // kClosedText in its message, which is where both the file triggers and the server function
    // put it.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what()).contains(kClosedText);
    }
}

QDate ClosedUntil(platform::db::Connection& db, RowId deptId) { return FirstDate(db, ClosedUntilStatement(deptId)); }

QString ClosedUntilStatement(RowId deptId)
{
    return QStringLiteral("SELECT CLOSED_UNTIL FROM T_PERIOD WHERE DEPTID=") + QString::number(deptId);
}

QDate Closes(platform::db::Connection& db, RowId deptId, const QDate& date)
{
    // Without a valid date nothing is reached by date; Ledger's deletions pass an empty date and
    // rely on ClosesRow instead.
    if (!date.isValid())
        return QDate();
    // A date is closed when some closing of its association falls on or after it: with a closing
    // at month end, the month's last day is refused and the next day is free.
    return FirstDate(db, QStringLiteral("SELECT CLOSED_UNTIL FROM T_PERIOD WHERE DEPTID=%1 AND CLOSED_UNTIL>=%2")
                             .arg(QString::number(deptId), DateText(date)));
}

QDate ClosesRow(platform::db::Connection& db, const QString& table, RowId id)
{
    // Tests the row as it is stored, using its own association and date column, so a change or
    // deletion is judged by where the row now stands rather than by the values being written.
    return FirstDate(db, QStringLiteral("SELECT P.CLOSED_UNTIL FROM T_PERIOD P, %1 A WHERE A.ID=%2"
                                        " AND P.DEPTID=A.DEPTID AND A.%3<=P.CLOSED_UNTIL")
                             .arg(table, QString::number(id), DateColumn(table)));
}

QDate ClosesBooksOf(platform::db::Connection& db, RowId deptId)
{
    // The closing date comes back only when some row of either book lies inside it; a closing over
    // an empty period gives an invalid date.
    QStringList rowsInside;
    for (const Book& book : kBooks)
        rowsInside << QStringLiteral("EXISTS (SELECT 1 FROM %1 A WHERE A.DEPTID=P.DEPTID AND A.%2<=P.CLOSED_UNTIL)")
                          .arg(QString::fromLatin1(book.table), QString::fromLatin1(book.dateColumn));
    return FirstDate(db, QStringLiteral("SELECT P.CLOSED_UNTIL FROM T_PERIOD P WHERE P.DEPTID=%1 AND (%2)")
                             .arg(QString::number(deptId), rowsInside.join(QStringLiteral(" OR "))));
}

QString RefusalText(const QDate& closedUntil)
{
    // Starts with kClosedText, so this text is recognisable in the same way as the triggers'
    // messages; the closing date is shown in ISO form.
    return kClosedText + QStringLiteral("\n本社团的账目已结账至 %1，该日期及以前的账目不能添加、修改或删除；"
                                        "如确需更正，请由管理员先取消结账。")
                             .arg(closedUntil.toString(Qt::ISODate));
}

std::vector<Closing> List(platform::db::Connection& db)
{
    platform::db::Query query(&db);
    // Inner joins to the association and its parent, ordered by type name and then association
    // name; a closing whose association or parent row is missing is not listed.
    query.SetSQL(QStringLiteral("SELECT C.NAME AS TYPENAME, B.NAME AS DEPTNAME, A.CLOSED_UNTIL FROM T_PERIOD A, T_DEPT B,"
                                " T_DEPT C WHERE B.ID=A.DEPTID AND C.ID=B.UPID ORDER BY C.NAME, B.NAME"));
    query.Open();
    std::vector<Closing> closings;
    for (query.First(); !query.Eof(); query.Next())
        closings.push_back({query.Fields(0).AsString(), query.Fields(1).AsString(),
                            query.Fields(2).AsDateTime().date()});
    return closings;
}

QDate LatestClosing(platform::db::Connection& db, RowId typeId)
{
    // The latest closing among every association the type covers; invalid when none of them is
    // closed.
    return FirstDate(db, QStringLiteral("SELECT MAX(CLOSED_UNTIL) FROM T_PERIOD WHERE DEPTID IN (") + DeptsOf(typeId)
                             + QLatin1Char(')'));
}

Outcome Close(platform::db::Connection& db, const QDate& until, RowId typeId)
{
    // Decide is handed statement, and each write below sets it before it runs.
    QString statement;
    return Decide(db, statement, [&](RowId&) {
        platform::db::Query depts(&db);
        // The LEFT JOIN lists every association of the type, with its closing or with NULLs where
        // it has none.
        depts.SetSQL(QStringLiteral("SELECT B.ID, A.ID AS PERIODID, A.CLOSED_UNTIL FROM T_DEPT B LEFT JOIN T_PERIOD A"
                                    " ON A.DEPTID=B.ID WHERE B.ID IN (")
                     + DeptsOf(typeId) + QStringLiteral(") ORDER BY B.ID"));
        depts.Open();
        platform::db::Query write(&db);
        for (depts.First(); !depts.Eof(); depts.Next()) {
            const QString deptId = depts.Fields(0).AsString();
            const QString periodId = depts.Fields(1).AsString();
            // No closing yet: one is inserted at until.
            if (periodId.isEmpty()) {
                statement = QStringLiteral("INSERT INTO T_PERIOD (DEPTID, CLOSED_UNTIL) VALUES (%1, %2)")
                                .arg(deptId, DateText(until));
                RunWrite(&write, statement, Audit::Added(kTable));
            } else if (depts.Fields(2).AsDateTime().date() < until) {
                statement = QStringLiteral("UPDATE T_PERIOD SET CLOSED_UNTIL=%1 WHERE ID=%2").arg(DateText(until), periodId);
                RunWrite(&write, statement, Audit::Modified(kTable, periodId));
            }
        }
        return Refusal::None;
    });
}

Outcome Reopen(platform::db::Connection& db, RowId typeId)
{
    QString statement;
    return Decide(db, statement, [&](RowId&) {
        // Reopening deletes every closing of the type's associations in one statement, and the
        // audit record keeps the condition in place of a row ID.
        const QString condition = QStringLiteral("DEPTID IN (") + DeptsOf(typeId) + QLatin1Char(')');
        statement = QStringLiteral("DELETE FROM T_PERIOD WHERE ") + condition;
        platform::db::Query write(&db);
        RunWrite(&write, statement, Audit::Deleted(kTable, condition));
        return Refusal::None;
    });
}

} // namespace Periods
