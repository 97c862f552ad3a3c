/*
 * Picks the 64-bit build's level, trying AVX, SSE4, SSE3 and SSE2 in that order under the cap,
 * else the generic level; a negative maxLevel means no cap.
 */
#include "foundation/VnlfFunctionTable.h"

#include "foundation/VnlfCpuProbe.h"

int vnlfSelectLevel(int cpuFlags, int maxLevel)
{
    const int cap = maxLevel < 0 ? kLevelAVX : maxLevel;
    if ((cpuFlags & kCpuFlagAVX) && cap >= kLevelAVX)
        return kLevelAVX;
    if ((cpuFlags & kCpuFlagSSE42) && cap >= kLevelSSE4)
        return kLevelSSE4;
    if ((cpuFlags & kCpuFlagSSE3) && cap >= kLevelSSE3)
        return kLevelSSE3;
    if ((cpuFlags & kCpuFlagSSE2) && cap >= kLevelSSE2)
        return kLevelSSE2;
    return kLevelGen;
}
