/*
 * Keeps the users of the books: the rules for names and passwords, password hashing and checking,
 * and the audited adding, change of right, change of password and removal of a user, in the file
 * or on a server. Names pass through NormalName before they are checked or stored, and
 * LookAlikeKey makes names that differ only by look-alike letters or case clash. Each write opens
 * a transaction and an Audit::Trail before writing and records it after. On a server
 * (ServerKeepsLogins) the login role is kept through the server's VARNHOLT_ functions, and
 * PASSWORD is written as null instead of a hash. Add, SetRight, ResetPassword and CheckRemove
 * refuse a scoped session.
 */
#include "data/Users.h"

#include "data/Audit.h"
#include "data/Scope.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QVariantList>

#include <algorithm>
#include <functional>
#include <memory>

namespace Users {

namespace {

// The table name given to the audit records of user changes.
const QString kTable = QStringLiteral("T_user");

// Executes a statement with positional values and reads no rows.
void Run(platform::db::Connection& db, const QString& statement, const QVariantList& values)
{
    platform::db::Query query(&db);
    query.SetSQL(statement);
    query.SetParameters(values);
    query.ExecSQL();
}

// Returns the query already opened; the caller owns it and reads its rows from where Open left it.
std::unique_ptr<platform::db::Query> Select(platform::db::Connection& db, const QString& statement,
                                            const QVariantList& values = {})
{
    auto query = std::make_unique<platform::db::Query>(&db);
    query->SetSQL(statement);
    query->SetParameters(values);
    query->Open();
    return query;
}

// Cyrillic and Greek letters that look like Latin ones, each with the Latin
// letter it is read as when names are compared. Latin letters are kept in
// capitals, so small letters that look like small capitals count too.
const struct {
    char16_t letter;
    char latin;
} kLookAlikes[] = {
    // Cyrillic capitals and small letters
    {u'А', 'A'}, {u'В', 'B'}, {u'Е', 'E'}, {u'Ѕ', 'S'}, {u'І', 'I'}, {u'Ӏ', 'I'}, {u'Ј', 'J'}, {u'К', 'K'},
    {u'М', 'M'}, {u'Н', 'H'}, {u'О', 'O'}, {u'Р', 'P'}, {u'С', 'C'}, {u'Т', 'T'}, {u'У', 'Y'}, {u'Ү', 'Y'},
    {u'Х', 'X'}, {u'Ԛ', 'Q'}, {u'Ԝ', 'W'},
    {u'а', 'A'}, {u'в', 'B'}, {u'е', 'E'}, {u'ѕ', 'S'}, {u'і', 'I'}, {u'ӏ', 'L'}, {u'ј', 'J'}, {u'к', 'K'},
    {u'м', 'M'}, {u'н', 'H'}, {u'о', 'O'}, {u'р', 'P'}, {u'с', 'C'}, {u'т', 'T'}, {u'у', 'Y'}, {u'ү', 'Y'},
    {u'х', 'X'}, {u'һ', 'H'}, {u'ԁ', 'D'}, {u'ԛ', 'Q'}, {u'ԝ', 'W'},
    // Greek capitals and small letters
    {u'Α', 'A'}, {u'Β', 'B'}, {u'Ε', 'E'}, {u'Ζ', 'Z'}, {u'Η', 'H'}, {u'Ι', 'I'}, {u'Κ', 'K'}, {u'Μ', 'M'},
    {u'Ν', 'N'}, {u'Ο', 'O'}, {u'Ρ', 'P'}, {u'Τ', 'T'}, {u'Υ', 'Y'}, {u'Χ', 'X'}, {u'Ϲ', 'C'},
    {u'α', 'A'}, {u'ι', 'I'}, {u'κ', 'K'}, {u'ν', 'V'}, {u'ο', 'O'}, {u'ρ', 'P'}, {u'υ', 'U'}, {u'χ', 'X'},
    {u'ϲ', 'C'},
};

// What two names that look alike have in common: the name as kept, with the
// look-alike letters read as Latin ones, case-folded.
QString LookAlikeKey(const QString& name)
{
    // Starts from the kept form, so a key made from a typed name and one made from a stored name
    // agree.
    QString key = NormalName(name);
    for (QChar& c : key) {
        // A linear search of the table for each character; a character not listed stays as it is.
        const auto lookAlike = std::find_if(std::begin(kLookAlikes), std::end(kLookAlikes),
                                            [c](const auto& entry) { return entry.letter == c.unicode(); });
        if (lookAlike != std::end(kLookAlikes))
            c = QLatin1Char(lookAlike->latin);
    }
    // Cyrillic "АDMIN" (first letter Cyrillic) and Latin "admin" both give the key "admin", so
    // NameTaken treats them as one name.
    return key.toCaseFolded();
}

// Whether a character of a name would not be seen or would break a line: a
// control or format (zero-width) character, a lone surrogate, or a separator
// other than the plain space.
bool IsInvisible(char32_t c)
{
    // The category is taken per code point, so characters outside the 16-bit range are judged
    // whole.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        // Only U+0020 passes among space separators; a no-break space makes the name invalid.
        return c != U' ';
    default:
        return false;
    }
}

// Why a name as kept cannot be a user's, other users aside.
Refusal CheckKeptName(const QString& kept)
{
    // Counted in code points, not UTF-16 units, so a character outside the BMP counts once against
    // kMaxNameLength.
    const QList<uint> characters = kept.toUcs4();
    // NormalName trims, so a name of spaces only is empty here.
    if (characters.isEmpty())
        return Refusal::EmptyName;
    if (characters.size() > kMaxNameLength)
        return Refusal::LongName;
    if (std::any_of(characters.begin(), characters.end(), IsInvisible))
        return Refusal::BadName;
    return Refusal::None;
}

// The pointer points into the vector and is valid only while that vector lives.
const User* Find(const std::vector<User>& users, const QString& id)
{
    const auto user = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.id == id; });
    return user == users.end() ? nullptr : &*user;
}

// Whether taking the right "1" from this user leaves no whole-office user
// with it: a user who keeps chosen associations cannot keep the users.
bool IsLastEditor(platform::db::Connection& db, const std::vector<User>& users, const User& user)
{
    // With whole-office editors A and B, the count is 2 and no one is last; if B is scoped, A
    // alone counts and removing A's right is refused. A user without right "1" never counts as
    // last.
    const QStringList scoped = Scope::ScopedUsers(db);
    const auto officeEditor = [&](const User& u) { return u.right == kEditRight && !scoped.contains(u.id); };
    return officeEditor(user) && std::count_if(users.begin(), users.end(), officeEditor) == 1;
}

// Books on a server keep no password: each user is a login of the server's
// own, named as the user is kept, which the server checks (see ServerSchema).
bool ServerKeepsLogins(platform::db::Connection& db) { return db.Dialect().ChecksLogins(); }

// Runs one of the server's functions for the logins, in the server's words.
void CallServer(platform::db::Connection& db, const QString& function, const QVariantList& values)
{
    // Two values give "$1,$2"; the function name is spliced between double quotes as an
    // identifier.
    QStringList placeholders;
    for (int i = 1; i <= values.size(); ++i)
        placeholders << QStringLiteral("$%1").arg(i);
    db.GetEngine()
        .Prepare(QStringLiteral("SELECT \"%1\"(%2)").arg(function, placeholders.join(QLatin1Char(','))), values)
        ->Run();
}

// Stores a user's password, with its record, in one transaction: its hash in
// the file; on a server the login's new password, and no hash.
void StorePassword(platform::db::Connection& db, const User& user, const QString& password, const QString& action)
{
    // The server login and the row's update commit together, or neither does.
    platform::db::Transaction transaction(db);
    Audit::Trail trail(db, Audit::Modified(kTable, user.id, action));
    // The hash is made first and, on a server, replaced by null, so no hash is kept there.
    QVariant hash = StoredPassword(password);
    if (ServerKeepsLogins(db)) {
        // The user's current right is passed along with the new password.
        KeepServerLogin(db, user.name, password, user.right);
        hash = QVariant();
    }
    Run(db, QStringLiteral("UPDATE T_user SET PASSWORD=? WHERE ID=?"), {hash, user.id.toLongLong()});
    trail.Record();
    transaction.Commit();
}

// Checks a new password for a user who exists, then stores it.
Refusal SetPassword(platform::db::Connection& db, const QString& id, const QString& password,
                    const std::function<void(const User&)>& store)
{
    // The password is checked before the users are read; store runs only for a user who exists.
    if (const Refusal refusal = CheckPassword(password); refusal != Refusal::None)
        return refusal;
    const std::vector<User> users = List(db);
    const User* user = Find(users, id);
    if (!user)
        return Refusal::NoSuchUser;
    store(*user);
    return Refusal::None;
}

} // namespace

bool MayEdit(const QString& right) { return right == kEditRight; }

namespace {
QString& SessionRight()
{
    // Starts as kEditRight, so until SetSessionRight is called the session may edit.
    static QString right = kEditRight;
    return right;
}
} // namespace

void SetSessionRight(const QString& right) { SessionRight() = right; }
bool SessionMayEdit() { return MayEdit(SessionRight()); }

QString RefusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::EmptyName:
    // An empty name and an empty password share one message.
    case Refusal::EmptyPassword: return QStringLiteral("不能输入空值！");
    case Refusal::BadName:
        return QStringLiteral("用户名不能含有换行、制表符、零宽字符等控制或不可见字符，请重新输入！");
    case Refusal::LongName: return QStringLiteral("用户名最多 %1 个字符，请缩短后重新输入！").arg(kMaxNameLength);
    case Refusal::DuplicateName: return QStringLiteral("用户名已存在，请换一个用户名！");
    case Refusal::BadPassword: return QStringLiteral("密码含有无效的字符（不是有效的 UTF-8 文字），请重新输入！");
    case Refusal::BadRight: return QStringLiteral("用户权限只能是 1（可修改）或 2（只读）！");
    case Refusal::NoSuchUser: return QStringLiteral("没有这个用户！");
    case Refusal::DeletesSelf: return QStringLiteral("不能删除当前登录的用户！");
    case Refusal::LastEditor: return QStringLiteral("至少要保留一个权限为“可修改”的用户！");
    case Refusal::OfficeOnly: return Scope::kOfficeOnlyText;
    }
    // Reached only for a value outside the enum; gives an empty text.
    return QString();
}

// The password is case-folded before hashing, so "Secret" and "SECRET" match the same hash.
QString StoredPassword(const QString& typed) { return platform::HashPassword(typed.toCaseFolded()); }

bool PasswordMatches(const QString& stored, const QString& typed)
{
    // A stored hash is checked against the case-folded text; a stored value that is no hash is
    // compared as plain text, ignoring case, which HashPlainPassword can replace with a hash.
    if (platform::IsPasswordHash(stored))
        return platform::VerifyPassword(stored, typed.toCaseFolded());
    return stored.compare(typed, Qt::CaseInsensitive) == 0;
}

QString NormalName(const QString& typed)
{
    // NFKC comes first, so compatibility forms such as full-width letters become plain letters
    // before trimming and the capitals.
    return platform::UpperCaseEdit::ToUpperLatin(typed.normalized(QString::NormalizationForm_KC).trimmed());
}

Refusal CheckNewUser(const QString& name, const QString& password, const QString& right)
{
    // Name, then password, then right: the first refusal is returned. Other users are not read
    // here, so duplicates pass.
    if (const Refusal refusal = CheckKeptName(NormalName(name)); refusal != Refusal::None)
        return refusal;
    if (const Refusal refusal = CheckPassword(password); refusal != Refusal::None)
        return refusal;
    return CheckRight(right);
}

void RequireNewUser(const QString& name, const QString& password, const QString& right)
{
    // The refusal's message becomes the error's text.
    if (const Refusal refusal = CheckNewUser(name, password, right); refusal != Refusal::None)
        throw platform::Error(RefusalText(refusal));
}

Refusal CheckNewName(platform::db::Connection& db, const QString& typed)
{
    // The same rules as CheckNewUser for the name, plus the look-alike duplicate check against
    // every user.
    const QString kept = NormalName(typed);
    if (const Refusal refusal = CheckKeptName(kept); refusal != Refusal::None)
        return refusal;
    return NameTaken(db, kept) ? Refusal::DuplicateName : Refusal::None;
}

Refusal CheckPassword(const QString& typed)
{
    if (typed.isEmpty())
        return Refusal::EmptyPassword;
    // A replacement character marks text decoded from invalid UTF-8; a lone surrogate fails
    // isValidUtf16.
    if (typed.contains(QChar::ReplacementCharacter) || !QStringView(typed).isValidUtf16())
        return Refusal::BadPassword;
    return Refusal::None;
}

Refusal CheckRight(const QString& right)
{
    return right == kEditRight || right == kReadOnlyRight ? Refusal::None : Refusal::BadRight;
}

std::vector<User> List(platform::db::Connection& db)
{
    // IDs and rights are read as texts, ordered by ID; the password column is not read.
    const auto query = Select(db, QStringLiteral("SELECT ID, NAME, \"RIGHT\" FROM T_user ORDER BY ID"));
    std::vector<User> users;
    for (; !query->Eof(); query->Next())
        users.push_back({query->Fields(0).AsString(), query->Fields(1).AsString(), query->Fields(2).AsString()});
    return users;
}

bool NameTaken(platform::db::Connection& db, const QString& name)
{
    // Each user's key is computed anew on every call, one per row of T_user.
    const QString key = LookAlikeKey(name);
    const std::vector<User> users = List(db);
    return std::any_of(users.begin(), users.end(), [&](const User& user) { return LookAlikeKey(user.name) == key; });
}

bool IsPasswordOf(platform::db::Connection& db, const QString& id, const QString& typed)
{
    // On a server the password is tested by a login with the user's name; an unknown ID gives
    // false.
    if (ServerKeepsLogins(db)) {
        const std::vector<User> users = List(db);
        const User* user = Find(users, id);
        return user && db.GetEngine().LoginAccepted(user->name, typed);
    }
    const auto query = Select(db, QStringLiteral("SELECT PASSWORD FROM T_user WHERE ID=?"), {id.toLongLong()});
    // No row for the ID gives false.
    return !query->Eof() && PasswordMatches(query->Fields(0).AsString(), typed);
}

Refusal Add(platform::db::Connection& db, const QString& name, const QString& password, const QString& right)
{
    if (Scope::SessionScoped())
        return Refusal::OfficeOnly;
    if (const Refusal refusal = CheckNewUser(name, password, right); refusal != Refusal::None)
        return refusal;
    // The name is normalised and the hash made before the transaction opens.
    const QString kept = NormalName(name);
    const QString hash = StoredPassword(password);
    platform::db::Transaction transaction(db);
    // The duplicate check runs inside the same transaction as the insert.
    if (NameTaken(db, kept))
        return Refusal::DuplicateName;
    Audit::Trail trail(db, Audit::Added(kTable));
    // On a server the login role is made first, in the same transaction, and PASSWORD is stored as
    // null.
    if (ServerKeepsLogins(db))
        KeepServerLogin(db, kept, password, right);
    Run(db, QStringLiteral("INSERT INTO T_user (NAME, PASSWORD, \"RIGHT\") VALUES (?, ?, ?)"),
        {kept, ServerKeepsLogins(db) ? QVariant() : QVariant(hash), right});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

Refusal SetRight(platform::db::Connection& db, const QString& id, const QString& right)
{
    if (Scope::SessionScoped())
        return Refusal::OfficeOnly;
    if (const Refusal refusal = CheckRight(right); refusal != Refusal::None)
        return refusal;
    platform::db::Transaction transaction(db);
    const std::vector<User> users = List(db);
    const User* user = Find(users, id);
    if (!user)
        return Refusal::NoSuchUser;
    // Only lowering a right can be refused; giving "1" never is.
    if (right != kEditRight && IsLastEditor(db, users, *user))
        return Refusal::LastEditor;
    Audit::Trail trail(db, Audit::Modified(kTable, id));
    if (ServerKeepsLogins(db))
        KeepServerLogin(db, user->name, QString(), right);
    Run(db, QStringLiteral("UPDATE T_user SET \"RIGHT\"=? WHERE ID=?"), {right, id.toLongLong()});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

Refusal ResetPassword(platform::db::Connection& db, const QString& id, const QString& password)
{
    if (Scope::SessionScoped())
        return Refusal::OfficeOnly;
    // The record's action is kResetPassword; a scoped session is refused before the password is
    // checked.
    return SetPassword(db, id, password,
                       [&](const User& user) { StorePassword(db, user, password, Audit::kResetPassword); });
}

// On a server a person may not write the users' table: the server's own
// function changes the login's password and records the change.
Refusal ChangeOwnPassword(platform::db::Connection& db, const QString& id, const QString& password)
{
    // No scope check here, unlike ResetPassword; in the file the record's action is
    // kChangePassword.
    return SetPassword(db, id, password, [&](const User& user) {
        if (!ServerKeepsLogins(db)) {
            StorePassword(db, user, password, Audit::kChangePassword);
            return;
        }
        platform::db::Transaction transaction(db);
        // The server function gets the verifier the engine makes from name and password, not the
        // typed password.
        CallServer(db, QStringLiteral("VARNHOLT_SET_OWN_PASSWORD"), {db.GetEngine().LoginVerifier(user.name, password)});
        transaction.Commit();
    });
}

Refusal CheckRemove(platform::db::Connection& db, const QString& id, const QString& currentUserId)
{
    // Refusals are checked in this order: scoped session, unknown user, the logged-in user
    // himself, last editor.
    if (Scope::SessionScoped())
        return Refusal::OfficeOnly;
    const std::vector<User> users = List(db);
    const User* user = Find(users, id);
    if (!user)
        return Refusal::NoSuchUser;
    if (id == currentUserId)
        return Refusal::DeletesSelf;
    if (IsLastEditor(db, users, *user))
        return Refusal::LastEditor;
    return Refusal::None;
}

Refusal Remove(platform::db::Connection& db, const QString& id, const QString& currentUserId)
{
    // The transaction opens before CheckRemove, so the checks and the delete see the same rows.
    platform::db::Transaction transaction(db);
    if (const Refusal refusal = CheckRemove(db, id, currentUserId); refusal != Refusal::None)
        return refusal;
    Audit::Trail trail(db, Audit::Deleted(kTable, QStringLiteral("ID=") + id));
    if (ServerKeepsLogins(db)) {
        const std::vector<User> users = List(db);
        // Find cannot return null here, since CheckRemove found this user inside the same
        // transaction.
        CallServer(db, QStringLiteral("VARNHOLT_DROP_LOGIN"), {Find(users, id)->name});
    }
    Run(db, QStringLiteral("DELETE FROM T_user WHERE ID=?"), {id.toLongLong()});
    trail.Record();
    transaction.Commit();
    return Refusal::None;
}

void KeepServerLogin(platform::db::Connection& server, const QString& name, const QString& password, const QString& right)
{
    platform::db::Engine& engine = server.GetEngine();
    // A null password gives a null verifier and a null right gives SQL NULL, so a caller changing
    // only one of them passes the other as null.
    const QVariant verifier = password.isNull() ? QVariant() : QVariant(engine.LoginVerifier(name, password));
    engine.Prepare(QStringLiteral("SELECT \"VARNHOLT_KEEP_LOGIN\"($1, $2, $3)"),
                   {name, verifier, right.isNull() ? QVariant() : QVariant(right)})
        ->Run();
}

void HashPlainPassword(platform::db::Connection& db, const QString& id, const QString& typed)
{
    // An unknown ID does nothing; otherwise the typed password is stored as a hash, recorded as
    // kHashPassword.
    const std::vector<User> users = List(db);
    if (const User* user = Find(users, id))
        StorePassword(db, *user, typed, Audit::kHashPassword);
}

} // namespace Users
