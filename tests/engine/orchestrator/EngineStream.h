#pragma once

#include <functional>
#include <vector>

class CLumoraProDirectIf;

// Drives an engine as its real-time caller does, one whole engine block at a
// time, and collects the output stream per channel.
class EngineStream
{
public:
    using Channels = std::vector<std::vector<float>>;
    // Called before every block after the first with the block's index.
    using BlockHook = std::function<void(int block)>;

    EngineStream(CLumoraProDirectIf* engine, int channels);

    // Feeds input until less than one block of it is left and appends the
    // output to the stream.
    void run(const Channels& input, const BlockHook& beforeBlock = nullptr);
    // Flushes the engine until it has nothing left.
    void flush();

    const Channels& output() const { return m_output; }
    int blocks() const { return m_blocks; }
    int flushBlocks() const { return m_flushBlocks; }
    const std::vector<int>& outputFrames() const { return m_outputFrames; }
    // Allocations on this thread during the engine's calls and the hooks.
    long allocations() const { return m_allocations; }

private:
    int runBlock(int frames);
    void keepOutput(int frames);

    CLumoraProDirectIf* m_engine;
    int m_blocks = 0;
    int m_flushBlocks = 0;
    long m_allocations = 0;
    std::vector<int> m_outputFrames;
    Channels m_scratch;
    std::vector<float*> m_pointers;
    Channels m_output;
};
