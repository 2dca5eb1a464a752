#pragma once

#include <QString>

#include <vector>

namespace platform::db {
class Connection;
}

// The users who may log in (T_user) and the rules for keeping them: names
// normalised, of 1 to 32 visible characters, in capitals and unique without
// regard to case or to letters that only look alike; rights "1" (may edit) or
// "2" (read only), always at least one user of right "1"; passwords of valid
// text, stored as salted hashes. Every change is recorded in the audit trail in
// its own transaction.
namespace Users {

inline const QString kEditRight = QStringLiteral("1");
inline const QString kReadOnlyRight = QStringLiteral("2");
inline constexpr int kMaxNameLength = 32;

// Whether a user of this right may change the books: only "1" may; "2", and
// any other value a database may hold, is read only.
bool MayEdit(const QString& right);
// The right of the user whose writes the books' and the catalogue's services
// run: set at the login. Until then it is "1", as for the command-line tool.
void SetSessionRight(const QString& right);
bool SessionMayEdit();

struct User {
    QString id;
    QString name;
    QString right;
};

// Why a change of the users is refused.
enum class Refusal {
    None,
    EmptyName,
    BadName,        // a control, invisible or separator character other than a plain space
    LongName,       // more than kMaxNameLength characters
    DuplicateName,  // another user has the name or one that looks like it
    EmptyPassword,
    BadPassword,    // not valid text: a byte that is not UTF-8 arrives as U+FFFD
    BadRight,       // neither "1" nor "2"
    NoSuchUser,
    DeletesSelf,    // the user logged in cannot delete himself
    LastEditor,     // no user of right "1" would be left
    OfficeOnly,     // the user logged in keeps chosen associations only (see Scope)
};
// The notice for a refusal ("" for None).
QString RefusalText(Refusal refusal);

// What is stored for a typed password: the hash of its case-folded text, so
// the login ignores letter case as it always has.
QString StoredPassword(const QString& typed);
// Whether a typed password matches a stored one: a hash is verified; a text
// still kept as typed (from before passwords were hashed) is compared without
// regard to case.
bool PasswordMatches(const QString& stored, const QString& typed);

// A name as it is kept: normalised (NFKC, so full-width letters become plain
// ones), trimmed, Latin letters in capitals.
QString NormalName(const QString& typed);
// Why a typed name, a password or a right cannot be a new user's, before any
// user is looked at (None when they can): the rules of init's first user.
Refusal CheckNewUser(const QString& name, const QString& password, const QString& right);
// Throws a platform::Error with the notice of CheckNewUser's refusal, if any:
// a new database checks its first user so before it writes anything.
void RequireNewUser(const QString& name, const QString& password, const QString& right);
// Why a typed name cannot be a new user's, other users included.
Refusal CheckNewName(platform::db::Connection& db, const QString& typed);
// Why a typed password cannot be stored (None when it can).
Refusal CheckPassword(const QString& typed);
// Why a right cannot be given to a user (None for "1" and "2").
Refusal CheckRight(const QString& right);

// Every user, in the table's order.
std::vector<User> List(platform::db::Connection& db);
// Whether a user has the name, or one that looks like it once normalised and
// case-folded, with Cyrillic and Greek letters read as the Latin ones they
// look like ("АDMIN" with a Cyrillic А is taken by ADMIN).
bool NameTaken(platform::db::Connection& db, const QString& name);
// Whether the typed password is the user's.
bool IsPasswordOf(platform::db::Connection& db, const QString& id, const QString& typed);

Refusal Add(platform::db::Connection& db, const QString& name, const QString& password, const QString& right);
Refusal SetRight(platform::db::Connection& db, const QString& id, const QString& right);
Refusal ResetPassword(platform::db::Connection& db, const QString& id, const QString& password);
// A user's own change of password, once he has given the current one.
Refusal ChangeOwnPassword(platform::db::Connection& db, const QString& id, const QString& password);
// Why a user cannot be deleted (None when he can); currentUserId is the user
// logged in ("" for none).
Refusal CheckRemove(platform::db::Connection& db, const QString& id, const QString& currentUserId);
Refusal Remove(platform::db::Connection& db, const QString& id, const QString& currentUserId);
// On a server, the user's login, made where missing, with a new password (a
// null one: as it is) and the group of the right (a null one: as it is),
// through the owner's function, in the caller's transaction; it writes no
// record of its own.
void KeepServerLogin(platform::db::Connection& server, const QString& name, const QString& password,
                     const QString& right);
// Stores the hash of a password that the user's row still keeps as typed; the
// login calls it after the password matched.
void HashPlainPassword(platform::db::Connection& db, const QString& id, const QString& typed);

} // namespace Users
