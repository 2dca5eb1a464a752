#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <optional>

namespace platform {

// Adds numbers as they were typed. A typed amount such as 0.1 is stored as the
// binary number nearest to it, and adding those binary numbers leaves residue
// ("5398702.33999999" for cent amounts); this sum takes each number at its
// decimal form of up to 15 significant digits, the form the program shows, and
// adds the decimals exactly, in whole units of the smallest decimal place met.
// 0.1 + 0.2 is 0.3, and a million cent amounts add up to the cent.
//
// Numbers that have no such form (infinities, values beyond the range of the
// exact units) turn the sum into a compensated binary sum of all the numbers,
// the closest a binary sum can come.
class ExactSum {
public:
    void Add(double value);
    void AddInteger(qint64 value);

    // The sum as the binary number nearest to it: shown with 15 significant
    // digits it reads as the exact decimal sum. An empty sum is 0.
    double Value() const;
    // The sum as an integer, when it is one exactly and fits.
    std::optional<qint64> IntegerValue() const;

private:
    __extension__ typedef __int128 Units;

    // Adds units * 10^-places; false when the exact sum would overflow.
    bool AddUnits(Units units, int places);
    void AddCompensated(double value);

    Units m_units = 0;
    int m_places = 0;
    bool m_exact = true;
    // The compensated (Neumaier) binary sum, kept alongside for the numbers
    // that leave the exact units.
    double m_sum = 0;
    double m_compensation = 0;
};

// The exact sum of a few numbers, as ExactSum adds them: a balance of income
// and expense is ExactTotal({income, -expense}).
double ExactTotal(std::initializer_list<double> values);

} // namespace platform
