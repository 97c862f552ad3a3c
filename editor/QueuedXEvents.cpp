// JUCE's X11 window system (display, lock and calls) is declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

void readQueuedXEvents(juce::ComponentPeer& peer)
{
    auto* const windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* const display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* const x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x->xEventsQueued(display, QueuedAlready) == 0)
        return;
    // A client message of a type JUCE does not know, which it drops.
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
    wake.xclient.message_type = x->xInternAtom(display, "LUMORA_WAKE", False);
    wake.xclient.format = 32;
    x->xSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush(display);
}
