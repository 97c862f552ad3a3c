#pragma once

#include <vector>

class CLumoraMC;

using Channels = std::vector<std::vector<float>>;

// Streams planar signals through a stretcher the way the orchestrator does:
// each call carries the input frames the stretcher asks for, and each
// successful call hands out one block.
class MCStreamRunner
{
public:
    // The whole output of `input`, blocks of `block` frames; with flushTail
    // the tail after the end of the input follows.
    static Channels run(CLumoraMC& mc, const Channels& input, int block, bool flushTail);
};
