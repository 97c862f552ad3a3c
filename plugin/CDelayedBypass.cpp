/*
 * Keeps each block's input in a ring of delayFrames + maxFrames frames per channel. While
 * bypassed, it crossfades the engine's output towards ring frames written earlier. prepare sizes
 * the ring and the fade step, and keepInput must run before mixOutput for each block.
 */
#include "plugin/CDelayedBypass.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kCrossfadeSeconds = 0.01;

float stepTowards(float gain, float target, float step)
{
    return target > gain ? std::min(gain + step, target) : std::max(gain - step, target);
}
} // namespace

bool CDelayedBypass::prepare(int channels, int delayFrames, int maxFrames, double sampleRate)
{
    release();
    if (channels < 1 || delayFrames < 0 || maxFrames < 1 || !history.allocate(channels, delayFrames + maxFrames))
        return false;
    maxBlock = maxFrames;
    // The fade lasts 10 ms rounded to whole frames, at least one: at 48000 Hz that is 480 frames,
    // a step of 1/480.
    gainStep = 1.0f / static_cast<float>(std::max(1.0, std::round(sampleRate * kCrossfadeSeconds)));
    return true;
}

void CDelayedBypass::release()
{
    history.release();
    maxBlock = 0;
    writePosition = 0;
    blockStart = 0;
}

void CDelayedBypass::keepInput(const float* const* channels, int numChannels, int frames)
{
    const int length = history.numFrames();
    const int count = std::min(numChannels, history.numChannels());
    for (int c = 0; c < count; ++c)
    {
        const int first = std::min(frames, length - writePosition);
        std::copy_n(channels[c], first, history.channel(c) + writePosition);
        std::copy_n(channels[c] + first, frames - first, history.channel(c));
    }
    blockStart = writePosition;
    writePosition = (writePosition + frames) % length;
}

// The ring holds the delay and one block: the input due now starts one block
// after the block just kept.
void CDelayedBypass::mixOutput(float* const* channels, int numChannels, int frames, bool bypassed)
{
    const float target = bypassed ? 1.0f : 0.0f;
    // With the engine's output fully in and no bypass asked for, the block stays untouched.
    if (dryGain == 0.0f && target == 0.0f)
        return;
    const int length = history.numFrames();
    const int count = std::min(numChannels, history.numChannels());
    // With length = delay + maxBlock, this equals blockStart - delay modulo length: delay 100,
    // maxBlock 8192, blockStart 0 reads from 8192, which holds the input from 100 frames earlier.
    int read = (blockStart + maxBlock) % length;
    for (int i = 0; i < frames; ++i)
    {
        // The gain steps once per frame, so a fade can span several blocks.
        dryGain = stepTowards(dryGain, target, gainStep);
        for (int c = 0; c < count; ++c)
            channels[c][i] = channels[c][i] * (1.0f - dryGain) + history.channel(c)[read] * dryGain;
        read = read + 1 == length ? 0 : read + 1;
    }
}
