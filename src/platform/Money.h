#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// An amount of money, held exactly as a decimal: whole units of its smallest
// decimal place. A typed amount keeps the digits it was typed with, and a
// stored binary amount is taken at its decimal form of up to 15 significant
// digits, the form the program shows (0.1 read from the file is one tenth, not
// the binary number nearest to it). Sums and differences are exact: 0.1 + 0.2 is
// 0.3, and a million cent amounts add up to the cent.
//
// Amounts that have no such form (infinities, values beyond the range of the
// exact units, which no typed amount of the books reaches) turn a value into
// a compensated binary sum, the closest a binary sum can come.
class Money {
public:
    Money() = default;

    static Money FromInteger(qint64 value);
    // A binary amount as the engine stores it.
    static Money FromDouble(double value);
    // A typed amount, read by the number check of typed numbers (blanks around,
    // an optional sign, digits with at most one decimal point, an optional
    // exponent, at most 15 significant digits); nothing for any other text.
    static std::optional<Money> FromText(const QString& text);
    // A value of a result row: a number, a decimal's text (a server's amounts),
    // or NULL, which is no money.
    static Money FromValue(const QVariant& value);

    Money operator+(const Money& other) const;
    Money operator-(const Money& other) const;
    Money operator-() const;
    Money& operator+=(const Money& other);
    Money& operator-=(const Money& other);
    bool operator==(const Money& other) const;
    bool operator!=(const Money& other) const { return !(*this == other); }
    bool operator<(const Money& other) const;
    bool operator>(const Money& other) const { return other < *this; }
    bool operator<=(const Money& other) const { return !(other < *this); }
    bool operator>=(const Money& other) const { return !(*this < other); }

    bool IsZero() const { return *this == Money(); }
    // The binary number nearest to the amount: shown with 15 significant digits
    // it reads as the exact decimal. For the engine's REAL columns and charts.
    double ToDouble() const;
    // The amount when it is a whole number that fits.
    std::optional<qint64> IntegerValue() const;
    // The amount as every figure of the program shows it: up to 15 significant
    // digits, no trailing zeros ("1234.5", "0", "1E20").
    QString ToText() const;
    // The amount in reports: rounded to cents, half away from zero, always two
    // decimals ("1234.50", "-0.30", "0.00").
    QString ToReportText() const;

private:
    __extension__ typedef __int128 Units;

    // Adds units * 10^-places to the exact value; false when it would overflow.
    bool AddUnits(Units units, int places);
    void AddCompensated(double value);
    void Normalize();

    Units m_units = 0;
    int m_places = 0;
    bool m_exact = true;
    // The compensated (Neumaier) binary value, kept alongside for the amounts
    // that leave the exact units.
    double m_sum = 0;
    double m_compensation = 0;
};

} // namespace platform
