/*
 * Renders a single PSOLA grain into guarded one-channel buffers to find the first input index the
 * grain never reads. RenderedGrain sets up GrainSettings, a cursor and a grain at cut 3000 from a
 * GrainCase, and asks the renderer for inputReach. It then fills the input with a sine that turns
 * to NaN at a chosen index and renders. NaN survives multiplication by 0, so any read at or past
 * that index shows up as non-finite output. The output must therefore stay finite when poisoned
 * from reach, but not from reach − 1.
 */
#include "engine/psola_synthesis/CGrainRenderer.h"
#include "engine/psola_synthesis/CGuardedChannels.h"
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace PSOLASynthForLumoraPro;

// Guard frames on each side of every channel; the fill loops write the guards too, from −front()
// up to kFrames + back().
constexpr int kGuard = 40000;
constexpr int kFrames = 8000;
constexpr int kCut = 3000;

// One grain written from an input that turns NaN at index poisoned: whether
// the output stays finite, that is whether the grain reads no input from there on.
struct GrainCase
{
    const char* name;
    float pitch;
    bool interpolate;
    int grainLength, period, transientLength, span;
    // Read this far past the cut.
    double fraction;
};

class RenderedGrain
{
public:
    // The renderer binds to the settings and buffers by reference; they are declared before
    // m_renderer, so they are constructed first.
    explicit RenderedGrain(const GrainCase& c) : m_renderer(m_settings, m_input, m_output, m_quiet)
    {
        vnlfInit(-1);
        m_settings.pitchFactor = c.pitch;
        // inversePitch is kept as the reciprocal of pitchFactor, and choosePolicy runs only after
        // pitch and interpolation are set.
        m_settings.inversePitch = 1.0f / c.pitch;
        m_settings.interpolate = c.interpolate;
        m_settings.choosePolicy();
        EXPECT_TRUE(m_input.allocate(1, kFrames) && m_output.allocate(1, kFrames) && m_quiet.allocate(1) &&
                    m_renderer.initialise(1));
        m_renderer.setPitch(c.pitch);
        m_cursor.grainLength = c.grainLength;
        m_cursor.outputEnd = kFrames / 2;
        m_grain.cut = kCut;
        m_grain.position = kCut;
        m_grain.period = c.period;
        m_grain.transientLength = c.transientLength;
        m_grain.span = c.span;
        m_grain.fraction = c.fraction;
    }

    int reach() const { return m_renderer.inputReach(m_cursor, m_grain); }

    // Returns whether a render leaves the whole output, guards included, finite when every input
    // sample from index poisoned on is NaN. The output is zeroed first, so only this render
    // counts.
    bool finiteFrom(int poisoned)
    {
        for (int n = -m_input.front(); n < kFrames + m_input.back(); ++n)
            m_input[0][n] = n < poisoned ? std::sin(0.1f * static_cast<float>(n)) : std::numeric_limits<float>::quiet_NaN();
        for (int n = -m_output.front(); n < kFrames + m_output.back(); ++n)
            m_output[0][n] = 0.0f;
        m_renderer.render(m_cursor, m_grain);
        for (int n = -m_output.front(); n < kFrames + m_output.back(); ++n)
            if (!std::isfinite(m_output[0][n]))
                return false;
        return true;
    }

private:
    GrainSettings m_settings;
    CGuardedChannels m_input{kGuard, kGuard};
    CGuardedChannels m_output{kGuard, kGuard};
    CTArray<bool> m_quiet;
    CGrainRenderer m_renderer;
    GrainCursor m_cursor;
    Grain m_grain;
};

// The input estimate counts a grain's reach: the grain reads up to it, even
// a sample it weights by 0 (the end of a plain fade-out), and not beyond.
TEST(GrainRenderer, AGrainReadsTheInputUpToItsReach)
{
    // Grain lengths are period / pitch: 120 / 2 = 60, 120 / 0.5 = 240, 120 / 1.25 = 96, 120 / 0.8
    // = 150.
    const GrainCase cases[] = {
        {"plain", 1.0f, false, 120, 120, 0, 0, 0.0},
        {"plain, placed closer", 2.0f, false, 60, 120, 0, 0, 0.0},
        {"plain, placed apart", 0.5f, false, 240, 120, 0, 0, 0.0},
        {"plain, read a quarter sample later", 1.0f, false, 120, 120, 0, 0, 0.25},
        {"plain, read half a sample earlier", 1.0f, false, 120, 120, 0, 0, -0.5},
        {"plain transient", 1.0f, false, 120, 120, 300, 64, 0.0},
        {"interpolated up", 1.25f, true, 96, 120, 0, 0, 0.0},
        {"interpolated down", 0.8f, true, 150, 120, 0, 0, 0.0},
        {"interpolated an octave up", 2.0f, true, 60, 120, 0, 0, 0.0},
        {"interpolated transient", 1.25f, true, 96, 120, 300, 64, 0.0},
    };
    for (const GrainCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderedGrain grain(c);
        const int reach = grain.reach();
        ASSERT_GT(reach, kCut);
        EXPECT_TRUE(grain.finiteFrom(reach));
        // Sample reach − 1 must be read, so reach is one past the last input sample the grain
        // touches.
        EXPECT_FALSE(grain.finiteFrom(reach - 1));
    }
}
} // namespace
