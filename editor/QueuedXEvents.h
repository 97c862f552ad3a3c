#pragma once

namespace juce
{
class ComponentPeer;
}

// JUCE reads its X events when its connection has new data. While a paint of
// a window is under way, each vertical blank takes whatever the server sent
// meanwhile off the connection to find the paint's completion, and the rest
// (an exposure, a click, a key) waits in the queue until the next event comes
// in. When events wait there, this sends the window an event of no meaning,
// whose arrival has JUCE handle them.
void readQueuedXEvents(juce::ComponentPeer& peer);
