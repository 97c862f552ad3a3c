// The library's VST 2.4 entry point: JUCE's own entry, with the vendor-version
// request answered as the plug-in's version number and the host's bypass
// request passed on under the number JUCE knows it by.
#include "pluginterfaces/vst2.x/aeffectx.h"

extern "C" AEffect* juceVSTPluginMain(audioMasterCallback host);

namespace
{
constexpr t_fstPtrInt kVstVersionNumber = 134;

// The headers leave the bypass request unnamed and give it a placeholder
// number, which JUCE's dispatcher was built with; hosts send 44.
constexpr int kHostBypassRequest = 44;

AEffectDispatcherProc juceDispatcher = nullptr;

t_fstPtrInt dispatch(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* const ptr, float opt)
{
    if (opcode == effGetVendorVersion)
        return kVstVersionNumber;
    if (opcode == kHostBypassRequest)
        return juceDispatcher(effect, effSetBypass, index, value, ptr, opt);
    return juceDispatcher(effect, opcode, index, value, ptr, opt);
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    AEffect* const effect = juceVSTPluginMain(host);
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = dispatch;
    }
    return effect;
}
