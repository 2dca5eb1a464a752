/*
 * Wraps text in single quotes, doubling each inner quote: it's becomes 'it''s'.
 */
#include "data/SqlText.h"

QString QuotedStr(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}
