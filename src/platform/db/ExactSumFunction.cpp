#include "platform/db/ExactSumFunction.h"

#include "platform/Errors.h"
#include "platform/ExactSum.h"

#include <sqlite3.h>

#include <memory>

namespace platform::db {

namespace {

struct Aggregate {
    ExactSum sum;
    bool integersOnly = true;
};

// The aggregate of the group, made at its first value; nullptr while it has none.
Aggregate** Slot(sqlite3_context* context, bool create)
{
    return static_cast<Aggregate**>(sqlite3_aggregate_context(context, create ? int(sizeof(Aggregate*)) : 0));
}

// As the engine's own SUM: NULLs are left out, and a value is taken as a
// number the way the engine takes it.
void Step(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const int type = sqlite3_value_numeric_type(arguments[0]);
    if (type == SQLITE_NULL)
        return;
    Aggregate** slot = Slot(context, true);
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*slot)
        *slot = new (std::nothrow) Aggregate;
    if (!*slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    Aggregate& aggregate = **slot;
    if (type == SQLITE_INTEGER) {
        aggregate.sum.AddInteger(sqlite3_value_int64(arguments[0]));
    } else {
        aggregate.integersOnly = false;
        aggregate.sum.Add(sqlite3_value_double(arguments[0]));
    }
}

void Final(sqlite3_context* context)
{
    Aggregate** slot = Slot(context, false);
    if (!slot || !*slot) {
        sqlite3_result_null(context);
        return;
    }
    const std::unique_ptr<Aggregate> aggregate(*slot);
    *slot = nullptr;
    const std::optional<qint64> integer = aggregate->sum.IntegerValue();
    if (aggregate->integersOnly && integer)
        sqlite3_result_int64(context, *integer);
    else
        sqlite3_result_double(context, aggregate->sum.Value());
}

} // namespace

void UseExactSum(sqlite3* db)
{
    if (sqlite3_create_function_v2(db, "SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, Step,
                                   Final, nullptr)
        != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace platform::db
