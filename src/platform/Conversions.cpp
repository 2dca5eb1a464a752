#include "platform/Conversions.h"

#include "platform/Errors.h"

#include <QRegularExpression>

#include <cmath>

namespace platform {

QString DateToStr(const QDate& date) { return date.toString(QLatin1String(kShortDateFormat)); }

QDate StrToDate(const QString& text)
{
    const QDate date = QDate::fromString(Trim(text), QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

QString DateToIso(const QDate& date) { return date.toString(Qt::ISODate); }

QDateTime DateTimeZero() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString FloatToStr(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // %g switches to an exponent below 1E-4; the general format keeps the plain
    // form down to 1E-5 and above that uses it only beyond 15 digits.
    QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    int exponent = text.mid(e + 1).toInt();
    return mantissa + QLatin1Char('E') + QString::number(exponent);
}

QString MoneyToStr(double value)
{
    // Rounded as the 15-digit text shows it, so 2.675 (stored as 2.67499...)
    // gives 2.68, half away from zero, like the figure the user reads elsewhere.
    const double cents = std::round(QString::number(value * 100.0, 'g', 15).toDouble());
    return QString::number(cents == 0.0 ? 0.0 : cents / 100.0, 'f', 2);
}

namespace {
// The digits of the mantissa without the zeros in front and behind: 0.0120 and
// 12000 have two.
qsizetype SignificantDigits(const QString& mantissa)
{
    static const QRegularExpression notADigit(QStringLiteral("[^0-9]"));
    QString digits = mantissa;
    digits.remove(notADigit);
    qsizetype first = 0;
    qsizetype end = digits.size();
    while (first < end && digits.at(first) == QLatin1Char('0'))
        ++first;
    while (end > first && digits.at(end - 1) == QLatin1Char('0'))
        --end;
    return end - first;
}

// The engine keeps a number in 15 significant digits and rounds anything
// longer without a word.
const qsizetype kMostSignificantDigits = 15;
} // namespace

bool TryStrToFloat(const QString& text, double& value)
{
    static const QRegularExpression number(
        QStringLiteral("^[ ]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?[ ]*$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch() || SignificantDigits(match.captured(1)) > kMostSignificantDigits)
        return false;
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

bool IsNumber(const QString& text)
{
    double ignored = 0;
    return TryStrToFloat(text, ignored);
}

QString Trim(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace platform
