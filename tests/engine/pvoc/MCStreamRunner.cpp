/*
 * Streams a planar signal through a CLumoraMC. Each pass feeds the frames getFramesNeeded asks
 * for, capped by what remains, and appends a whole block whenever process returns 0. Optionally it
 * then drains the tail with flush.
 */
#include "tests/engine/pvoc/MCStreamRunner.h"

#include "engine/pvoc/CLumoraMC.h"

#include <algorithm>

namespace
{
void append(Channels& output, const Channels& block, int frames)
{
    for (std::size_t c = 0; c < output.size(); ++c)
        output[c].insert(output[c].end(), block[c].begin(), block[c].begin() + frames);
}

std::vector<float*> pointers(Channels& channels, int offset)
{
    std::vector<float*> result;
    for (auto& channel : channels)
        result.push_back(channel.data() + offset);
    return result;
}
} // namespace

Channels MCStreamRunner::run(CLumoraMC& mc, const Channels& input, int block, bool flushTail)
{
    const int length = static_cast<int>(input[0].size());
    // A copy, because process takes non-const pointers.
    Channels source = input;
    Channels output(input.size());
    Channels buffer(input.size(), std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<float*> out = pointers(buffer, 0);
    mc.setOutputFrames(block);
    int position = 0;
    while (position < length)
    {
        const int frames = std::min(mc.getFramesNeeded(), length - position);
        std::vector<float*> in = pointers(source, position);
        const int result = mc.process(in.data(), frames, out.data());
        position += frames;
        if (result == 0)
            append(output, buffer, block);
        else if (frames == 0)
            break;
    }
    if (!flushTail)
        return output;
    // Each flush returns the frames it wrote, and only those are kept.
    for (int frames = mc.flush(out.data()); frames > 0; frames = mc.flush(out.data()))
        append(output, buffer, frames);
    return output;
}
