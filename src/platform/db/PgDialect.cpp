/*
 * Rewrites the program's statements for a PostgreSQL server, starting from the output of
 * SqlDialect::ToEngine. ToServer scans left to right one token at a time. QuoteEnd, NumberEnd and
 * the word tests give the end of the current token, so each token is copied or rewritten whole.
 * Quoted texts and numbers pass as they are, and each ? becomes $n. A word that IsSqlWord does not
 * know becomes an upper-case quoted name. Because tokens are skipped whole, a ? or a name inside
 * quotes and the E of 1E-3 are never touched.
 */
#include "platform/db/PgDialect.h"

#include "platform/db/SqlDialect.h"

#include <QSet>

namespace platform::db {

namespace {

// The SQL words and functions the program's statements use; any other word is
// the name of a table, column or alias.
bool IsSqlWord(const QString& word)
{
    // Built once on first use; lookups use the upper case, so "sum", "Sum" and "SUM" all stay as
    // written, while "amount" becomes "AMOUNT" in quotes.
    static const QSet<QString> words = {
        QStringLiteral("ALL"),    QStringLiteral("AND"),      QStringLiteral("AS"),
        QStringLiteral("BEGIN"),  QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"),
        QStringLiteral("ASC"),    QStringLiteral("AVG"),      QStringLiteral("BETWEEN"),
        QStringLiteral("BY"),     QStringLiteral("CASE"),     QStringLiteral("CAST"),
        QStringLiteral("COALESCE"), QStringLiteral("COUNT"),  QStringLiteral("CREATE"),
        QStringLiteral("DELETE"), QStringLiteral("INDEX"),
        QStringLiteral("DESC"),   QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),
        QStringLiteral("END"),    QStringLiteral("ESCAPE"),   QStringLiteral("EXISTS"),
        QStringLiteral("FROM"),   QStringLiteral("GROUP"),    QStringLiteral("HAVING"),
        QStringLiteral("IN"),     QStringLiteral("INNER"),    QStringLiteral("INSERT"),
        QStringLiteral("LASTVAL"), QStringLiteral("LENGTH"), QStringLiteral("UNIQUE"),
        QStringLiteral("INTO"),   QStringLiteral("IS"),       QStringLiteral("JOIN"),
        QStringLiteral("LEFT"),   QStringLiteral("LIKE"),     QStringLiteral("LIMIT"),
        QStringLiteral("MAX"),    QStringLiteral("MIN"),      QStringLiteral("NOT"),
        QStringLiteral("NULL"),   QStringLiteral("OFFSET"),   QStringLiteral("ON"),
        QStringLiteral("OR"),     QStringLiteral("ORDER"),    QStringLiteral("RETURNING"),
        QStringLiteral("SELECT"), QStringLiteral("SET"),      QStringLiteral("SUBSTR"),
        QStringLiteral("SUM"),    QStringLiteral("THEN"),     QStringLiteral("IF"),
        QStringLiteral("UPPER"),  QStringLiteral("LOWER"),     QStringLiteral("UNION"),
        QStringLiteral("UPDATE"), QStringLiteral("VALUES"),   QStringLiteral("WHEN"),
        QStringLiteral("WHERE"),  QStringLiteral("WITH"),     QStringLiteral("RECURSIVE"),
    };
    return words.contains(word.toUpper());
}

// A digit cannot start a word, so 12 goes to the number branch; digits inside a word, as in T_1,
// stay part of it.
bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The end of the quoted text or identifier opened at `open` (a doubled quote
// stands for itself); the engine form has no unclosed quotes.
qsizetype QuoteEnd(const QString& s, qsizetype open)
{
    const QChar quote = s.at(open);
    qsizetype i = open + 1;
    while (i < s.size()) {
        // A quote ends the token only when another quote does not follow it. For 'it''s' (7
        // characters), the pair at 3 and 4 is skipped and the quote at 6 returns 7.
        if (s.at(i) == quote && (i + 1 >= s.size() || s.at(i + 1) != quote))
            return i + 1;
        i += s.at(i) == quote ? 2 : 1;
    }
    // An unclosed quote takes in the rest of the statement.
    return s.size();
}

// The end of a number such as 12.50 or 1E-3 starting at `start`.
qsizetype NumberEnd(const QString& s, qsizetype start)
{
    qsizetype i = start;
    // Digits and dots form one run, so 12.50 is one token.
    while (i < s.size() && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
        ++i;
    if (i < s.size() && (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e'))) {
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            ++j;
        // The exponent counts only when a digit follows E or its sign: 1E-3 ends after the 3, but
        // in 2Ex the number ends after the 2 and Ex becomes a word.
        if (j < s.size() && s.at(j).isDigit()) {
            i = j;
            while (i < s.size() && s.at(i).isDigit())
                ++i;
        }
    }
    return i;
}

} // namespace

QString PgDialect::ToServer(const QString& statement)
{
    const QString s = SqlDialect::ToEngine(statement);
    QString out;
    // About a quarter extra for the added quotes and $n numbers.
    out.reserve(s.size() + s.size() / 4);
    qsizetype i = 0;
    int placeholders = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = QuoteEnd(s, i);
            out += QStringView(s).mid(i, end - i);
        } else if (c.isDigit()) {
            end = NumberEnd(s, i);
            out += QStringView(s).mid(i, end - i);
        } else if (IsWordStart(c)) {
            while (end < s.size() && IsWordPart(s.at(end)))
                ++end;
            const QString word = s.mid(i, end - i);
            // T_user becomes "T_USER"; SELECT stays SELECT.
            out += IsSqlWord(word) ? word : QLatin1Char('"') + word.toUpper() + QLatin1Char('"');
        } else if (c == QLatin1Char('?')) {
            // Numbered across the whole statement: the third ? becomes $3.
            out += QLatin1Char('$') + QString::number(++placeholders);
        } else {
            // Spaces, operators and punctuation are copied one character at a time.
            out += c;
        }
        i = end;
    }
    return out;
}

} // namespace platform::db
