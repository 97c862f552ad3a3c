/*
 * Loads the built library with dlopen the way a host does, opens one effect instance and drives it
 * through its dispatcher and processReplacing. Every host callback from the library goes through
 * hostCallback into HostCalls, a process-wide opcode log guarded by one mutex and shared by all
 * instances and threads. A LoadedPlugin opens the effect on construction, and start sets the rate
 * and block size, resumes and idles. run then feeds audio, and destruction suspends, closes and
 * unloads in that order.
 */
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using EntryPoint = AEffect* (*)(audioMasterCallback);

// Every opcode the library has called its host with, from any instance and thread.
class HostCalls
{
public:
    // Locking is needed because the library may call back from any thread, including one other
    // than the test's.
    static void record(int opcode)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        log().push_back(opcode);
    }
    // Counts matching entries in the shared log, so a count covers every instance since the last
    // clear.
    static long count(int opcode)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        return std::count(log().begin(), log().end(), opcode);
    }
    static void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        log().clear();
    }

private:
    // Function-local statics give one mutex and one log for the whole process, created on first
    // use.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<int>& log()
    {
        static std::vector<int> calls;
        return calls;
    }
};

// Logs the opcode, then answers version requests with 2400 and every other request with 0.
inline t_fstPtrInt hostCallback(AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    HostCalls::record(opcode);
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance of the library, opened and closed as a host does.
class LoadedPlugin
{
public:
    LoadedPlugin()
    {
        // RTLD_NOW resolves all symbols at load, so a broken library fails here. RTLD_LOCAL keeps
        // its symbols out of the global namespace. On failure effect stays null, and tests check
        // that before any call.
        library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
        effect = entry != nullptr ? entry(hostCallback) : nullptr;
        if (effect != nullptr)
            dispatch(effOpen);
    }
    // Suspends and closes before dlclose, because the effect's code lives in the library and would
    // be gone after unloading.
    ~LoadedPlugin()
    {
        if (effect != nullptr)
        {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (library != nullptr)
            dlclose(library);
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // Requires a non-null effect; the default arguments cover the common case of a bare opcode.
    t_fstPtrInt dispatch(int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // The zeroed buffer means an opcode that writes nothing yields an empty string.
    std::string text(int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    // Rate and block size are set before resuming with effMainsChanged 1, and idle then runs the
    // messages that resuming queued.
    void start(float sampleRate, int blockSize)
    {
        dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effSetBlockSize, 0, blockSize);
        dispatch(effMainsChanged, 0, 1);
        idle();
    }

    // The host's idle calls, which deliver the library's pending messages.
    void idle()
    {
        for (int i = 0; i < 5; ++i)
            dispatch(effEditIdle);
    }

    // Runs mono input (copied to every used channel) through processReplacing in blocks.
    std::vector<float> run(const std::vector<float>& input, int channels, int blockSize)
    {
        // Eight zeroed input and output channels; channels at or past the channels argument stay
        // silent.
        std::vector<std::vector<float>> in(8, std::vector<float>(static_cast<std::size_t>(blockSize)));
        std::vector<std::vector<float>> out = in;
        float* inPointers[8];
        float* outPointers[8];
        for (int c = 0; c < 8; ++c)
        {
            inPointers[c] = in[static_cast<std::size_t>(c)].data();
            outPointers[c] = out[static_cast<std::size_t>(c)].data();
        }
        std::vector<float> result;
        // Only whole blocks run. With 1100 samples and blocks of 512, two blocks run and the last
        // 76 samples are dropped.
        for (std::size_t start = 0; start + static_cast<std::size_t>(blockSize) <= input.size(); start += static_cast<std::size_t>(blockSize))
        {
            for (int c = 0; c < channels; ++c)
                std::copy_n(input.begin() + static_cast<long>(start), blockSize, in[static_cast<std::size_t>(c)].begin());
            effect->processReplacing(effect, inPointers, outPointers, blockSize);
            // Only output channel 0 is collected, so the result has one sample per processed input
            // sample.
            result.insert(result.end(), out[0].begin(), out[0].end());
        }
        return result;
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
};
