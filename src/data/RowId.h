#pragma once

// The ID of a row of the catalogue or the books: the engine's integer key,
// carried as a number from the row that was read to the statement that is
// built. No row has the ID 0, which stands for none (no association chosen, no
// row added).
using RowId = int;
inline constexpr RowId kNoRow = 0;
