/*
 * Helpers for a property test of SqlDialect::ToEngine. RandomStatement builds statements in the
 * program's dialect from plain text, single- and double-quoted texts, bracketed names and #date#
 * literals, and BrokenTranslationPromise checks how one of them is translated. It splits the
 * source by the dialect's rules and the output by the engine's, then pairs the tokens in order.
 * Quoted texts must come through unchanged, each dotted part of a bracketed name must become a
 * double-quoted identifier and each date a single-quoted text, and no token may become glued to an
 * identifier character it was not glued to. An empty result means the promise held or ToEngine
 * refused the statement.
 */
#include "DialectProperty.h"

#include "platform/Errors.h"
#include "platform/db/SqlDialect.h"

#include <QRandomGenerator>
#include <QStringList>

namespace {

enum class Kind { Quoted, Name, Date };

struct Token {
    Kind kind;
    QString text;
    bool afterIdentifierChar;  // glued to a letter, digit or "_" before it
};

bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The end of a token opened at `open`: the next `close` (a doubled one inside
// stands for itself when `doubled`), or -1.
qsizetype End(const QString& s, qsizetype open, QChar close, bool doubled)
{
    // The search starts after the opening mark. With doubled set, 'it''s' skips the pair at
    // indexes 3 and 4 and ends at index 6.
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s.at(i) != close)
            continue;
        if (doubled && i + 1 < s.size() && s.at(i + 1) == close) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// The tokens of the program's dialect; plain text between them is left out.
QList<Token> DialectTokens(const QString& s)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        Kind kind;
        QChar close = c;
        // A single or double quote closes on the same mark, [ closes on ], and # closes on the
        // next #; only quoted tokens allow doubling, so a ] inside a name ends it.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            kind = Kind::Quoted;
        else if (c == QLatin1Char('['))
            kind = Kind::Name, close = QLatin1Char(']');
        else if (c == QLatin1Char('#'))
            kind = Kind::Date;
        else {
            ++i;
            continue;
        }
        const qsizetype end = End(s, i, close, kind == Kind::Quoted);
        // An unclosed token ends the scan, and the tokens found so far are returned.
        if (end < 0)
            return tokens;
        tokens.append({kind, s.mid(i, end - i + 1), i > 0 && IsIdentifierChar(s.at(i - 1))});
        i = end + 1;
    }
    return tokens;
}

// The quoted tokens as the engine reads them: texts in single quotes and
// identifiers in double quotes, a doubled quote standing for itself.
QList<Token> EngineTokens(const QString& s)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        // The engine scan cares only about quotes; brackets and # are plain characters here.
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            ++i;
            continue;
        }
        const qsizetype end = End(s, i, c, true);
        // An unclosed quote is kept as a last token running to the end of the text, not dropped,
        // so the comparison below still sees it.
        if (end < 0)
            return tokens << Token{Kind::Quoted, s.mid(i), false};
        tokens.append({Kind::Quoted, s.mid(i, end - i + 1), i > 0 && IsIdentifierChar(s.at(i - 1))});
        i = end + 1;
    }
    return tokens;
}

} // namespace

// Returns an empty string when the promise holds, and otherwise a message naming the broken token,
// with the statement and its translation appended.
QString BrokenTranslationPromise(const QString& statement)
{
    QString translated;
    try {
        translated = platform::db::SqlDialect::ToEngine(statement);
    } catch (const platform::DbError&) {
        return QString();
    }
    const QList<Token> out = EngineTokens(translated);
    const QString where = QStringLiteral(" in «%1» → «%2»").arg(statement, translated);
    qsizetype next = 0;
    for (const Token& source : DialectTokens(statement)) {
        // [A.B] is one quoted identifier per part.
        const qsizetype parts = source.kind == Kind::Name ? source.text.count(QLatin1Char('.')) + 1 : 1;
        // [A.B] counts as two parts and must match two engine tokens in a row; if fewer remain,
        // the source token is reported missing.
        if (next + parts > out.size())
            return QStringLiteral("%1 is missing").arg(source.text) + where;
        const Token& engine = out[next];
        next += parts;
        if (source.kind == Kind::Quoted) {
            if (engine.text != source.text)
                return QStringLiteral("quoted text %1 became %2").arg(source.text, engine.text) + where;
            continue;
        }
        // A name part must be wrapped in double quotes and a date in single quotes; only the outer
        // marks are checked, not the text between them.
        const QChar quote = source.kind == Kind::Name ? QLatin1Char('"') : QLatin1Char('\'');
        for (qsizetype part = next - parts; part < next; ++part) {
            if (out[part].text.size() < 2 || out[part].text.front() != quote || out[part].text.back() != quote)
                return QStringLiteral("%1 became %2").arg(source.text, out[part].text) + where;
        }
        // Only the first engine token of the source token is checked for gluing, since it is the
        // one that follows what came before the source token.
        if (engine.afterIdentifierChar && !source.afterIdentifierChar)
            return QStringLiteral("%1 became glued to the text before it").arg(source.text) + where;
    }
    // Engine tokens left over with no source token to match, such as a stray quote, also break the
    // promise.
    if (next != out.size())
        return QStringLiteral("%1 quoted tokens where %2 were expected").arg(out.size()).arg(next) + where;
    return QString();
}

QString RandomStatement(QRandomGenerator& random)
{
    static const QStringList plain = {
        QStringLiteral("SELECT "), QStringLiteral(" "), QStringLiteral("="), QStringLiteral(","),
        QStringLiteral("("),       QStringLiteral(")"), QStringLiteral("A"), QStringLiteral("X"),
        QStringLiteral("N"),       QStringLiteral("1"), QStringLiteral("."), QStringLiteral("_"),
    };
    static const QStringList inText = {
        QStringLiteral("''"), QStringLiteral("\""), QStringLiteral("#"), QStringLiteral("["),
        QStringLiteral("]"),  QStringLiteral(" "),  QStringLiteral("a"), QStringLiteral("社"),
        QStringLiteral("2003-1-5"), QStringLiteral(","),
    };
    static const QStringList inName = {QStringLiteral("A"), QStringLiteral("."), QStringLiteral("x"),
                                       QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("#"),
                                       QStringLiteral(" "), QStringLiteral("名")};
    static const QStringList dates = {QStringLiteral("#2003-1-5#"), QStringLiteral("#1999-12-31#"),
                                      QStringLiteral("#2024/2/29 13:05:07#"), QStringLiteral("#2003-12-14 00:00#")};
    const auto pick = [&random](const QStringList& list) { return list.at(random.bounded(int(list.size()))); };
    // repeat appends between 0 and most picks, so a quoted text or a name can be empty, as in ''
    // or [].
    const auto repeat = [&](const QStringList& list, int most) {
        QString s;
        for (int n = random.bounded(most + 1); n > 0; --n)
            s += pick(list);
        return s;
    };

    QString statement;
    // bounded(1, 12) excludes 12, so a statement has 1 to 11 pieces.
    for (int pieces = random.bounded(1, 12); pieces > 0; --pieces) {
        switch (random.bounded(5)) {
        case 0: statement += repeat(plain, 3); break;
        case 1: statement += QLatin1Char('\'') + repeat(inText, 4) + QLatin1Char('\''); break;
        // Double quotes inside a double-quoted piece are doubled so that the piece stays one
        // token; in single-quoted pieces the '' entry already stands for a quote.
        case 2: statement += QLatin1Char('"') + repeat(inText, 4).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); break;
        // Names may hold quotes, # and blanks but never ], so a bracketed name always closes on
        // its own bracket.
        case 3: statement += QLatin1Char('[') + repeat(inName, 4) + QLatin1Char(']'); break;
        // This case adds a whole date literal with either separator, some with a time of day.
        default: statement += pick(dates); break;
        }
    }
    return statement;
}
