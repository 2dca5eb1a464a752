#pragma once

#include <QString>

// Salted, deliberately slow password hashes: Argon2id through libsodium's
// crypto_pwhash. A hash is kept as libsodium's self-describing text
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), whose prefix names the
// scheme, so a stored text tells by itself whether it is a hash.
namespace platform {

// Hashes the password's UTF-8 bytes with a new random salt, at the cost meant
// for an interactive login.
QString HashPassword(const QString& password);
// Whether a stored text is a hash of this scheme.
bool IsPasswordHash(const QString& stored);
// Whether the password is the one the hash was made of; false for a text that
// is no hash.
bool VerifyPassword(const QString& hash, const QString& password);

// For test programs only: new hashes get libsodium's minimum cost, so that a
// suite creating hundreds of databases stays fast. Such hashes verify like any
// other.
void UseMinimumHashCostForTests();

} // namespace platform
