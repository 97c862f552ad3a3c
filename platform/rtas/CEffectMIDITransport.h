#pragma once

// The library's handle on the host's transport, which an effect with MIDI
// input creates beside its MIDI node. This layer reports no transport state.
class CEffectMIDITransport
{
};
