/*
 * Reads a file chosen as a receipt into memory and checks it against the limits, so nothing
 * refused ever reaches the books. Read fills in the name first, then either the bytes and MIME
 * type or a Problem with no bytes at all. ProblemText turns that Problem into the message for the
 * user.
 */
#include "data/ReceiptFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace Receipts {

File Read(const QString& path)
{
    File file;
    const QFileInfo info(path);
    file.name = info.fileName();
    QFile source(path);
    if (!info.isFile() || !source.open(QIODevice::ReadOnly)) {
        file.problem = Problem::Unreadable;
        return file;
    }
    // Checked before reading, so a file over the limit is never loaded.
    if (source.size() > kMaxBytes) {
        file.problem = Problem::TooLarge;
        return file;
    }
    // One byte past the limit is read, in case the file grew since its size was taken.
    file.bytes = source.read(kMaxBytes + 1);
    // Read errors are judged before emptiness or size. A file grown past 20 MB since it was opened
    // reads kMaxBytes + 1 bytes and ends up TooLarge.
    if (source.error() != QFileDevice::NoError)
        file.problem = Problem::Unreadable;
    else if (file.bytes.isEmpty())
        file.problem = Problem::Empty;
    else if (file.bytes.size() > kMaxBytes)
        file.problem = Problem::TooLarge;
    // A refused file keeps its name for the message but never its bytes.
    if (file.problem != Problem::None) {
        file.bytes.clear();
        return file;
    }
    file.type = QMimeDatabase().mimeTypeForFileNameAndData(file.name, file.bytes).name();
    return file;
}

QString ProblemText(const File& file)
{
    switch (file.problem) {
    case Problem::None: return QString();
    case Problem::Unreadable:
        return QStringLiteral("无法读取文件“%1”，凭证未添加。请确认文件存在且有权限读取。").arg(file.name);
    case Problem::Empty: return QStringLiteral("文件“%1”是空的，凭证未添加。请选择扫描件、照片或 PDF 文件。").arg(file.name);
    case Problem::TooLarge:
        return QStringLiteral("文件“%1”超过 20 MB，凭证未添加。请压缩或缩小后再添加。").arg(file.name);
    }
    return QString();
}

} // namespace Receipts
