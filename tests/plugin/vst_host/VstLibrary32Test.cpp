// What the 32-bit library adds to the host test: the entry point's second
// name, and its output for the host test's sine beside the 64-bit library's,
// each rendered by its own build's host program.
#include "plugin/LumoraIdentity.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kLatency = 11264;

t_fstPtrInt hostCallback(AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::vector<float> renderedBy(const std::string& program)
{
    std::vector<float> samples;
    FILE* const pipe = popen(("'" + program + "'").c_str(), "r");
    if (pipe == nullptr)
        return samples;
    float block[4096];
    for (std::size_t n; (n = std::fread(block, sizeof(float), std::size(block), pipe)) > 0;)
        samples.insert(samples.end(), block, block + n);
    EXPECT_EQ(pclose(pipe), 0) << program;
    return samples;
}

TEST(VstLibrary32, MainIsTheSameEntryPoint)
{
    void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using EntryPoint = AEffect* (*)(audioMasterCallback);
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "main"));
    ASSERT_NE(entry, nullptr);
    AEffect* const effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->uniqueID, static_cast<t_fstInt32>(LumoraIdentity::kPluginCode));
    EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), LumoraIdentity::kVstVendorVersion);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(library);
}

// Sample for sample within -80 dB of the tone's peak: far above the few float
// roundings by which the processor levels' kernels may differ, far below any
// change of the shifted tone that a listener or a measurement could tell.
TEST(VstLibrary32, ShiftsTheSineAsThe64BitLibraryDoes)
{
    const std::vector<float> wide = renderedBy(LUMORA_VST_RENDER_64);
    const std::vector<float> narrow = renderedBy(LUMORA_VST_RENDER);
    ASSERT_GT(wide.size(), static_cast<std::size_t>(kLatency)) << "no output from " << LUMORA_VST_RENDER_64;
    ASSERT_EQ(narrow.size(), wide.size());

    double peak = 0.0;
    double worst = 0.0;
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(wide[i])));
        worst = std::max(worst, std::fabs(static_cast<double>(narrow[i]) - wide[i]));
    }
    EXPECT_GT(peak, 0.4);
    EXPECT_LE(worst, 1e-4 * peak);
}
} // namespace
