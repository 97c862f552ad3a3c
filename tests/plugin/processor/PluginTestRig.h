#pragma once

#include "plugin/CLumoraPlugin.h"

#include <juce_events/juce_events.h>

#include <vector>

// A processor with the message manager its change messages need, a listener
// that records what the host would be told, and a counter of change messages.
struct PluginTestRig : juce::AudioProcessorListener, juce::ChangeListener
{
    PluginTestRig()
    {
        plugin.addListener(this);
        plugin.addChangeListener(this);
    }
    ~PluginTestRig() override
    {
        plugin.removeChangeListener(this);
        plugin.removeListener(this);
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override { hostChanges.push_back({index, value}); }
    // The VST binding asks its host to read the plug-in again for either flag.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateUpdates += details.programChanged || details.parameterInfoChanged ? 1 : 0;
    }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changeMessages; }

    // Delivers the change messages sent so far and returns how many arrived.
    int deliverChangeMessages()
    {
        changeMessages = 0;
        plugin.dispatchPendingMessages();
        return changeMessages;
    }

    float value(int index) { return plugin.getParameter(index); }

    juce::ScopedJuceInitialiser_GUI juce;
    CLumoraPlugin plugin;
    std::vector<std::pair<int, float>> hostChanges;
    int changeMessages = 0;
    int stateUpdates = 0;
};
