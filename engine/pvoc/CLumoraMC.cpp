/*
 * Time-stretches multichannel audio with the phase vocoder core, one analysis hop per iteration.
 * Caller input is appended to per-channel input buffers: stereo goes in as mid and side or as it
 * is, and three or more channels get an extra internal channel 0 holding a reference mix. Each
 * iteration has the core write one output hop at the read offset, which the resampler may then
 * rework. handOut copies a fixed block out and shifts the rest down. The factor setters turn
 * stretch × pitch into an integer input hop and a fractional mean output hop, and stepHop hands
 * that mean out as whole hops. initialise must succeed before anything else, and after a reset the
 * first iteration also primes the core's analysis frames.
 */
#include "engine/pvoc/CLumoraMC.h"

#include "engine/EngineLimits.h"
#include "engine/EngineSizes.h"
#include "engine/pvoc/CPhaseVocoderCore.h"
#include "engine/resample/CFastResample.h"
#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int kOversampling = 1;
constexpr int kResamplerFrames = 16384;
constexpr int kHermiteMode = 1;
constexpr int kPlainStereo = 1;
// Output and input buffers hold this many FFT lengths; the output buffers
// have as much room again in front, for a stream that starts early.
constexpr int kBufferFfts = 16;
constexpr float kMidLeft = 0.6f;
constexpr float kMidRight = 0.4f;
constexpr float kLeftFromMidSide = 1.2f;
constexpr float kRightFromMidSide = 0.8f;
constexpr float kFurtherChannelWeight = 0.5f;
constexpr float kLog2OfE = 1.442695f;

int fftSizeForRate(float sampleRate)
{
    return EngineSizes(sampleRate).fftSize;
}

int internalChannelsFor(int channels)
{
    // Mono and stereo run as they are; three or more caller channels get one more internal
    // channel, channel 0, for the reference mix. For example, 6 caller channels become 7.
    return channels <= 2 ? channels : channels + 1;
}

bool withinFactorRange(float factor)
{
    return factor >= kMinEngineFactor && factor <= kMaxEngineFactor;
}

void copyFloats(float* dst, const float* src, int count)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(float));
}

// The next whole output hop around a fractional mean; carry keeps what the
// hops so far left out, so that they add up to the mean.
int stepHop(double mean, double* carry)
{
    // For example, a mean of 256.5 with carry 0 gives hop 256 and carry 0.5, then hop floor(257.0)
    // = 257 and carry 0, so the hops alternate 256 and 257.
    const int hop = static_cast<int>(std::floor(mean + *carry));
    *carry += mean - hop;
    return hop;
}
} // namespace

// The input hop is fftSize/8 in half-hop mode, else fftSize/4; the output hop is that rounded down
// to even. initialise enlarges the input capacity later.
CLumoraMC::CLumoraMC(int outputFrames, int channels, float sampleRate, int mode)
    : m_sampleRate(sampleRate), m_callerChannels(channels), m_channels(internalChannelsFor(channels)),
      m_inCapacity(kBufferFfts * fftSizeForRate(sampleRate)), m_outCapacity(kBufferFfts * fftSizeForRate(sampleRate)),
      m_outputFrames(std::max(outputFrames, 0)),
      m_inputHop(mode == kHalfHopMode ? fftSizeForRate(sampleRate) / 8 : fftSizeForRate(sampleRate) / 4),
      m_outputHop(m_inputHop & ~1), m_inStep(m_inputHop), m_outStep(m_outputHop), m_meanOutputHop(m_outputHop),
      m_fftSize(fftSizeForRate(sampleRate)),
      m_timeLine(m_fftSize / 2, static_cast<float>(m_fftSize / 2), 1.25), m_cutoffBin(m_fftSize / 2),
      m_halfHopMode(mode == kHalfHopMode ? 1 : 0)
{
}

CLumoraMC::~CLumoraMC()
{
    delete m_resampler;
    destroyPhaseVocoderCore(m_core);
}

VnlStatus CLumoraMC::initialise()
{
    vnlfInit(-1);
    if (m_callerChannels < 1 || m_callerChannels > kMaxEngineChannels)
        return kStatusInvalidChannelCount;
    // The core's existence marks a completed initialise, so a second call is refused.
    if (m_core != nullptr)
        return kStatusNotAllowed;
    try
    {
        createPhaseVocoderCore(&m_core);
        if (m_core->initialise(m_fftSize, m_outputHop, m_inputHop, m_outputHop, kOversampling, m_channels) != kStatusOk)
            return kStatusOutOfMemory;
        // With a reference channel, the core analyses channel 0 to lead the phases but never
        // rotates or synthesises it.
        m_core->setReferenceAnalysedOnly(m_channels - m_callerChannels == 1);
    }
    catch (const std::bad_alloc&)
    {
        return kStatusOutOfMemory;
    }
    // This needs the core, because getMaxFramesNeededForFactors applies hops to it. The capacity
    // covers what the smallest stretch at pitch 1 asks for.
    m_inCapacity = std::max(kBufferFfts * m_fftSize, getMaxFramesNeededForFactors(kMinEngineFactor, 1.0f));
    if (allocateBuffers() != kStatusOk)
        return kStatusOutOfMemory;
    m_resampler = new CFastResample(m_channels, kResamplerFrames, kHermiteMode);
    if (m_resampler == nullptr || m_resampler->init() != kStatusOk)
        return kStatusOutOfMemory;
    m_ratio = 1.0f;
    m_pitch = 1.0f;
    // Sets up the hops for stretch 1 before reset; reset then returns the stream state to its
    // start.
    setFactorsKeepPitch(&m_ratio, 1.0f, false);
    reset();
    return kStatusOk;
}

VnlStatus CLumoraMC::allocateBuffers()
{
    // The front room lets the read offset go as far as −16 FFT lengths, the lower bound
    // setReadOffset keeps.
    const int frontRoom = kBufferFfts * m_fftSize;
    if (!m_output.allocate(m_channels) || !m_writePointers.allocate(m_channels) ||
        !m_input.allocate(m_channels, m_inCapacity, kVnlfObjectAlignment) ||
        !m_outputBlocks.allocate(m_channels, frontRoom + m_outCapacity, kVnlfObjectAlignment))
        return kStatusOutOfMemory;
    for (int c = 0; c < m_channels; ++c)
        m_output[c] = m_outputBlocks[c] + frontRoom;
    return kStatusOk;
}

void CLumoraMC::setOnsets(const COnsetDetector* detector)
{
    m_core->setOnsets(detector);
}

// Order: append, pad a stream that ended before its first hop, iterate until the block is ready or
// input runs out, then at most one flush hop per call.
int CLumoraMC::process(float** in, int frames, float** out)
{
    if (in != nullptr && frames > 0)
        appendInput(in, frames);
    if (in == nullptr && m_firstCall && m_inputFill > 0)
        padFirstIteration();
    while (m_readOffset < m_outputFrames && hasInputForIteration())
    {
        if (!iterate())
            break;
    }
    if (in == nullptr && m_inputFill < m_inStep && m_flushedFrames < flushLimit())
        flushIteration();
    if (m_readOffset < m_outputFrames)
        return -1;
    handOut(out, m_outputFrames);
    return 0;
}

// Writes m_resampleRatio as a side effect. It simulates hops from the read offset: each adds
// hop/resampleRatio output frames (at least 1) and one input step, less what is already buffered.
// The total is rounded up to whole steps, so with inStep 512 a need of 1100 gives 1536, and a
// negative need gives 0.
int CLumoraMC::getFramesNeeded()
{
    m_resampleRatio = std::max(m_pitch, m_timeLine.ratio(m_pitch));
    int need = -m_inputFill;
    // A read offset already past the request counts no hops, so buffered input alone makes the
    // need negative.
    if (m_outputFrames >= m_readOffset)
    {
        // One hop more when the output lands exactly on the request.
        int offset = m_readOffset;
        double carry = m_hopCarry;
        do
        {
            const int hop = stepHop(m_meanOutputHop, &carry);
            offset += std::max(1, static_cast<int>(std::floor(static_cast<float>(hop) / m_resampleRatio)));
            need += m_inStep;
        } while (offset <= m_outputFrames);
    }
    if (m_firstCall)
        need += m_fftSize / 2;
    const int frames = static_cast<int>(std::ceil(static_cast<float>(need) / static_cast<float>(m_inStep)) *
                                        static_cast<float>(m_inStep));
    return std::max(frames, 0);
}

int CLumoraMC::plannedOutputFrames(int hops) const
{
    // Works on a copy of the carry, so planning never consumes it; only takeOutputHop does.
    double carry = m_hopCarry;
    int frames = 0;
    for (int i = 0; i < hops; ++i)
        frames += stepHop(m_meanOutputHop, &carry);
    return frames;
}

int CLumoraMC::takeOutputHop()
{
    return stepHop(m_meanOutputHop, &m_hopCarry);
}

int CLumoraMC::setOutputFrames(int frames)
{
    m_outputFrames = std::max(frames, 0);
    return getFramesNeeded();
}

int CLumoraMC::getMaxFramesNeededForFactors(float stretch, float pitch)
{
    const Hops saved{m_inputHop, m_outputHop, m_meanOutputHop};
    const float savedPitch = m_pitch;
    float pitchCopy = pitch;
    // A refusal here has changed nothing yet, so returning at once needs no restore.
    if (setFactorsKeepStretch(stretch, &pitchCopy, true) != kStatusOk)
        return -1;
    const int keepStretchNeed = getFramesNeeded();
    float stretchCopy = stretch;
    // The hops are restored below even when this second quantisation is refused.
    const bool accepted = setFactorsKeepPitch(&stretchCopy, pitch, true) == kStatusOk;
    const int keepPitchNeed = accepted ? getFramesNeeded() : -1;
    // The saved hops come back as they were; quantising their ratio again
    // could land one step lower.
    applyHops(saved, savedPitch, false);
    return accepted ? std::max(keepStretchNeed, keepPitchNeed) : -1;
}

VnlStatus CLumoraMC::setFactorsKeepPitch(float* stretch, float pitch, bool keepTiming)
{
    if (stretch == nullptr)
        return kStatusInvalidArgument;
    return changeFactors(*stretch, pitch, true, stretch, keepTiming);
}

VnlStatus CLumoraMC::setFactorsKeepStretch(float stretch, float* pitch, bool keepTiming)
{
    if (pitch == nullptr)
        return kStatusInvalidArgument;
    return changeFactors(stretch, *pitch, false, pitch, keepTiming);
}

VnlStatus CLumoraMC::setStretch(float* stretch)
{
    const VnlStatus status = setFactorsKeepPitch(stretch, 1.0f, false);
    // applyHops always sets the force flag; clearing it lets resampleStep pass hops through at
    // ratio 1.
    m_forceResample = 0;
    return status;
}

// The pitch is bounded like the product: outside that range the resampled
// output would not fit the buffers.
VnlStatus CLumoraMC::changeFactors(float stretch, float pitch, bool keepPitch, float* written, bool keepTiming)
{
    if (std::isnan(stretch) || std::isnan(pitch))
        return kStatusInvalidArgument;
    const float product = stretch * pitch;
    if (!withinFactorRange(product))
        return kStatusInvalidArgument;
    const Hops hops = quantise(product);
    // The mean is input × product in double, so the ratio is the product again to float precision.
    // The hops carry the quantisation.
    const float ratio = static_cast<float>(hops.mean / hops.input);
    const float newPitch = keepPitch ? pitch : ratio / stretch;
    if (!withinFactorRange(newPitch))
        return kStatusInvalidArgument;
    applyHops(hops, newPitch, keepTiming);
    *written = keepPitch ? m_ratio * (1.0f / m_pitch) : m_pitch;
    return kStatusOk;
}

// Larger stretches analyse at shorter hops, so that the synthesis hop stays
// well inside the window.
CLumoraMC::Hops CLumoraMC::quantise(float product) const
{
    // For a power-of-two FFT, length equals fftSize: log2(4097) ≈ 12.0004 gives 4096. Products
    // above 4.2 keep length/64.
    const int order = static_cast<int>(std::floor(std::log(static_cast<float>(m_fftSize + 1)) * kLog2OfE));
    const int length = 1 << order;
    int input = length / 64;
    if (product <= 1.5f)
        input = m_halfHopMode ? length / 8 : length / 4;
    else if (static_cast<double>(product) <= 2.2)
        input = length / 8;
    else if (static_cast<double>(product) <= 3.2)
        input = length / 16;
    else if (static_cast<double>(product) <= 4.2)
        input = length / 32;
    // For example, length 4096 and product 1.3 give input 1024, output 1331.2 → 1331 → 1330, and
    // mean 1331.2.
    const int output = static_cast<int>(static_cast<float>(input) * product) & ~1;
    return {input, output, static_cast<double>(input) * static_cast<double>(product)};
}

void CLumoraMC::applyHops(Hops hops, float pitch, bool keepTiming)
{
    const int half = m_fftSize / 2;
    m_pitch = pitch;
    m_inputHop = hops.input;
    m_outputHop = hops.output;
    m_meanOutputHop = hops.mean;
    m_ratio = static_cast<float>(hops.mean / hops.input);
    m_inverseRatio = 1.0 / static_cast<double>(m_ratio);
    if (m_firstCall)
    {
        // Before the first hop, output starts half an FFT early, scaled by 1/pitch unless
        // keepTiming: with fft 4096 and pitch 2 that is −1024.
        m_readOffset = keepTiming ? -half : static_cast<int>(static_cast<float>(-half) / pitch);
        m_positionShift = 0;
        m_positionOffset = -half;
        m_tailBase = -half;
    }
    m_core->setHops(m_fftSize, m_outputHop, m_inputHop, m_outputHop, m_ratio);
    m_inStep = m_inputHop;
    // Planned from a copy of the carry, so the next hop taken matches it.
    m_outStep = plannedOutputFrames(1);
    m_timeLine.retime(pitch, keepTiming);
    m_forceResample = 1;
}

void CLumoraMC::reset()
{
    m_firstCall = 1;
    m_inputFill = 0;
    m_readOffset = 0;
    m_flushedFrames = 0;
    m_positionOffset = 0.0;
    m_tailBase = 0;
    m_positionShift = 0;
    m_inverseRatio = 1.0;
    m_appliedInverseRatio = 1.0;
    // The pitch returns to 1 while the hops and m_ratio stay as the last factor change left them.
    m_pitch = 1.0f;
    m_resampleRatio = 1.0f;
    m_forceResample = 0;
    m_timeLine.reset();
    m_hopCarry = 0.0;
    m_resampler->reset();
    m_core->reset();
    // The core's reset opens its band; the cutoff in force stays in force.
    m_core->setMaxBin(m_cutoffBin);
}

int CLumoraMC::flush(float** out)
{
    // Called for its side effect: it refreshes m_resampleRatio before the flush hop.
    getFramesNeeded();
    if (process(nullptr, 0, out) == 0)
        return m_outputFrames;
    const int frames = m_readOffset;
    // A partial block goes out only when it is shorter than the requested block; otherwise -1 and
    // out stays untouched.
    if (frames < 0 || frames >= m_outputFrames)
        return -1;
    handOut(out, frames);
    return frames;
}

VnlStatus CLumoraMC::setStereoMode(int mode)
{
    // Only caller stereo has exactly two internal channels; mono and three or more cannot switch.
    if (m_channels != 2)
        return kStatusNotAllowed;
    m_stereoMode = mode;
    return kStatusOk;
}

VnlStatus CLumoraMC::setCutoffFrequency(float hz)
{
    if (std::isnan(hz))
        return kStatusInvalidArgument;
    const int length = kOversampling * m_fftSize;
    // For example, 11025 Hz at 44100 Hz with fft 4096 gives ceil(0.25 × 4096) = 1024 bins. Results
    // are clamped to 0 .. fftSize/2, so an infinite frequency opens the whole band.
    const float bins = std::ceil(hz / m_sampleRate * static_cast<float>(length));
    const int top = length / 2;
    m_cutoffBin = bins >= static_cast<float>(top) ? top : (bins <= 0.0f ? 0 : static_cast<int>(bins));
    m_core->setMaxBin(m_cutoffBin);
    return kStatusOk;
}

std::int64_t CLumoraMC::getPosition()
{
    // The output still buffered is converted back to input frames through the applied inverse
    // ratio and the resample ratio. The int64 cast truncates toward zero.
    return static_cast<std::int64_t>(m_positionShift + m_positionOffset -
                                     m_readOffset * m_appliedInverseRatio * m_resampleRatio);
}

double CLumoraMC::getExactPosition()
{
    const double half = m_fftSize / 2;
    // Uses the exact shift half − half × inverse where getPosition uses the integer
    // m_positionShift.
    return half - half * m_appliedInverseRatio + m_positionOffset -
           m_readOffset * m_appliedInverseRatio * m_resampleRatio;
}

void CLumoraMC::setReadOffset(int offset)
{
    m_readOffset = std::clamp(offset, -kBufferFfts * m_fftSize, m_outCapacity);
}

// Input beyond the capacity is dropped rather than written past the buffers.
void CLumoraMC::appendInput(const float* const* in, int frames)
{
    // A full input buffer takes nothing further.
    const int count = std::min(frames, m_inCapacity - m_inputFill);
    const int at = m_inputFill;
    if (m_callerChannels == 2 && m_stereoMode != kPlainStereo)
    {
        float* mid = m_input[0] + at;
        float* side = m_input[1] + at;
        for (int i = 0; i < count; ++i)
        {
            mid[i] = kMidLeft * in[0][i] + kMidRight * in[1][i];
            side[i] = kMidLeft * in[0][i] - kMidRight * in[1][i];
        }
    }
    else
    {
        // With a reference channel, caller channel c lands in internal channel c + 1.
        const int first = m_channels - m_callerChannels;
        for (int c = 0; c < m_callerChannels; ++c)
            copyFloats(m_input[c + first] + at, in[c], count);
        if (first == 1)
            mixReference(in, at, count);
    }
    m_inputFill += count;
}

// The first pair enters the reference as the stereo mid does, every further
// channel at half weight: a pair handed over among silent channels leads the
// phases exactly as it does alone, whatever the count, and no weight falls
// with the count to move the levels the core compares.
void CLumoraMC::mixReference(const float* const* in, int at, int count)
{
    float* reference = m_input[0] + at;
    for (int i = 0; i < count; ++i)
        reference[i] = kMidLeft * in[0][i] + kMidRight * in[1][i];
    for (int c = 2; c < m_callerChannels; ++c)
        for (int i = 0; i < count; ++i)
            reference[i] += kFurtherChannelWeight * in[c][i];
}

void CLumoraMC::handOut(float* const* out, int frames)
{
    // Lowered first, so the memmove below keeps exactly the frames left after the block.
    m_readOffset -= frames;
    if (m_callerChannels == 2 && m_stereoMode != kPlainStereo)
    {
        const float* mid = m_output[0];
        const float* side = m_output[1];
        for (int i = 0; i < frames; ++i)
        {
            // Inverts the mix: mid + side = 1.2 L and mid − side = 0.8 R, so both come back
            // unscaled.
            out[0][i] = (mid[i] + side[i]) / kLeftFromMidSide;
            out[1][i] = (mid[i] - side[i]) / kRightFromMidSide;
        }
    }
    else
    {
        const int first = m_channels - m_callerChannels;
        for (int c = 0; c < m_callerChannels; ++c)
            copyFloats(out[c], m_output[c + first], frames);
    }
    for (int c = 0; c < m_channels; ++c)
        std::memmove(m_output[c], m_output[c] + frames, static_cast<std::size_t>(m_readOffset) * sizeof(float));
}

void CLumoraMC::consumeInput(int frames)
{
    // The core always reads the next hop from the front of the input buffers, so the remainder is
    // moved down.
    m_inputFill -= frames;
    for (int c = 0; c < m_channels; ++c)
        std::memmove(m_input[c], m_input[c] + frames, static_cast<std::size_t>(m_inputFill) * sizeof(float));
}

// The core writes one output hop at the read offset and the resampler may
// stretch it; neither may pass the end of the output buffers.
bool CLumoraMC::hasRoomFor(float stepRatio) const
{
    // For example, outStep 1024 at stepRatio 0.5 needs 2050 frames of room, and at stepRatio 2
    // needs 1024.
    const int produced = std::max(m_outStep, static_cast<int>(static_cast<float>(m_outStep) / stepRatio) + 2);
    return m_readOffset <= m_outCapacity - produced;
}

// A stream that ends before its first hop could run is completed with
// silence, so that what it brought still comes out.
void CLumoraMC::padFirstIteration()
{
    // For example, fft 4096 and hop 1024 give one priming hop, so 2048 frames are required.
    const int required = m_inStep * (primingHops() + 1);
    if (m_inputFill >= required)
        return;
    for (int c = 0; c < m_channels; ++c)
        vnlfFunctionTable.vnlfSetZero(m_input[c] + m_inputFill, required - m_inputFill);
    m_inputFill = required;
}

// The first hop after a reset also fills the core's analysis frames.
bool CLumoraMC::hasInputForIteration() const
{
    const int hops = m_firstCall ? primingHops() + 1 : 1;
    return m_inputFill >= m_inStep * hops;
}

int CLumoraMC::primingHops() const
{
    // fft/hop 4 gives 1 priming hop; the half hop, fft/hop 8, gives 3.
    return (m_fftSize / m_inputHop) / 2 - 1;
}

void CLumoraMC::takeOverInverseRatio()
{
    if (m_inverseRatio == m_appliedInverseRatio)
        return;
    m_appliedInverseRatio = m_inverseRatio;
    const int half = m_fftSize / 2;
    // The new ratio's position shift takes effect only when a hop runs: half 2048 at ratio 2 gives
    // a shift of 1024.
    m_positionShift = static_cast<int>(half - half * m_inverseRatio);
}

void CLumoraMC::placeWritePointers()
{
    for (int c = 0; c < m_channels; ++c)
        m_writePointers[c] = m_output[c] + m_readOffset;
}

// Fills the analysis frames so that the first analysed frame is centred on
// the first input sample.
void CLumoraMC::primeCore()
{
    // Each priming hop is consumed here; processFrame then takes the one more hop that
    // hasInputForIteration required.
    for (int hop = primingHops(); hop > 0; --hop)
    {
        m_core->primeFrame(m_input);
        consumeInput(m_inStep);
    }
    m_firstCall = 0;
}

int CLumoraMC::resampleStep()
{
    if (m_resampleRatio == 1.0f && m_forceResample == 0)
        return m_outStep;
    // Resamples the hop in place at the write pointers and returns the frames it produced.
    return m_resampler->process(m_writePointers, m_outStep, m_writePointers, m_resampleRatio);
}

void CLumoraMC::settleStep(int produced)
{
    m_timeLine.settle(produced, m_outStep, m_resampleRatio);
    m_readOffset += produced;
    // Input time advances by one input step per hop, however many frames came out.
    m_positionOffset += m_inStep;
}

bool CLumoraMC::iterate()
{
    m_outStep = plannedOutputFrames(1);
    const float stepRatio = m_timeLine.ratio(m_pitch);
    // Without room the loop in process stops, and the block waits for a handOut.
    if (!hasRoomFor(stepRatio))
        return false;
    takeOverInverseRatio();
    placeWritePointers();
    if (m_firstCall)
        primeCore();
    // Takes the hop from the carry only once the iteration is certain to run.
    m_core->setOutputHop(takeOutputHop());
    m_resampleRatio = stepRatio;
    m_timeLine.advance(m_outStep, m_pitch, m_resampleRatio);
    if (!m_halfHopMode)
    {
        // Limits the band to what stays below Nyquist after resampling: with fft 4096 at ratio 2,
        // that is 1024 bins.
        const float nyquistBin = static_cast<float>(kOversampling * m_fftSize) * (0.5f / m_resampleRatio);
        m_core->setMaxBin(std::min(m_cutoffBin, static_cast<int>(std::ceil(nyquistBin))));
    }
    m_core->processFrame(m_input, m_writePointers);
    settleStep(resampleStep());
    consumeInput(m_inStep);
    return true;
}

// One hop past the end of the input: what is still buffered, padded with
// silence, then silence only, until the tail of the last frames is out.
void CLumoraMC::flushIteration()
{
    m_outStep = plannedOutputFrames(1);
    const float stepRatio = m_timeLine.ratio(m_pitch);
    if (!hasRoomFor(stepRatio))
        return;
    takeOverInverseRatio();
    m_core->setOutputHop(takeOutputHop());
    for (int c = 0; c < m_channels; ++c)
        vnlfFunctionTable.vnlfSetZero(m_input[c] + m_inputFill, m_inStep - m_inputFill);
    placeWritePointers();
    const float nyquist = m_sampleRate / 2.0f;
    // Uses the previous step's resample ratio, before the update below. It also overwrites the
    // stored cutoff, which reset later reapplies.
    setCutoffFrequency(std::min(nyquist, nyquist / m_resampleRatio));
    m_core->processFrame(m_input, m_writePointers);
    m_resampleRatio = stepRatio;
    m_timeLine.advance(m_outStep, m_pitch, m_resampleRatio);
    const int produced = resampleStep();
    settleStep(produced);
    // All buffered input is consumed, so later flush hops read silence only.
    consumeInput(m_inputFill);
    m_flushedFrames += produced;
    const int limit = flushLimit();
    if (m_flushedFrames > limit)
        m_readOffset -= m_flushedFrames - limit;
}

int CLumoraMC::flushLimit() const
{
    // The tail base is −half after a first-call factor change: half 2048 at ratio 2 gives 4096 +
    // 2048 = 6144. After a reset alone it is 0, the limit is 0 and no flush hop runs.
    return static_cast<int>(static_cast<float>(-m_tailBase) * m_ratio - static_cast<float>(m_tailBase));
}
