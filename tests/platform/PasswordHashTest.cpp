/*
 * Each HashPassword call draws a new salt, so the same password gives different texts and both of
 * them verify. The text is marked with the $argon2id$ prefix and does not contain the password.
 * VerifyPassword refuses near misses and any stored text that is not a whole hash.
 */
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, IsSaltedMarkedAndVerifiesOnlyItsOwnPassword)
{
    const QString first = platform::HashPassword(QStringLiteral("社团 it's"));
    const QString second = platform::HashPassword(QStringLiteral("社团 it's"));
    EXPECT_NE(first, second);  // a new salt each time
    EXPECT_TRUE(first.startsWith(QLatin1String("$argon2id$")));
    EXPECT_FALSE(first.contains(QLatin1String("it's")));
    EXPECT_TRUE(platform::IsPasswordHash(first));
    EXPECT_TRUE(platform::VerifyPassword(first, QStringLiteral("社团 it's")));
    EXPECT_TRUE(platform::VerifyPassword(second, QStringLiteral("社团 it's")));
    // The near misses differ by one lost character, by case, by being empty, or by a trailing
    // space.
    for (const char* other : {"社团 it'", "社团 IT'S", "", "社团 it's "})
        EXPECT_FALSE(platform::VerifyPassword(first, QString::fromUtf8(other))) << other;
}

TEST(PasswordHash, TextsThatAreNoHashNeverVerify)
{
    // Each stored text is also tried as its own password, so a password stored as plain text, such
    // as admin, never verifies.
    for (const char* stored : {"admin", "", "$argon2i", "$argon2id$v=19$broken"}) {
        EXPECT_FALSE(platform::VerifyPassword(QString::fromUtf8(stored), QString::fromUtf8(stored))) << stored;
    }
    EXPECT_FALSE(platform::IsPasswordHash(QStringLiteral("admin")));
}
