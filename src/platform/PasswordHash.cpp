/*
 * Hashes and checks passwords with libsodium's Argon2id text form, initialising the library once
 * before first use; the cost of new hashes sits in one shared setting that tests can lower.
 */
#include "platform/PasswordHash.h"

#include "platform/Errors.h"

#include <sodium.h>

namespace platform {

namespace {

struct Cost {
    unsigned long long operations;
    size_t memory;
};

Cost& CurrentCost()
{
    // Shared by every later hash; lowering it leaves existing hashes verifiable, since each text
    // records its own cost.
    static Cost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    return cost;
}

void EnsureSodium()
{
    // sodium_init runs once; a failure is remembered, and every later call then throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("The password library could not be initialised."));
}

} // namespace

QString HashPassword(const QString& password)
{
    EnsureSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), size_t(bytes.size()), CurrentCost().operations,
                          CurrentCost().memory)
        != 0)
        throw Error(QStringLiteral("Not enough memory to hash the password."));
    return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    // Checked before initialising, so a text that is no hash returns false without touching the
    // library.
    if (!IsPasswordHash(hash))
        return false;
    EnsureSodium();
    const QByteArray text = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(text.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

void UseMinimumHashCostForTests()
{
    CurrentCost() = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

} // namespace platform
