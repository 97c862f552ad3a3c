/*
 * Drives an engine block by block, as its real-time caller would. run copies each block from the
 * caller's channels into fixed per-channel scratch buffers. runBlock processes those buffers in
 * place through the same pointer array. keepOutput then appends the frames produced to the
 * per-channel output. Block 0 goes through processFirstBlock and is sized by getMaxFramesNeeded;
 * later blocks use push, every step, then pull, and are sized by getFramesNeeded. Allocation
 * counters wrap only the engine calls and the hook, so the test's own copying and output growth
 * are never counted.
 */
#include "tests/engine/orchestrator/EngineStream.h"

#include "engine/orchestrator/CLumoraProDirectIf.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>

namespace
{
// 2^18 = 262144 frames per channel, allocated once in the constructor, so no block needs a new
// buffer.
constexpr std::size_t kScratchFrames = 1 << 18;
}

EngineStream::EngineStream(CLumoraProDirectIf* engine, int channels)
    : m_engine(engine),
      m_scratch(static_cast<std::size_t>(channels), std::vector<float>(kScratchFrames)),
      m_pointers(static_cast<std::size_t>(channels)),
      m_output(static_cast<std::size_t>(channels))
{
    for (std::size_t c = 0; c < m_pointers.size(); ++c)
        m_pointers[c] = m_scratch[c].data();
}

void EngineStream::run(const Channels& input, const BlockHook& beforeBlock)
{
    // The stream length is taken from channel 0. Every other channel is read for the same number
    // of frames.
    const std::size_t length = input[0].size();
    for (std::size_t position = 0;;)
    {
        int needed = 0;
        {
            const AllocationCounter counter;
            // The hook is never called before block 0, so its first call receives index 1.
            if (m_blocks > 0 && beforeBlock)
                beforeBlock(m_blocks);
            // Block 0 takes the engine's largest block. Later blocks take whatever the engine asks
            // for at that moment, which can change after a factor change made by the hook.
            needed = m_blocks == 0 ? m_engine->getMaxFramesNeeded() : m_engine->getFramesNeeded();
            m_allocations += counter.total();
        }
        // Stops once less than one whole block is left. The remainder is never fed, so the output
        // is shorter than the input by up to one block.
        if (position + static_cast<std::size_t>(needed) > length)
            return;
        for (std::size_t c = 0; c < m_pointers.size(); ++c)
            std::copy_n(input[c].begin() + static_cast<long>(position), needed, m_scratch[c].begin());
        position += static_cast<std::size_t>(needed);
        keepOutput(runBlock(needed));
    }
}

int EngineStream::runBlock(int frames)
{
    // The counter lives for the whole block, so allocations made in push, the steps and pull are
    // all counted.
    const AllocationCounter counter;
    int produced = 0;
    if (m_blocks == 0)
    {
        produced = m_engine->processFirstBlock(m_pointers.data(), frames, m_pointers.data());
    }
    else
    {
        m_engine->pushInput(m_pointers.data(), frames);
        const int steps = m_engine->getNumSteps();
        for (int step = 0; step < steps; ++step)
            m_engine->processStep();
        produced = m_engine->pullOutput(m_pointers.data());
    }
    m_allocations += counter.total();
    ++m_blocks;
    return produced;
}

void EngineStream::flush()
{
    for (;;)
    {
        const int produced = m_engine->flushBlock(m_pointers.data());
        // A negative count means the engine has nothing left. That call is neither counted as a
        // flush block nor kept.
        if (produced < 0)
            return;
        ++m_flushBlocks;
        keepOutput(produced);
    }
}

void EngineStream::keepOutput(int frames)
{
    // A negative count is stored as 0 frames but still recorded, so outputFrames keeps one entry
    // per block.
    const int kept = std::max(0, frames);
    m_outputFrames.push_back(kept);
    for (std::size_t c = 0; c < m_output.size(); ++c)
        m_output[c].insert(m_output[c].end(), m_scratch[c].begin(), m_scratch[c].begin() + kept);
}
