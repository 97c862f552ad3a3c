/*
 * Installs the cap, records whether exactly that level took effect, and restores the best level on
 * exit.
 */
#include "bench/LevelCap.h"

#include "foundation/VnlfFunctionTable.h"

#include <string>

LevelCap::LevelCap(benchmark::State& state, int cap)
{
    vnlfInit(cap);
    m_reached = vnlfGetLevel() == cap;
    state.SetLabel("level " + std::to_string(vnlfGetLevel()));
}

LevelCap::~LevelCap()
{
    vnlfInit(-1);
}
