#pragma once

#include "platform/Money.h"

#include <QtGlobal>

#include <optional>

namespace platform {

// Adds binary numbers as they were typed (Money): each is taken at its decimal
// form of up to 15 significant digits, the form the program shows, and the
// decimals add exactly. It makes SUM on the file's connection exact.
class ExactSum {
public:
    void Add(double value) { m_total += Money::FromDouble(value); }
    void AddInteger(qint64 value) { m_total += Money::FromInteger(value); }

    // The sum as the binary number nearest to it: shown with 15 significant
    // digits it reads as the exact decimal sum. An empty sum is 0.
    double Value() const { return m_total.ToDouble(); }
    // The sum as an integer, when it is one exactly and fits.
    std::optional<qint64> IntegerValue() const { return m_total.IntegerValue(); }

private:
    Money m_total;
};

} // namespace platform
