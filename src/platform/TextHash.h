#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace platform {

// A fast hash of short texts (FNV-1a). Qt's own string hash is built to resist
// crafted collisions and costs several times more per text; the texts hashed
// with this one are a database's own values, looked up by the tens of thousands
// when a result is read.
template <typename Unit>
size_t HashUnits(const Unit* units, qsizetype count)
{
    size_t hash = 14695981039346656037ULL;
    for (qsizetype i = 0; i < count; ++i)
        hash = (hash ^ size_t(units[i])) * 1099511628211ULL;
    return hash;
}

inline size_t TextHash(QByteArrayView bytes)
{
    return HashUnits(reinterpret_cast<const uchar*>(bytes.data()), bytes.size());
}
inline size_t TextHash(QStringView text) { return HashUnits(text.utf16(), text.size()); }

// TextHash for the standard containers.
struct TextHasher {
    size_t operator()(const QString& text) const noexcept { return TextHash(QStringView(text)); }
};

} // namespace platform
