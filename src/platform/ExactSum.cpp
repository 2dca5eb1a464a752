/*
 * Totals doubles exactly, each at its shown decimal; empty gives 0.
 */
#include "platform/ExactSum.h"

namespace platform {

double ExactTotal(std::initializer_list<double> values)
{
    ExactSum sum;
    for (const double value : values)
        sum.Add(value);
    return sum.Value();
}

} // namespace platform
