/*
 * Finds the server URI in the command line or the environment, and insists that it is a PostgreSQL
 * URI with no password. An empty result means the file.
 */
#include "data/DatabaseChoice.h"

#include "platform/Errors.h"

#include <QUrl>
#include <QUrlQuery>

namespace DatabaseChoice {

namespace {

QString OptionValue(const QStringList& arguments)
{
    const QString plain = QStringLiteral("--") + kOption;
    // Index 0 is the program's name and is skipped. The first match wins, whichever of the two
    // forms it takes.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == plain)
            return arguments.value(i + 1);
        if (arguments.at(i).startsWith(plain + QLatin1Char('=')))
            return arguments.at(i).mid(plain.size() + 1);
    }
    return QString();
}

} // namespace

QString Server(const QString& optionValue)
{
    // A value from the command line takes precedence over the environment variable.
    const QString uri = optionValue.isEmpty() ? qEnvironmentVariable(kVariable) : optionValue;
    if (uri.isEmpty())
        return QString();
    const QUrl url(uri);
    if (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))
        throw platform::Error(QStringLiteral("The database must be a PostgreSQL URI such as "
                                             "postgresql://user@host:5432/books, not '%1'.").arg(uri));
    // A password in either the user-info part or a "password" query item is refused.
    if (!url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        throw platform::Error(QStringLiteral("The database URI must not carry a password; "
                                             "put it in ~/.pgpass or PGPASSWORD."));
    return uri;
}

QString Server(const QStringList& arguments) { return Server(OptionValue(arguments)); }

} // namespace DatabaseChoice
