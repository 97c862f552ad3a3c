#include "plugin/CHostValueSync.h"

#include "plugin/CLumoraPlugin.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

CHostValueSync::CHostValueSync(CLumoraPlugin& owner) : processor(owner)
{
    for (int i = 0; i < kNumParameters; ++i)
        hostValues[i].store(kParameterDefaults[i], std::memory_order_relaxed);
    processor.addListener(this);
}

CHostValueSync::~CHostValueSync()
{
    processor.removeListener(this);
}

// Telling the host comes back here with the value told, which then matches:
// each parameter is told at most once per change.
void CHostValueSync::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
        return;
    hostValues[index].store(value, std::memory_order_relaxed);
    for (int i = 0; i < kNumParameters; ++i)
    {
        const float current = processor.getParameter(i);
        if (current != hostValues[i].load(std::memory_order_relaxed))
            processor.sendParamChangeMessageToListeners(i, current);
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
