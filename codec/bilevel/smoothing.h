// The pixel rules of the lossy modes: cleaning a row, leaving one out, and rebuilding it.

#pragma once

#include "codec/bilevel/row.h"

namespace truv::bilevel {

// Evens out the current row's ragged edges, going by the rows above and below.
void CleanRow(const RowWindow& rows);

// Whether the current row holds no thin line of 0-bits, which rebuilding would lose.
bool CanRebuildRow(const RowWindow& rows);

// Makes the current row from the rows above and below.
void RebuildRow(const RowWindow& rows);

}  // namespace truv::bilevel
