#include "foundation/VnlfFunctionTable.h"

#include "foundation/VnlfCpuProbe.h"
#include "foundation/VnlfLevelSets.h"

#include <atomic>
#include <mutex>

VnlfFunctionTable vnlfFunctionTable = {};

namespace
{
std::mutex initMutex;
std::atomic<int> vnlfTableFilled{0};
std::atomic<int> vnlfCurrentLevel{-1};

bool isInstalled(int level)
{
    return vnlfTableFilled.load(std::memory_order_acquire) == 1 &&
           vnlfCurrentLevel.load(std::memory_order_acquire) == level;
}
} // namespace

// The complete table is built aside and published, with the level and the
// filled flag, only after every slot is written: a second instance starting on
// another thread never calls through an empty or half-written table.
void vnlfInit(int maxLevel)
{
    VnlfFunctionTable table = {};
    vnlfWriteGenericSet(table);
    const int level = vnlfSelectLevel(vnlfGetCpuFlags(), maxLevel);
    vnlfWriteLevelSet(table, level);
    if (isInstalled(level))
        return;
    const std::lock_guard<std::mutex> lock(initMutex);
    if (isInstalled(level))
        return;
    vnlfFunctionTable = table;
    vnlfCurrentLevel.store(level, std::memory_order_release);
    vnlfTableFilled.store(1, std::memory_order_release);
}

int vnlfGetLevel()
{
    return vnlfCurrentLevel.load(std::memory_order_acquire);
}
