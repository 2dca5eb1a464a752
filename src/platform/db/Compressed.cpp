/*
 * Streams files through zstd in fixed-size blocks, so no whole file ever sits in memory.
 * CompressFile may first write an uncompressed skippable frame holding a record, then writes one
 * checksummed frame whose header pledges the source size. DecompressFile and VerifyCompressed
 * share Decode, which feeds blocks to a decoder and hands each decoded piece to a callback that
 * either writes it or drops it. IsCompressed and RecordOf look only at the first eight bytes: the
 * zstd magic or the record's magic, then its little-endian length. Failures to open, read, write
 * or decode all surface as DbError, and damage uses one shared wording.
 */
#include "platform/db/Compressed.h"

#include "platform/Errors.h"

#include <QFile>

#include <zstd.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {

namespace {

// A fast level: the copies are made in the background at every start, and
// most of a book is text and numbers that compress well at any level.
const int kLevel = 3;

// The skippable frame that carries a record in front of the data: one of the
// sixteen magic numbers the format leaves to its users, then the length.
const quint32 kRecordMagic = ZSTD_MAGIC_SKIPPABLE_START | 0x6;
// Four bytes of magic and four of length, both little-endian, as the format lays out a skippable
// frame.
const int kFrameHeaderSize = 8;
// A record describes the data, it never holds it: anything longer is damage.
const quint32 kLongestRecord = 1 << 20;

// Each byte passes through uchar first, so a byte of 0x80 or above does not sign-extend into the
// higher bits.
quint32 LittleEndian(const char* bytes)
{
    return quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 | quint32(uchar(bytes[2])) << 16
           | quint32(uchar(bytes[3])) << 24;
}

// The inverse of LittleEndian: 0x0000000A becomes the bytes 0A 00 00 00.
QByteArray LittleEndianBytes(quint32 value)
{
    const char bytes[4] = {char(value & 0xff), char(value >> 8 & 0xff), char(value >> 16 & 0xff), char(value >> 24)};
    return QByteArray(bytes, sizeof bytes);
}

void OpenFile(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        throw DbError(QStringLiteral("Could not open '%1'.").arg(file.fileName()));
}

void WriteAll(QFile& file, const char* data, size_t size)
{
    // A zero-size write is skipped, so an empty output piece from the codec never counts as
    // failing, while a short write does.
    if (size > 0 && file.write(data, qint64(size)) != qint64(size))
        throw DbError(QStringLiteral("Could not write '%1'.").arg(file.fileName()));
}

QByteArray ReadBlock(QFile& file, size_t size)
{
    const QByteArray block = file.read(qint64(size));
    // An empty block without a device error means end of file, which the callers' loops use to
    // stop; only an empty block with an error throws.
    if (block.isEmpty() && file.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("Could not read '%1'.").arg(file.fileName()));
    return block;
}

QString DamagedText(const QString& path, const QString& why)
{
    return QStringLiteral("The compressed file '%1' is damaged and cannot be read: %2").arg(path, why);
}

// Decodes the compressed file, handing each piece of the content to `out`.
void Decode(const QString& path, const std::function<void(const char*, size_t)>& out)
{
    QFile in(path);
    OpenFile(in, QIODevice::ReadOnly);
    const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    std::vector<char> buffer(ZSTD_DStreamOutSize());
    size_t pending = 1;  // the decoder's hint: 0 once a frame ended exactly
    bool any = false;
    size_t decoded = 0;
    for (QByteArray block = ReadBlock(in, ZSTD_DStreamInSize()); !block.isEmpty();
         block = ReadBlock(in, ZSTD_DStreamInSize())) {
        any = true;
        ZSTD_inBuffer input{block.constData(), size_t(block.size()), 0};
        // Each call consumes some input and fills at most one output buffer, so this repeats until
        // the block is used up, passing each piece on as it comes.
        while (input.pos < input.size) {
            ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
            pending = ZSTD_decompressStream(context.get(), &output, &input);
            if (ZSTD_isError(pending))
                throw DbError(DamagedText(path, QString::fromUtf8(ZSTD_getErrorName(pending))));
            decoded += output.pos;
            out(buffer.data(), output.pos);
        }
    }
    // With an empty file the decoder was never called, so it could not have reported anything
    // itself.
    if (!any)
        throw DbError(DamagedText(path, QStringLiteral("the file is empty")));
    // The last piece may still sit in the decoder.
    while (pending != 0) {
        ZSTD_inBuffer input{nullptr, 0, 0};
        ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
        pending = ZSTD_decompressStream(context.get(), &output, &input);
        if (ZSTD_isError(pending))
            throw DbError(DamagedText(path, QString::fromUtf8(ZSTD_getErrorName(pending))));
        if (output.pos == 0 && pending != 0)
            throw DbError(DamagedText(path, QStringLiteral("the file is cut short")));
        decoded += output.pos;
        out(buffer.data(), output.pos);
    }
    // A record alone, its data cut off.
    if (decoded == 0)
        throw DbError(DamagedText(path, QStringLiteral("the file holds no data")));
}

} // namespace

// Returns false instead of throwing when the file cannot be opened or holds fewer than four bytes.
// Only the first word is checked, so a damaged body behind a valid header still counts.
bool IsCompressed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return false;
    const quint32 magic = LittleEndian(head.constData());
    return magic == ZSTD_MAGICNUMBER || magic == kRecordMagic;
}

// The stop flag is checked once before each block, so a stop takes effect within one block and
// leaves target partly written.
void CompressFile(const QString& source, const QString& target, const std::atomic<bool>* stop,
                  const QByteArray& record)
{
    QFile in(source);
    OpenFile(in, QIODevice::ReadOnly);
    QFile out(target);
    OpenFile(out, QIODevice::WriteOnly | QIODevice::Truncate);
    if (!record.isEmpty()) {
        // Example: a 10-byte record makes an 18-byte frame: the magic, then 0A 00 00 00, then the
        // record.
        const QByteArray frame = LittleEndianBytes(kRecordMagic) + LittleEndianBytes(quint32(record.size())) + record;
        WriteAll(out, frame.constData(), size_t(frame.size()));
    }
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kLevel);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    // The size in the frame's header lets a reader see a frame cut short.
    ZSTD_CCtx_setPledgedSrcSize(context.get(), quint64(in.size()));
    std::vector<char> buffer(ZSTD_CStreamOutSize());
    bool last = false;
    while (!last) {
        if (stop && *stop)
            throw DbError(QStringLiteral("The copy was stopped."));
        const QByteArray block = ReadBlock(in, ZSTD_CStreamInSize());
        // An empty read marks the end of input; that same pass then runs ZSTD_e_end with empty
        // input, which closes the frame and writes its checksum.
        last = block.isEmpty();
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{block.constData(), size_t(block.size()), 0};
        size_t remaining = 0;
        // With ZSTD_e_continue this ends once the block is consumed. With ZSTD_e_end it repeats
        // until the encoder has nothing left to flush, because one output buffer may not hold the
        // frame's tail.
        do {
            ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
            remaining = ZSTD_compressStream2(context.get(), &output, &input, mode);
            if (ZSTD_isError(remaining))
                throw DbError(QStringLiteral("Could not compress '%1': %2")
                                  .arg(source, QString::fromUtf8(ZSTD_getErrorName(remaining))));
            WriteAll(out, buffer.data(), output.pos);
        } while (last ? remaining != 0 : input.pos < input.size);
    }
    if (!out.flush())
        throw DbError(QStringLiteral("Could not write '%1'.").arg(target));
}

// Unlike IsCompressed, this throws when the file cannot be opened. A length over 1 MiB, or more
// than the file holds after the header, is reported as damage rather than read.
QByteArray RecordOf(const QString& path)
{
    QFile file(path);
    OpenFile(file, QIODevice::ReadOnly);
    const QByteArray header = file.read(kFrameHeaderSize);
    if (header.size() < kFrameHeaderSize || LittleEndian(header.constData()) != kRecordMagic)
        return QByteArray();
    const quint32 size = LittleEndian(header.constData() + 4);
    if (size > kLongestRecord || qint64(size) > file.size() - kFrameHeaderSize)
        throw DbError(DamagedText(path, QStringLiteral("the record in front of the data is cut or too long")));
    return file.read(qint64(size));
}

void DecompressFile(const QString& source, const QString& target)
{
    QFile out(target);
    OpenFile(out, QIODevice::WriteOnly | QIODevice::Truncate);
    // Each decoded piece is written as it arrives; on a throw, target keeps what was already
    // written.
    Decode(source, [&out](const char* data, size_t size) { WriteAll(out, data, size); });
    if (!out.flush())
        throw DbError(QStringLiteral("Could not write '%1'.").arg(target));
}

void VerifyCompressed(const QString& path)
{
    // A sink that discards everything, while the decoder still checks every frame against its
    // checksum.
    Decode(path, [](const char*, size_t) {});
}

} // namespace platform::db
