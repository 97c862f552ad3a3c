// The library's VST 2.4 entry point: JUCE's own entry, with the vendor-version
// request answered as the plug-in's version number, the host's bypass
// request passed on under the number JUCE knows it by, and the channel counts
// announced as the layout processed.
#include "plugin/LumoraIdentity.h"
#include "plugin/VstVendorRequests.h"
#include "plugin/vst/VstInstanceRegistry.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

extern "C" AEffect* juceVSTPluginMain(audioMasterCallback host);

namespace
{
constexpr int kMaxChannels = 8;

// The headers leave the bypass request unnamed and give it a placeholder
// number, which JUCE's dispatcher was built with; hosts send 44.
constexpr int kHostBypassRequest = 44;

// JUCE's entry, its first-use set-up of the message thread and the closing of
// an instance are not safe on several threads at once, whatever the host does.
std::mutex entryLock;

// The same two functions for every instance; stored again by each entry.
std::atomic<AEffectDispatcherProc> juceDispatcher{nullptr};
std::atomic<AEffectProcessProc> juceProcessReplacing{nullptr};
std::atomic<AEffectSetParameterProc> juceSetParameter{nullptr};

t_fstPtrInt openOrClose(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* const ptr, float opt)
{
    const std::lock_guard<std::mutex> lock(entryLock);
    const t_fstPtrInt result = juceDispatcher.load()(effect, opcode, index, value, ptr, opt);
    if (opcode == effClose)
        VstInstanceRegistry::release(effect);
    return result;
}

// A size that is not a block is not passed on: JUCE would size buffers by it.
bool takeBlockSize(const AEffect* effect, t_fstPtrInt frames)
{
    if (frames < 1 || frames > INT_MAX)
        return false;
    if (VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect))
        VstInstanceRegistry::announceBlockSize(*record, static_cast<int>(frames));
    return true;
}

// The counts announced are the channels processed: a host that does not
// negotiate takes them as the plug-in's own, so they start at stereo and
// follow every layout accepted. While running, JUCE's per-call arrays hold
// only the channels announced when it resumed, so no layout beyond them is taken.
t_fstPtrInt arrangeChannels(AEffect* effect, t_fstPtrInt value, void* const ptr)
{
    const auto* in = reinterpret_cast<const t_fstSpeakerArrangement*>(value);
    const auto* out = static_cast<const t_fstSpeakerArrangement*>(ptr);
    const int inputs = in != nullptr ? in->numChannels : effect->numInputs;
    const int outputs = out != nullptr ? out->numChannels : effect->numOutputs;
    if (const VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect))
    {
        const int roomIn = record->resumedInputs.load(std::memory_order_relaxed);
        const int roomOut = record->resumedOutputs.load(std::memory_order_relaxed);
        if (roomIn > 0 && (inputs > roomIn || outputs > roomOut))
            return 0;
    }
    if (juceDispatcher.load()(effect, effSetSpeakerArrangement, 0, value, ptr, 0.0f) == 0)
        return 0;
    effect->numInputs = inputs;
    effect->numOutputs = outputs;
    return 1;
}

void startInStereo(AEffect* effect)
{
    t_fstSpeakerArrangement stereo{};
    stereo.type = kSpeakerArrStereo;
    stereo.numChannels = 2;
    arrangeChannels(effect, reinterpret_cast<t_fstPtrInt>(&stereo), &stereo);
}

t_fstPtrInt dispatch(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* const ptr, float opt)
{
    if (opcode == effSetSpeakerArrangement)
        return arrangeChannels(effect, value, ptr);
    if (opcode == effGetVendorVersion)
        return LumoraIdentity::kVstVendorVersion;
    if (opcode == effOpen || opcode == effClose)
        return openOrClose(effect, opcode, index, value, ptr, opt);
    if (opcode == effSetBlockSize && !takeBlockSize(effect, value))
        return 0;
    if (opcode == kHostBypassRequest)
        return juceDispatcher.load()(effect, effSetBypass, index, value, ptr, opt);
    const t_fstPtrInt result = juceDispatcher.load()(effect, opcode, index, value, ptr, opt);
    if (opcode == effMainsChanged)
        if (VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect))
        {
            if (value != 0)
                VstInstanceRegistry::resume(*record, effect->numInputs, effect->numOutputs);
            else
                VstInstanceRegistry::suspend(*record);
        }
    return result;
}

// JUCE copies a call into buffers of twice the announced block size when the
// host gives it aliased or null outputs, so a longer call runs as several of
// at most the announced size. A negative count does nothing.
void processReplacing(AEffect* effect, float** inputs, float** outputs, int frames)
{
    const AEffectProcessProc process = juceProcessReplacing.load();
    const VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect);
    const int limit = record != nullptr ? record->blockLimit.load(std::memory_order_relaxed) : VstInstanceRegistry::kDefaultBlockSize;
    if (frames <= limit || effect->numInputs > kMaxChannels || effect->numOutputs > kMaxChannels)
    {
        if (frames >= 0)
            process(effect, inputs, outputs, frames);
        return;
    }
    float* in[kMaxChannels];
    float* out[kMaxChannels];
    for (int done = 0; done < frames;)
    {
        const int n = std::min(limit, frames - done);
        for (int c = 0; c < effect->numInputs; ++c)
            in[c] = inputs[c] != nullptr ? inputs[c] + done : nullptr;
        for (int c = 0; c < effect->numOutputs; ++c)
            out[c] = outputs[c] != nullptr ? outputs[c] + done : nullptr;
        process(effect, in, out, n);
        done += n;
    }
}
// JUCE drops a host's value that equals the current one before the processor
// sees it; the processor still learns that the host holds it.
void setParameter(AEffect* effect, int index, float value)
{
    juceDispatcher.load()(effect, effVendorSpecific, kVendorRequestHostSetsParameter, index, nullptr, value);
    juceSetParameter.load()(effect, index, value);
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    const std::lock_guard<std::mutex> lock(entryLock);
    AEffect* const effect = juceVSTPluginMain(host);
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        juceProcessReplacing = effect->processReplacing;
        juceSetParameter = effect->setParameter;
        effect->dispatcher = dispatch;
        effect->processReplacing = processReplacing;
        effect->setParameter = setParameter;
        if (VstInstanceRegistry::add(effect) == nullptr)
        {
            juceDispatcher.load()(effect, effClose, 0, 0, nullptr, 0.0f);
            return nullptr;
        }
        startInStereo(effect);
    }
    return effect;
}
