#include "foundation/VnlfFunctionTable.h"

#include "foundation/VnlfCpuProbe.h"

namespace
{
bool hasAll(int cpuFlags, int required)
{
    return (cpuFlags & required) == required;
}
} // namespace

// A level is granted only with every flag whose instructions its code uses: a
// processor that reports SSE3 without SSE2 must not run the SSE2 build.
int vnlfSelectLevel(int cpuFlags, int maxLevel)
{
    const int cap = maxLevel < 0 ? kLevelAVX : maxLevel;
    const int sse = kCpuFlagSSE;
    const int sse2 = sse | kCpuFlagSSE2;
    const int sse3 = sse2 | kCpuFlagSSE3;
    if (hasAll(cpuFlags, sse3) && cap >= kLevelSSE3)
        return kLevelSSE3;
    if (hasAll(cpuFlags, sse2) && cap >= kLevelSSE2)
        return kLevelSSE2;
    if (hasAll(cpuFlags, sse) && cap >= kLevelSSE)
        return kLevelSSE;
    if (hasAll(cpuFlags, sse) && cap >= kLevelIntel)
        return kLevelIntel;
    return kLevelGen;
}
