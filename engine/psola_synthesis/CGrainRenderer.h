#pragma once

#include "engine/psola_synthesis/CFractionalReader.h"
#include "engine/psola_synthesis/CGuardedChannels.h"
#include "engine/psola_synthesis/CSincInterpolator.h"
#include "engine/psola_synthesis/Grain.h"
#include "engine/psola_synthesis/GrainCursor.h"
#include "engine/psola_synthesis/GrainSettings.h"
#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

// Writes a decided grain into the output: plain (cut from the input, or read
// a fraction of a sample past its cut) or interpolated (read at the pitch
// factor through the sinc interpolator), normal or transient. Fades follow a
// sin^3 table.
class CGrainRenderer
{
public:
    CGrainRenderer(const GrainSettings& settings, const CGuardedChannels& input, CGuardedChannels& output,
                   CTArray<bool>& quiet)
        : m_settings(settings), m_input(input), m_output(output), m_quiet(quiet)
    {
    }

    bool initialise(int channels);
    int setPitch(float pitch) { return m_interpolator.setPitch(pitch); }

    // The grain g that follows the cursor c; the cursor's output positions
    // move on as advanceOutput says.
    void render(const GrainCursor& c, const Grain& g);
    void advanceOutput(GrainCursor& c, const Grain& g) const;
    // One past the last input index the grain g after cursor c reads.
    int inputReach(const GrainCursor& c, const Grain& g) const;

private:
    // What one kind of grain (normal or transient, plain or interpolated)
    // does: writes itself, moves the output on, and says how far it reads.
    struct GrainKind
    {
        void (CGrainRenderer::*write)(const GrainCursor&, const Grain&);
        void (CGrainRenderer::*advance)(GrainCursor&, const Grain&) const;
        int (CGrainRenderer::*reach)(const GrainCursor&, const Grain&) const;
    };
    static const GrainKind kPlainGrain;
    static const GrainKind kInterpolatedGrain;
    static const GrainKind kPlainTransient;
    static const GrainKind kInterpolatedTransient;
    const GrainKind& kindOf(const Grain& g) const;

    int outputSpan(int samples) const;
    int plainFadeIn(const GrainCursor& c, const Grain& g) const;
    int plainFadeOut(int period) const;
    int interpolatedFadeIn(const GrainCursor& c, const Grain& g) const;

    void placePlainGrain(const GrainCursor& c, const Grain& g);
    void placeInterpolatedGrain(const GrainCursor& c, const Grain& g);
    void placePlainTransient(const GrainCursor& c, const Grain& g);
    void placeInterpolatedTransient(const GrainCursor& c, const Grain& g);

    void advanceGrain(GrainCursor& c, const Grain& g) const;
    void advancePlainTransient(GrainCursor& c, const Grain& g) const;
    void advanceInterpolatedTransient(GrainCursor& c, const Grain& g) const;

    int plainGrainReach(const GrainCursor& c, const Grain& g) const;
    int interpolatedGrainReach(const GrainCursor& c, const Grain& g) const;
    int plainTransientReach(const GrainCursor& c, const Grain& g) const;
    int interpolatedTransientReach(const GrainCursor& c, const Grain& g) const;

    // Fades the count outputs from position into the input interpolated from
    // base at the pitch factor. Rounded offsets round to the nearest 1/32768
    // sample, others truncate.
    void crossfadeInterpolated(int position, int base, int count, bool rounded);
    // Count outputs from position of the input interpolated from base.
    void copyInterpolated(int position, int base, int count, bool rounded);
    // One past the last input index that count samples interpolated from base read.
    int interpolatedReach(int base, int count, bool rounded) const;
    // Entry j × step of the fade table, rounded; inline, since it runs per sample.
    float fadeWeight(int j, float step) const
    {
        return m_fadeTable[static_cast<int>(static_cast<float>(j) * step + 0.5f)];
    }
    // fade(channel, first, count, weights) over the channels that are not
    // quiet, for the weights of a fade-in of length samples, a chunk at a time.
    template <class Fade>
    void forFadeChunks(int length, Fade fade);
    // The weights of a fade-in of length samples, at most kMaxGrain.
    const float* fadeWeights(int length);
    float fadeStepFor(int n) const;

    const GrainSettings& m_settings;
    const CGuardedChannels& m_input;
    CGuardedChannels& m_output;
    // Per channel: every sample a grain may read or add to is +0.0.
    CTArray<bool>& m_quiet;
    CSincInterpolator m_interpolator;
    CFractionalReader m_fractionalReader;
    CTArray<float> m_fadeTable;
    // Those of the fade length used last.
    CTArray<float> m_fadeWeights;
    int m_fadeWeightsLength = -1;
};

} // namespace PSOLASynthForLumoraPro
