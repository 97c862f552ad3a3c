#pragma once

// Channel arrays to one frame-major array and back, four frames by four
// channels at a time through in-register transposes, since a copy with a stride
// of the channel count costs several instructions per sample.

// interleaved[i × channels + c] = first[c][i], plus second[c][i] unless second is null.
void interleaveChannels(const float* const* first, const float* const* second, int channels, int frames,
                        float* interleaved);

// out[c][i] = interleaved[i × channels + c].
void deinterleaveChannels(const float* interleaved, int channels, int frames, float* const* out);
