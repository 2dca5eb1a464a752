#pragma once

#include <QString>

namespace platform {

// The login name of the operating-system account the program runs under.
QString SystemUserName();

} // namespace platform
