/*
 * Converts between per-channel arrays and one frame-major array, optionally adding a second set of
 * channel arrays on the way in. Stereo has its own path, which interleaves two four-frame channel
 * loads with shuffles. Other channel counts go through four-by-four blocks, loaded per channel,
 * transposed and stored per frame. Whatever those paths leave, meaning frames past the last
 * multiple of four or channels past the last group of four, is copied one sample at a time.
 */
#include "engine/orchestrator/ChannelInterleave.h"

#include <cstddef>

namespace
{
typedef float Quad __attribute__((vector_size(4 * sizeof(float))));
typedef int QuadIndex __attribute__((vector_size(4 * sizeof(int))));

Quad load(const float* p)
{
    Quad v;
    // Copying through memcpy reads four floats from any address, so the channel pointers need no
    // vector alignment.
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Quad v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

std::size_t at(int frame, int channels, int channel)
{
    // Computed in size_t so that frame × channels does not overflow int on large buffers.
    return static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
}

float sampleOf(const float* const* first, const float* const* second, int channel, int frame)
{
    return second != nullptr ? first[channel][frame] + second[channel][frame] : first[channel][frame];
}

Quad quadOf(const float* const* first, const float* const* second, int channel, int frame)
{
    return second != nullptr ? load(first[channel] + frame) + load(second[channel] + frame) : load(first[channel] + frame);
}

// Rows become columns.
void transpose(Quad* rows)
{
    // Indices 0–3 pick from the first operand and 4–7 from the second, so t0 = {a0,b0,a1,b1} and
    // t2 = {c0,d0,c1,d1}, and the second stage gives rows[0] = {a0,b0,c0,d0}.
    const Quad t0 = __builtin_shuffle(rows[0], rows[1], QuadIndex{0, 4, 1, 5});
    const Quad t1 = __builtin_shuffle(rows[0], rows[1], QuadIndex{2, 6, 3, 7});
    const Quad t2 = __builtin_shuffle(rows[2], rows[3], QuadIndex{0, 4, 1, 5});
    const Quad t3 = __builtin_shuffle(rows[2], rows[3], QuadIndex{2, 6, 3, 7});
    rows[0] = __builtin_shuffle(t0, t2, QuadIndex{0, 1, 4, 5});
    rows[1] = __builtin_shuffle(t0, t2, QuadIndex{2, 3, 6, 7});
    rows[2] = __builtin_shuffle(t1, t3, QuadIndex{0, 1, 4, 5});
    rows[3] = __builtin_shuffle(t1, t3, QuadIndex{2, 3, 6, 7});
}

// Whole groups of four channels over the frames up to a multiple of four;
// returns the first channel left to the caller.
int interleaveGroups(const float* const* first, const float* const* second, int channels, int frames,
                     float* interleaved)
{
    int c = 0;
    for (; c + 4 <= channels; c += 4)
        for (int i = 0; i + 4 <= frames; i += 4)
        {
            Quad rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = quadOf(first, second, c + k, i);
            // Before the transpose rows[k] holds channel c+k over frames i..i+3; after it, frame
            // i+k over channels c..c+3, four adjacent floats in the output.
            transpose(rows);
            for (int k = 0; k < 4; ++k)
                store(interleaved + at(i + k, channels, c), rows[k]);
        }
    return c;
}

int deinterleaveGroups(const float* interleaved, int channels, int frames, float* const* out)
{
    int c = 0;
    for (; c + 4 <= channels; c += 4)
        for (int i = 0; i + 4 <= frames; i += 4)
        {
            Quad rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = load(interleaved + at(i + k, channels, c));
            transpose(rows);
            for (int k = 0; k < 4; ++k)
                store(out[c + k] + i, rows[k]);
        }
    return c;
}
} // namespace

void interleaveChannels(const float* const* first, const float* const* second, int channels, int frames,
                        float* interleaved)
{
    const int whole = frames / 4 * 4;
    int grouped = 0;
    if (channels == 2)
    {
        for (int i = 0; i < whole; i += 4)
        {
            const Quad left = quadOf(first, second, 0, i);
            const Quad right = quadOf(first, second, 1, i);
            // {L0,R0,L1,R1} and then {L2,R2,L3,R3}, so eight floats cover frames i..i+3.
            store(interleaved + 2 * i, __builtin_shuffle(left, right, QuadIndex{0, 4, 1, 5}));
            store(interleaved + 2 * i + 4, __builtin_shuffle(left, right, QuadIndex{2, 6, 3, 7}));
        }
        grouped = 2;
    }
    else
        grouped = interleaveGroups(first, second, channels, frames, interleaved);
    // Channels a vector path covered need only frames from whole on, and the others start at 0;
    // with 6 channels and 10 frames, channels 0–3 copy frames 8–9 here and channels 4–5 copy all
    // ten.
    for (int c = 0; c < channels; ++c)
        for (int i = c < grouped ? whole : 0; i < frames; ++i)
            interleaved[at(i, channels, c)] = sampleOf(first, second, c, i);
}

void deinterleaveChannels(const float* interleaved, int channels, int frames, float* const* out)
{
    const int whole = frames / 4 * 4;
    int grouped = 0;
    if (channels == 2)
    {
        for (int i = 0; i < whole; i += 4)
        {
            const Quad low = load(interleaved + 2 * i);
            const Quad high = load(interleaved + 2 * i + 4);
            // With low = {L0,R0,L1,R1} and high = {L2,R2,L3,R3}, the even indices gather the left
            // channel and the odd ones the right.
            store(out[0] + i, __builtin_shuffle(low, high, QuadIndex{0, 2, 4, 6}));
            store(out[1] + i, __builtin_shuffle(low, high, QuadIndex{1, 3, 5, 7}));
        }
        grouped = 2;
    }
    else
        grouped = deinterleaveGroups(interleaved, channels, frames, out);
    for (int c = 0; c < channels; ++c)
        for (int i = c < grouped ? whole : 0; i < frames; ++i)
            out[c][i] = interleaved[at(i, channels, c)];
}
