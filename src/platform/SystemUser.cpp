/*
 * Looks up the effective user's account name, falling back to the USER environment variable.
 */
#include "platform/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString SystemUserName()
{
    if (const passwd* account = getpwuid(geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace platform
