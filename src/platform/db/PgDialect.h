#pragma once

#include <QString>

namespace platform::db {

// The program's statements for a PostgreSQL server. Starting from the engine
// form of SqlDialect (bracketed names quoted, "#" dates as ISO texts, which the
// server reads as dates where they meet a date column), every bare name becomes
// a quoted name in upper case: the books' dialect matches names without regard
// to case, and the server schema is created with the upper-case quoted names,
// so T_user, T_USER and [DEPTID] all reach the same table and column. Bracketed
// names keep the case the program writes them in. SQL words and the functions
// the statements call stay as they are; quoted texts pass untouched. The
// placeholders "?" become $1, $2, ... in their order.
class PgDialect {
public:
    static QString ToServer(const QString& statement);
};

} // namespace platform::db
