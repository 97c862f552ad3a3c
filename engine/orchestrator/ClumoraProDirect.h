#pragma once

#include "engine/EngineSizes.h"
#include "engine/resample/CTimeLineSteering.h"
#include "engine/onsets/COnsetDetector.h"
#include "engine/orchestrator/CLumoraProDirectIf.h"
#include "engine/orchestrator/CLumoraProIf.h"
#include "foundation/CTArray.h"
#include "foundation/CTBuffer.h"

#include <cstdint>

class CFFTSplit;
class CLumoraMC;
class CPitchMarksIf;
class CPSOLAAnalysisIf;
class CResampleBase;
namespace PSOLASynthForLumoraPro
{
class CPSOLASynthesisIf;
}

// The engine orchestrator. Per engine block the input is split spectrally;
// the upper band is analysed for pitch marks and stretched by PSOLA, the
// lower band by the phase vocoder, both by stretch x pitch; their sum is
// resampled by the pitch factor, which turns the stretch into a pitch shift.
// Everything is sized at creation from the sample rate's base block b and
// h = b/2, the unit of all block arithmetic (EngineSizes).
//
// Owns its stages: the band split, the phase-vocoder core, the pitch-mark
// list with the PSOLA analysis and synthesis that share it, and the final
// resampler. Only the factory's initialisation allocates; the block calls
// (push, steps, pull), the factor changes and reset do not.
class ClumoraProDirect final : public CLumoraProDirectIf, public CLumoraProIf
{
public:
    ClumoraProDirect(int channels, float sampleRate);
    ~ClumoraProDirect() override;
    ClumoraProDirect(const ClumoraProDirect&) = delete;
    ClumoraProDirect& operator=(const ClumoraProDirect&) = delete;

    // Creates the stages and sizes every buffer; kStatusOutOfMemory on any failure.
    VnlStatus initialise();

    int processFirstBlock(float** in, int frames, float** out) override;
    int getLatency() override;
    int processFirstBlockLeadIn(float** in, int frames, float** out, int leadFrames) override;
    int processStep() override;
    VnlStatus pushInput(float** in, int frames) override;
    int pullOutput(float** out) override;
    int getNumSteps() override;
    int getOutputFrames() override { return m_stream.producedFrames; }
    int getMaxFramesNeeded() override;
    int getFramesNeeded() override;
    int getMaxFramesNeededForFactors(float stretch, float pitch) override;
    VnlStatus setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming) override;
    VnlStatus setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming) override;
    void reset() override;
    double getPosition() override;
    int flushBlock(float** out) override;
    VnlStatus setStereoMode(int mode) override;
    VnlStatus setFormantFactor(float factor) override;
    VnlStatus setEnvelopeOrder(int order) override;

    int process(float**, int, float**) override { return 0; }
    int setBlockSize(int) override { return 0; }
    int getBufferedFrames() override { return 0; }

    int getFrameSize() const { return m_frameSize; }
    int getMaxFrames() const { return m_maxFrames; }
    float getPitch() const { return m_pitch; }
    float getProduct() const { return m_product; }
    float getResampleRatio() const { return m_stream.resampleRatio; }
    int getEnvelopeOrder() const { return m_envelopeOrder; }
    const CFFTSplit* getSplit() const { return m_split; }
    const CPitchMarksIf* getMarks() const { return m_marks; }
    bool isAnalysisFlushed() const { return m_stream.analysisFlushed; }
    // Blocks whose PSOLA synthesis found no usable mark since creation.
    int getMarkShortfalls() const { return m_markShortfalls; }

private:
    VnlStatus createCore();
    VnlStatus sizeWorkBuffers();
    VnlStatus createStages();
    VnlStatus createMarks();
    VnlStatus createSynthesis();
    VnlStatus makeResampler(int maxFrames);
    VnlStatus allocateBuffers();

    VnlStatus changeFactors(float stretch, float pitch, bool keepPitch, float* written, bool keepTiming);
    void setCutoff(float stretch);
    int halfFrame() const { return m_frameSize / 2; }
    int maxFramesNeeded() const;
    int firstBlockTail() const;
    // Core hops that one block of h/2 input frames covers.
    int hopsPerBlock() const;
    // Core hops of half an FFT frame: the first lead-in step's input.
    int leadHops() const;
    int leadStepFrames() const;
    int inputFramesFor(int outFrames) const;
    void alignBandsAtStart();
    void appendToLeftover(float** in, int frames);

    // The step the next processStep runs; done once a block's steps have run.
    enum class Step
    {
        analysis,
        stretch,
        synthesis,
        done,
    };

    int analysisStep();
    void trimMarks();
    int stretchStep();
    int stretchBlock();
    float unisonRatio();
    int stretchLeadIn();
    int synthesisStep();
    int synthesise();
    void sumBands(float* dst) const;
    void crossfadeLeadIn(float** out) const;
    void keepLeadTail(float** out, int frames);
    int splitEnvelopeOrder() const;
    void setHighBandLead(int lead);

    // One stream's state, which reset() starts over as a whole.
    struct Stream
    {
        explicit Stream(const EngineSizes& sizes);

        // Blocks pulled since the stream started: the first push and the
        // first stretch differ.
        int blockCount = 0;
        // Frames waiting in the band buffers.
        int bandFrames = 0;
        // Frames of the upper band that the current block analyses and synthesises.
        int stepFrames = 0;
        // Frames of the two bands that the analysis and the core took in a block
        // whose stretch ran short of input; the next push appends behind them.
        int analysedFrames = 0;
        int coreFedFrames = 0;
        // Frames in the interleaved buffer ahead of this block's output.
        int outputOffset = 0;
        // Silence ahead of the upper band's time line: the core's output starts
        // this far before the stream.
        int highBandLead = 0;
        // The core's position in the current block's stretch step.
        double corePosition = 0.0;
        // The stretch last handed to the PSOLA synthesis.
        float synthStretch = 1.0f;
        // Frames that flushBlock may still deliver.
        int tail;
        // Until the first pull: a kept timing has no delay to keep yet, and
        // factor changes set the tail.
        bool fresh = true;
        // The analysis has been closed after the synthesis ran out of marks.
        bool analysisFlushed = false;
        // From processFirstBlockLeadIn until its crossfade has been applied.
        bool leadInPending = false;
        // Started by processFirstBlock: unshifted, its output is the input
        // delayed by exactly the latency, and is steered back there after a
        // shift. A lead-in starts on a time line of its own.
        bool latencyAligned = false;
        // The lead-in's crossfade length and its block's counters.
        int leadLength;
        int leadCoreIn = 0;
        int leadCoreOut = 0;
        int leadFrames = 0;
        int leftoverFrames = 0;
        // The block in progress, which the caller's next request, push and
        // stretch step set again before they are read.
        int framesNeeded = 0;
        Step step = Step::analysis;
        int producedFrames = 0;
        int blockFrames = 0;
        // The block in progress was pushed without input: the stream is ending.
        bool flushing = false;
        // The ratio of the current block's resampling.
        float resampleRatio = 1.0f;
        // Steers each block's resampling ratio onto the target time line;
        // kept timing holds the delay of the pitch it last started afresh at.
        CTimeLineSteering timeLine;
        // Frames produced since the stream started.
        std::int64_t outputFrames = 0;
    };

    const float m_sampleRate;
    float m_cutoffHz = 2000.0f;
    const int m_channels;
    int m_maxFrames = 0;
    const int m_frameSize;
    const int m_delay;
    // The output frames that the core and the synthesis are made for.
    const int m_hop;
    const int m_leadTailCapacity;

    Stream m_stream;

    // Settings, which outlive reset(): it starts a stream, not a configuration.
    float m_product = 1.0f;
    float m_pitch = 1.0f;
    // The formant settings as last handed to the split, the order scaled to the rate.
    float m_formantFactor = 1.0f;
    int m_envelopeOrder = 128;
    // Kept across reset(): only a lead-in sets the position's corrections.
    int m_positionOffset = 0;
    int m_pendingPositionOffset = 0;
    // Kept across reset(): counted since creation.
    int m_markShortfalls = 0;

    CTArray<float> m_interleavedBlock;
    // Frame 0 of the interleaved block, half a frame into it.
    float* m_interleaved = nullptr;
    CTBuffer<float> m_lowBand;
    CTBuffer<float> m_highBand;
    // The core's lead-in output, frame 0 at index m_maxFrames / 2.
    CTBuffer<float> m_leadCore;
    CTBuffer<float> m_leftover;
    CTBuffer<float> m_leadTail;
    // Channel pointers into the buffers above at a frame offset.
    float* m_lowAt[kMaxEngineChannels] = {};
    float* m_highAt[kMaxEngineChannels] = {};
    float* m_leadCoreAt[kMaxEngineChannels] = {};

    // The hits in the input, which the split, the core and the synthesis read.
    COnsetDetector m_onsets;
    CLumoraMC* m_core = nullptr;
    CPitchMarksIf* m_marks = nullptr;
    CPSOLAAnalysisIf* m_analysis = nullptr;
    PSOLASynthForLumoraPro::CPSOLASynthesisIf* m_synthesis = nullptr;
    CResampleBase* m_resampler = nullptr;
    CFFTSplit* m_split = nullptr;
    int m_resamplerFlag = 0;
};
