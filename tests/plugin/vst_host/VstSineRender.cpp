// Runs the host test's sine through the VST 2.4 library as a host does
// (Pitch 0.75, 44.1 kHz, stereo blocks of 512) and writes the first output
// channel to standard output as raw floats, so that the 32-bit and the 64-bit
// library can be compared although no process can load both.
#include "pluginterfaces/vst2.x/aeffectx.h"
#include "tests/support/SineFit.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kSampleRate = 44100;
constexpr int kBlockSize = 512;
constexpr int kChannels = 2;
// The library declares 8 inputs and 8 outputs; the host hands it that many.
constexpr int kPorts = 8;

t_fstPtrInt hostCallback(AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::vector<float> render(AEffect& e, const std::vector<float>& input)
{
    e.dispatcher(&e, effOpen, 0, 0, nullptr, 0.0f);
    e.setParameter(&e, 0, 0.75f);
    e.dispatcher(&e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    e.dispatcher(&e, effSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
    e.dispatcher(&e, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::vector<float> in[kPorts];
    std::vector<float> out[kPorts];
    float* inPointers[kPorts];
    float* outPointers[kPorts];
    for (int c = 0; c < kPorts; ++c)
    {
        in[c].resize(kBlockSize);
        out[c].resize(kBlockSize);
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
    }
    std::vector<float> result;
    for (std::size_t start = 0; start + kBlockSize <= input.size(); start += kBlockSize)
    {
        for (int c = 0; c < kChannels; ++c)
            std::copy_n(input.begin() + static_cast<long>(start), kBlockSize, in[c].begin());
        e.processReplacing(&e, inPointers, outPointers, kBlockSize);
        result.insert(result.end(), out[0].begin(), out[0].end());
    }

    e.dispatcher(&e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e.dispatcher(&e, effClose, 0, 0, nullptr, 0.0f);
    return result;
}
} // namespace

int main()
{
    void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using EntryPoint = AEffect* (*)(audioMasterCallback);
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    AEffect* const effect = entry != nullptr ? entry(hostCallback) : nullptr;
    if (effect == nullptr)
    {
        std::fprintf(stderr, "no effect from VSTPluginMain\n");
        return 1;
    }
    const std::vector<float> output = render(*effect, SineFit::tone(kSampleRate, 440.0 / kSampleRate, 0.5));
    dlclose(library);
    return std::fwrite(output.data(), sizeof(float), output.size(), stdout) == output.size() ? 0 : 1;
}
