#include "platform/ExactSum.h"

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
    if (places > kMaxPlaces)
        return false;
    if (places >= 0) {
        units = digits;
        return true;
    }
    const bool fits = Scaled(digits, -places, units);
    places = 0;
    return fits;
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

void ExactSum::Add(double value)
{
    AddCompensated(value);
    Units units = 0;
    int places = 0;
    m_exact = m_exact && DecimalOf(value, units, places) && AddUnits(units, places);
}

void ExactSum::AddInteger(qint64 value)
{
    AddCompensated(double(value));
    m_exact = m_exact && AddUnits(value, 0);
}

bool ExactSum::AddUnits(Units units, int places)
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

void ExactSum::AddCompensated(double value)
{
    const double sum = m_sum + value;
    if (std::fabs(m_sum) >= std::fabs(value))
        m_compensation += (m_sum - sum) + value;
    else
        m_compensation += (value - sum) + m_sum;
    m_sum = sum;
}

double ExactSum::Value() const
{
    if (!m_exact)
        return std::isfinite(m_sum) ? m_sum + m_compensation : m_sum;
    // Below 2^53 both the units and the power of ten are exact doubles, and the
    // division rounds once, to the nearest.
    if (m_units > -Units(kTwoTo53) && m_units < Units(kTwoTo53) && m_places < int(std::size(kPowers)))
        return double(qint64(m_units)) / kPowers[m_places];
    return DecimalText(m_units, m_places).toDouble();
}

std::optional<qint64> ExactSum::IntegerValue() const
{
    if (!m_exact || m_places != 0 || m_units < std::numeric_limits<qint64>::min()
        || m_units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(m_units);
}

double ExactTotal(std::initializer_list<double> values)
{
    ExactSum sum;
    for (const double value : values)
        sum.Add(value);
    return sum.Value();
}

} // namespace platform
