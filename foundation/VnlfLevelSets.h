#pragma once

struct VnlfFunctionTable;

// The generic set, into all 36 slots.
void vnlfWriteGenericSet(VnlfFunctionTable& table);

// The set of a level above 0, over slots 0 to 33 of a table that holds the
// generic set; false when this build carries no such level.
bool vnlfWriteLevelSet(VnlfFunctionTable& table, int level);
