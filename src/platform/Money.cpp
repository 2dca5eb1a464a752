#include "platform/Money.h"

#include "platform/Conversions.h"
#include "platform/Errors.h"

#include <QByteArray>

#include <cmath>
#include <iterator>
#include <limits>

namespace platform {

namespace {

__extension__ typedef __int128 Units;

// The powers of ten that a double holds exactly.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kMaxDigits = 1e15;  // 15 significant digits
constexpr double kTwoTo53 = 9007199254740992.0;  // integers up to here are exact doubles
constexpr int kMaxPlaces = 36;

// value * 10^n, or false when that overflows.
bool Scaled(Units value, int n, Units& result)
{
    result = value;
    for (int i = 0; i < n; ++i) {
        if (__builtin_mul_overflow(result, 10, &result))
            return false;
    }
    return true;
}

// Brings a decimal with negative places (a typed "1.5E3") to whole units.
bool WithPlacesAtLeastZero(Units& units, int& places)
{
    if (places >= 0)
        return places <= kMaxPlaces;
    const bool fits = Scaled(units, -places, units);
    places = 0;
    return fits;
}

// The decimal form of up to 15 significant digits of a finite number:
// units * 10^-places, places >= 0. Most amounts take the first way: the fewest
// places p whose rounded value * 10^p, divided back, gives the number again.
// Two decimals of 15 digits never share a binary number, so the one found is
// the one the number was typed as. Others are read from their digits.
bool DecimalOf(double value, Units& units, int& places)
{
    for (int p = 0; p <= 15; ++p) {
        const double scaled = value * kPowers[p];
        if (!(std::fabs(scaled) < kMaxDigits))
            break;
        const double whole = std::nearbyint(scaled);
        if (whole / kPowers[p] == value) {
            units = qint64(whole);
            places = p;
            return true;
        }
    }
    if (!std::isfinite(value))
        return false;
    // "-d.dddddddddddddde+x": 15 digits and the exponent.
    const QByteArray text = QByteArray::number(value, 'e', 14);
    const qsizetype e = text.indexOf('e');
    qint64 digits = QByteArray(text.left(e)).remove(text.indexOf('.'), 1).toLongLong();
    places = 14 - text.mid(e + 1).toInt();
    while (places > 0 && digits % 10 == 0) {
        digits /= 10;
        --places;
    }
    units = digits;
    return WithPlacesAtLeastZero(units, places);
}

// The decimal of a text that passed the number check, read from its digits.
bool DecimalOf(const QString& text, Units& units, int& places)
{
    const QString number = text.trimmed();
    const qsizetype e = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? number : number.left(e);
    bool exponentRead = true;
    const int exponent = e < 0 ? 0 : number.mid(e + 1).toInt(&exponentRead);
    if (!exponentRead || std::abs(exponent) > 4 * kMaxPlaces)
        return false;
    units = 0;
    places = 0;
    bool afterPoint = false;
    for (const QChar c : mantissa) {
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c.isDigit()) {
            if (__builtin_mul_overflow(units, 10, &units) || __builtin_add_overflow(units, c.digitValue(), &units))
                return false;
            places += afterPoint ? 1 : 0;
        }
    }
    if (mantissa.startsWith(QLatin1Char('-')))
        units = -units;
    places -= exponent;
    while (places > 0 && units % 10 == 0) {
        units /= 10;
        --places;
    }
    return WithPlacesAtLeastZero(units, places);
}

// The decimal units * 10^-places written out, for Qt's correctly rounding
// conversion to the nearest double.
QByteArray DecimalText(Units units, int places)
{
    const bool negative = units < 0;
    QByteArray digits;
    do {
        const int digit = int(units % 10);
        digits.prepend(char('0' + (negative ? -digit : digit)));
        units /= 10;
    } while (units != 0);
    if (digits.size() <= places)
        digits.prepend(QByteArray(places - digits.size() + 1, '0'));
    digits.insert(digits.size() - places, '.');
    return negative ? '-' + digits : digits;
}

} // namespace

Money Money::FromInteger(qint64 value)
{
    Money money;
    money.m_units = value;
    money.m_sum = double(value);
    return money;
}

Money Money::FromDouble(double value)
{
    Money money;
    money.m_sum = value;
    money.m_exact = DecimalOf(value, money.m_units, money.m_places);
    return money;
}

std::optional<Money> Money::FromText(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        return std::nullopt;
    Money money;
    money.m_sum = value;
    money.m_exact = DecimalOf(text, money.m_units, money.m_places);
    return money;
}

Money Money::FromValue(const QVariant& value)
{
    if (value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return FromInteger(value.toLongLong());
    case QMetaType::Double:
        return FromDouble(value.toDouble());
    default:
        break;
    }
    if (const std::optional<Money> money = FromText(value.toString()))
        return *money;
    throw ConvertError(QStringLiteral("'%1' is not a valid amount").arg(value.toString()));
}

bool Money::AddUnits(Units units, int places)
{
    if (places > m_places) {
        if (!Scaled(m_units, places - m_places, m_units))
            return false;
        m_places = places;
    } else if (places < m_places && !Scaled(units, m_places - places, units)) {
        return false;
    }
    return !__builtin_add_overflow(m_units, units, &m_units);
}

void Money::AddCompensated(double value)
{
    const double sum = m_sum + value;
    if (std::fabs(m_sum) >= std::fabs(value))
        m_compensation += (m_sum - sum) + value;
    else
        m_compensation += (value - sum) + m_sum;
    m_sum = sum;
}

Money& Money::operator+=(const Money& other)
{
    AddCompensated(other.m_sum);
    m_compensation += other.m_compensation;
    m_exact = m_exact && other.m_exact && AddUnits(other.m_units, other.m_places);
    return *this;
}

Money& Money::operator-=(const Money& other) { return *this += -other; }

Money Money::operator+(const Money& other) const
{
    Money sum = *this;
    sum += other;
    return sum;
}

Money Money::operator-(const Money& other) const { return *this + -other; }

Money Money::operator-() const
{
    Money negated = *this;
    negated.m_units = -m_units;
    negated.m_sum = -m_sum;
    negated.m_compensation = -m_compensation;
    return negated;
}

bool Money::operator==(const Money& other) const
{
    if (!m_exact || !other.m_exact)
        return ToDouble() == other.ToDouble();
    Money difference = *this;
    return difference.AddUnits(-other.m_units, other.m_places) ? difference.m_units == 0
                                                                : ToDouble() == other.ToDouble();
}

bool Money::operator<(const Money& other) const
{
    if (!m_exact || !other.m_exact)
        return ToDouble() < other.ToDouble();
    Money difference = *this;
    return difference.AddUnits(-other.m_units, other.m_places) ? difference.m_units < 0
                                                                : ToDouble() < other.ToDouble();
}

double Money::ToDouble() const
{
    if (!m_exact)
        return std::isfinite(m_sum) ? m_sum + m_compensation : m_sum;
    // Below 2^53 both the units and the power of ten are exact doubles, and the
    // division rounds once, to the nearest.
    if (m_units > -Units(kTwoTo53) && m_units < Units(kTwoTo53) && m_places < int(std::size(kPowers)))
        return double(qint64(m_units)) / kPowers[m_places];
    return DecimalText(m_units, m_places).toDouble();
}

std::optional<qint64> Money::IntegerValue() const
{
    Units units = m_units;
    for (int places = m_places; places > 0; --places) {
        if (units % 10 != 0)
            return std::nullopt;
        units /= 10;
    }
    if (!m_exact || units < std::numeric_limits<qint64>::min() || units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(units);
}

QString Money::ToText() const { return FloatToStr(ToDouble()); }

QString Money::ToReportText() const { return MoneyToStr(ToDouble()); }

} // namespace platform
