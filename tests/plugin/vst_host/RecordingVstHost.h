/*
 * Loads the built library as a VST host would and records, in a process-wide list, each automation
 * report the library sends through the host callback, with its index, value and thread. The report
 * list and the write-back switch are static, so the constructor resets both, and only the host
 * built last starts from a clean record. Tests build a host, optionally load state, call start,
 * set parameters and run blocks. After that they read reports(). When writesReportsBack is on, the
 * callback sets the reported value back from inside the report, as some hosts do.
 */
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <dlfcn.h>

#include <algorithm>
#include <thread>
#include <vector>

// The built library loaded as a VST 2.4 host loads it, with a host callback
// that records every automation report together with the thread it came on.
class RecordingVstHost
{
public:
    struct Report
    {
        int index;
        float value;
        // The thread the callback ran on, compared by tests against the processing thread.
        std::thread::id thread;
    };

    // Resetting the shared statics here keeps reports from an earlier host out of this one's
    // record.
    RecordingVstHost()
    {
        reports().clear();
        writesReportsBack() = false;
        library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        effect = entry != nullptr ? entry(callback) : nullptr;
        if (effect != nullptr)
            dispatch(effOpen);
    }
    ~RecordingVstHost()
    {
        if (effect != nullptr)
        {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (library != nullptr)
            dlclose(library);
    }
    RecordingVstHost(const RecordingVstHost&) = delete;
    RecordingVstHost& operator=(const RecordingVstHost&) = delete;

    // Shared by every instance; tests clear it between phases to look at one phase alone.
    static std::vector<Report>& reports()
    {
        static std::vector<Report> log;
        return log;
    }

    // Some hosts answer a report by setting the value reported.
    static bool& writesReportsBack()
    {
        static bool on = false;
        return on;
    }

    t_fstPtrInt dispatch(int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void setParameter(int index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(int index) { return effect->getParameter(effect, index); }

    void start(float sampleRate, int blockSize)
    {
        dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effSetBlockSize, 0, blockSize);
        dispatch(effMainsChanged, 0, 1);
    }

    // Runs input[first .. first + frames) in blocks through processReplacing
    // on the first of the eight channels (the others silent) and stores the
    // first output channel at the same place of output.
    void run(const std::vector<float>& input, std::vector<float>& output, std::size_t first, std::size_t frames, int blockSize)
    {
        // The last block may be short. For first 0, frames 1100 and block 512, the calls carry
        // 512, 512 and 76 frames.
        const auto size = static_cast<std::size_t>(blockSize);
        std::vector<std::vector<float>> in(8, std::vector<float>(size));
        std::vector<std::vector<float>> out = in;
        float* inPointers[8];
        float* outPointers[8];
        for (std::size_t c = 0; c < 8; ++c)
        {
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
        for (std::size_t start = first; start < first + frames; start += size)
        {
            const std::size_t count = std::min(size, first + frames - start);
            // output must hold at least first + frames samples; channels 1 to 7 stay zero because
            // only channel 0 is written.
            std::copy_n(input.begin() + static_cast<long>(start), count, in[0].begin());
            effect->processReplacing(effect, inPointers, outPointers, static_cast<int>(count));
            std::copy_n(out[0].begin(), count, output.begin() + static_cast<long>(start));
        }
    }

    void* library = nullptr;
    AEffect* effect = nullptr;

private:
    // Setting the parameter inside the report re-enters the library while it is still reporting.
    static t_fstPtrInt callback(AEffect* effect, int opcode, int index, t_fstPtrInt, void*, float opt)
    {
        if (opcode == audioMasterAutomate)
        {
            reports().push_back({index, opt, std::this_thread::get_id()});
            if (writesReportsBack())
                effect->setParameter(effect, index, opt);
        }
        return opcode == audioMasterVersion ? 2400 : 0;
    }
};
