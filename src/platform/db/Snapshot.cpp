/*
 * Fills a Snapshot from SQLite rows and reads its cells back. AddRow stores one kind and one
 * 64-bit value per column for the statement's current row. Texts go through TextIndex, which hands
 * back the index of an equal text already kept where the hash lookup finds one, and blobs go
 * through BlobIndex, which always keeps a new copy. Value decodes a cell from the kind recorded at
 * the same row. Each call adds a cell to every column, so all columns keep the same length as
 * m_rows.
 */
#include "platform/db/Snapshot.h"

#include "platform/TextHash.h"

#include <sqlite3.h>

#include <cstring>

namespace platform::db {

void Snapshot::AddRow(sqlite3_stmt* statement)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        const int c = int(i);
        Kind kind = Kind::Null;
        qint64 value = 0;
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            kind = Kind::Integer;
            value = sqlite3_column_int64(statement, c);
            break;
        case SQLITE_FLOAT: {
            kind = Kind::Float;
            const double number = sqlite3_column_double(statement, c);
            // The double's bits are copied into the slot, not converted; Value copies them back,
            // so 0.5 returns as exactly 0.5.
            std::memcpy(&value, &number, sizeof value);
            break;
        }
        case SQLITE_NULL:
            break;
        case SQLITE_BLOB:
            // A blob is marked Text because its QByteArray sits among the texts, and Value returns
            // it as stored.
            kind = Kind::Text;
            value = BlobIndex(column, sqlite3_column_blob(statement, c), sqlite3_column_bytes(statement, c));
            break;
        default:
            kind = Kind::Text;
            value = TextIndex(column, reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                              sqlite3_column_bytes(statement, c));
            break;
        }
        column.kinds.append(kind);
        column.values.append(value);
    }
    ++m_rows;
}

qint64 Snapshot::TextIndex(Column& column, const char* bytes, int size)
{
    const QByteArrayView text(bytes, size);
    const size_t hash = TextHash(text);
    const auto known = column.sharedByHash.constFind(hash);
    if (known != column.sharedByHash.cend()) {
        const Shared& shared = column.shared[*known];
        // Equal hashes alone do not prove equal texts; the stored bytes are compared too, so a
        // collision gives a new entry, not a wrong one.
        if (QByteArrayView(column.sharedBytes.constData() + shared.offset, shared.size) == text)
            return shared.index;
    }
    // The new text takes the next index: with three texts kept, it gets 3.
    const qint64 index = qint64(column.texts.size());
    column.texts.emplace_back(QString::fromUtf8(text));
    // A text whose hash is taken already stays unshared; that is rare enough
    // to cost nothing.
    if (known == column.sharedByHash.cend() && column.shared.size() < kMaxShared) {
        column.sharedByHash.insert(hash, column.shared.size());
        column.shared.push_back({column.sharedBytes.size(), size, index});
        column.sharedBytes.append(text);
    }
    return index;
}

qint64 Snapshot::BlobIndex(Column& column, const void* bytes, int size)
{
    column.texts.emplace_back(QByteArray(static_cast<const char*>(bytes), size));
    // Blobs are never shared; the index is the position just appended.
    return qint64(column.texts.size()) - 1;
}

QVariant Snapshot::Value(int row, int column) const
{
    const Column& c = m_columns[size_t(column)];
    const qint64 value = c.values[row];
    switch (c.kinds[row]) {
    case Kind::Integer:
        return QVariant(qlonglong(value));
    case Kind::Float: {
        double number;
        std::memcpy(&number, &value, sizeof number);
        return QVariant(number);
    }
    case Kind::Text:
        return c.texts[size_t(value)];
    case Kind::Null:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace platform::db
