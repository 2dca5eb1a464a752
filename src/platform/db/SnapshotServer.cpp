/*
 * Reads a PostgreSQL text-format result into a Snapshot, column by column, after whatever rows are
 * already there. Each column's kind is chosen once from its server type, and each cell is parsed
 * from its text. The Snapshot's column count, not the result's, sets how many columns are read.
 */
#include "platform/db/Snapshot.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

namespace platform::db {

namespace {

// Type numbers of the server's built-in types (its catalogue pg_type).
enum : Oid { kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

} // namespace

void Snapshot::AddServerRows(const PGresult* result)
{
    const int rows = PQntuples(result);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        const int c = int(i);
        // The kind is decided per column, since the server types a whole column alike.
        const Oid type = PQftype(result, c);
        const bool integer = type == kInt8 || type == kInt2 || type == kInt4;
        const bool number = type == kFloat4 || type == kFloat8 || type == kNumeric;
        column.kinds.reserve(rows);
        column.values.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            Kind kind = Kind::Null;
            qint64 value = 0;
            if (!PQgetisnull(result, row, c)) {
                const char* text = PQgetvalue(result, row, c);
                if (integer) {
                    kind = Kind::Integer;
                    // The cell's text is read in base 10: "-42" becomes -42.
                    value = std::strtoll(text, nullptr, 10);
                } else if (number) {
                    kind = Kind::Float;
                    // Read in the C locale, whatever the user's.
                    const double parsed = QByteArray::fromRawData(text, PQgetlength(result, row, c)).toDouble();
                    std::memcpy(&value, &parsed, sizeof value);
                } else {
                    kind = Kind::Text;
                    // The length comes from the server rather than from a search for the end, and
                    // equal texts are shared through TextIndex.
                    value = TextIndex(column, text, PQgetlength(result, row, c));
                }
            }
            column.kinds.append(kind);
            column.values.append(value);
        }
    }
    m_rows += rows;
}

} // namespace platform::db
