#pragma once

#include <functional>

class QAbstractItemModel;

namespace platform::db {

// A table handed over a piece at a time, so that a large result is written
// out without being held whole: the function calls `take` with each piece in
// order, a model of the table's columns holding its next rows.
using PieceTaker = std::function<void(const QAbstractItemModel& piece)>;
using TablePieces = std::function<void(const PieceTaker& take)>;

// A model that is already whole, as its one piece.
inline TablePieces WholeModel(const QAbstractItemModel& model)
{
    return [&model](const PieceTaker& take) { take(model); };
}

} // namespace platform::db
