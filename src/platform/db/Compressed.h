#pragma once

#include <QString>

#include <atomic>

namespace platform::db {

// Files compressed with zstd, block by block (never the whole file in memory),
// with the format's checksum of the content, so that a damaged or cut file is
// found when it is read back.

// Whether the file begins as a zstd frame (or the format's skippable frame
// that carries a record); false for a database file, which begins with the
// engine's own header.
bool IsCompressed(const QString& path);

// Compresses `source` into the existing empty file `target`. A non-empty
// `record` goes in front of the data, in a skippable frame of the format:
// decoders pass over it, RecordOf reads it back. A stop requested through
// `stop` ends it. Fails with a DbError.
void CompressFile(const QString& source, const QString& target, const std::atomic<bool>* stop = nullptr,
                  const QByteArray& record = QByteArray());

// The record in front of the compressed data (see CompressFile), empty when
// there is none. A frame that claims more than the file holds fails with a
// DbError that says the file is damaged.
QByteArray RecordOf(const QString& path);

// Decompresses `source` into the existing empty file `target`. A file that is
// damaged, cut short or not compressed fails with a DbError that says so.
void DecompressFile(const QString& source, const QString& target);

// Reads the compressed file through and checks its content against its
// checksum, writing nothing; fails as DecompressFile does.
void VerifyCompressed(const QString& path);

} // namespace platform::db
