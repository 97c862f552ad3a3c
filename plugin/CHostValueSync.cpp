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
    hostSets(index, value);
}

void CHostValueSync::hostSets(int index, float value)
{
    if (!juce::isPositiveAndBelow(index, kNumParameters))
        return;
    hostValues[index].store(value, std::memory_order_relaxed);
    noteDifferences();
}

void CHostValueSync::hostHoldsCurrentValues()
{
    for (int i = 0; i < kNumParameters; ++i)
        hostValues[i].store(processor.getParameter(i), std::memory_order_relaxed);
}

// A difference already waiting keeps its age, so that a host setting values
// at every block still hears of them.
void CHostValueSync::noteDifferences()
{
    int expected = kNothingWaiting;
    if (hostDiffers())
        waiting.compare_exchange_strong(expected, kWaitingForBlock);
}

bool CHostValueSync::hostDiffers() const
{
    for (int i = 0; i < kNumParameters; ++i)
        if (processor.getParameter(i) != hostValues[i].load(std::memory_order_relaxed))
            return true;
    return false;
}

void CHostValueSync::tellHostAfterBlock()
{
    int expected = kWaitingForBlock;
    if (waiting.compare_exchange_strong(expected, kWaitingOneBlock))
        return;
    if (expected == kWaitingOneBlock)
        tellHost();
}

void CHostValueSync::tellHost()
{
    const juce::SpinLock::ScopedTryLockType telling(tellingLock);
    if (!telling.isLocked())
        return;
    waiting.store(kNothingWaiting);
    for (int i = 0; i < kNumParameters; ++i)
    {
        const float current = processor.getParameter(i);
        if (current != hostValues[i].load(std::memory_order_relaxed))
            processor.sendParamChangeMessageToListeners(i, current);
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
