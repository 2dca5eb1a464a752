#pragma once

struct sqlite3;

namespace platform::db {

// Makes SUM on the connection add exactly (ExactSum): the same statements, the
// same NULL for no values and integer for integers only, but the decimal sum of
// the amounts as typed instead of a sum with binary residue. Raises a DbError
// when the engine refuses the function.
void UseExactSum(sqlite3* db);

} // namespace platform::db
