#pragma once

#include "data/Users.h"

#include <QString>

#include <vector>

// Names typed for a new user of a database whose only user is ADMIN, in the
// order they are tried, and what becomes of each: its refusal, or the name as
// kept. The data layer, the user dictionary and the command-line tool are each
// held to this one table.
struct UserNameCase {
    QString typed;
    Users::Refusal refusal;
    QString kept;  // the name stored, when it is accepted
};

inline std::vector<UserNameCase> UserNameCases()
{
    using Users::Refusal;
    return {
        {QStringLiteral(u"AD\u200BMIN"), Refusal::BadName, {}},              // zero-width space
        {QStringLiteral(u"ＡＤＭＩＮ"), Refusal::DuplicateName, {}},          // full-width letters
        {QStringLiteral(u"ｇｕｅｓｔ"), Refusal::None, QStringLiteral("GUEST")},
        {QStringLiteral(u"\u0410DMIN"), Refusal::DuplicateName, {}},         // Cyrillic А
        {QStringLiteral(u"\u0430dmin"), Refusal::DuplicateName, {}},         // Cyrillic а
        {QStringLiteral(u"\u0391DMIN"), Refusal::DuplicateName, {}},         // Greek Α
        {QStringLiteral(u"GU\u0415\u0405T"), Refusal::DuplicateName, {}},    // Cyrillic Е and Ѕ
        {QStringLiteral("NEW\nLINE"), Refusal::BadName, {}},
        {QStringLiteral("TAB\tBED"), Refusal::BadName, {}},
        {QStringLiteral(u"LINE\u2028BREAK"), Refusal::BadName, {}},          // line separator
        {QString(33, QLatin1Char('L')), Refusal::LongName, {}},
        {QString(100000, QLatin1Char('L')), Refusal::LongName, {}},
        {QString(32, QLatin1Char('L')), Refusal::None, QString(32, QLatin1Char('L'))},
        {QStringLiteral("  li ming  "), Refusal::None, QStringLiteral("LI MING")},
        {QStringLiteral(u"LI\u00A0MING"), Refusal::DuplicateName, {}},      // a no-break space is a space
        {QStringLiteral(u"\u3000张 三\u3000"), Refusal::None, QStringLiteral(u"张 三")},  // ideographic spaces
    };
}
