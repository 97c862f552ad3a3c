#pragma once

struct VnlfFunctionTable;

// The generic set, into all 36 slots.
void vnlfWriteGenericSet(VnlfFunctionTable& table);

// The set of a level above 0 (3 to 6 in the 64-bit build, 1 to 4 in the 32-bit
// one), over slots 0 to 33 of a table that holds the generic set; other levels
// leave the table as it is.
void vnlfWriteLevelSet(VnlfFunctionTable& table, int level);
