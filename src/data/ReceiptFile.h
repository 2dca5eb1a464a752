#pragma once

#include <QByteArray>
#include <QString>

// A file read to be attached as a receipt (see Receipts), checked against the
// limits before anything is stored.
namespace Receipts {

// The most one receipt may hold: 20 MB.
inline constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

// Why a file cannot be attached.
enum class Problem { None, Unreadable, Empty, TooLarge };

// A file read for attaching, checked against the limits.
struct File {
    QString name;  // without its folder
    QString type;  // the MIME type, by its name and content
    QByteArray bytes;
    Problem problem = Problem::None;
};
// Reads a file; a file over the limit is not read.
File Read(const QString& path);
// What to tell the user of a file refused.
QString ProblemText(const File& file);

} // namespace Receipts
