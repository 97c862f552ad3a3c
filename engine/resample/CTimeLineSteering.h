#pragma once

// Steers a resampling ratio so that the output converges on a target time
// line instead of jumping when a kept-timing change of factors moved it.
// Three clocks count output frames from the stream's start: nominal (at the
// pitch), target (the nominal one less the lag that the timing keeps) and
// actual (at the ratios taken), with the rounding the resampler really
// produced on top of the actual one.
class CTimeLineSteering
{
public:
    // The output is `delay` frames late at pitch 1 on a fresh time line, and
    // delay / pitch at another pitch. A drift of d frames is worked off over
    // max(minimumSpan, spanPerDrift x |d|) frames: the further the output is
    // off, the more the ratio leans.
    CTimeLineSteering(double delay, float minimumSpan, double spanPerDrift);

    // Every clock back to 0, the time line fresh at pitch 1.
    void reset();

    // The factors changed to `pitch`. A kept timing holds the delay the time
    // line had when it last started afresh, and the target lags the nominal
    // time line by the difference; otherwise the time line starts afresh here.
    void retime(float pitch, bool keepTiming);
    bool lags() const { return m_target != m_nominal; }
    // The output's delay in frames at `pitch`: the kept one while it lags.
    float delay(float pitch) const;

    // The resampling ratio for the next frames: the pitch itself within a
    // frame of the target.
    float ratio(float pitch) const;

    // The factor that works off `drift` frames (output ahead of where it
    // should be) at this steering's pace.
    float lean(double drift) const;

    // `frames` frames go to the resampler at `ratio` for a nominal `pitch`.
    void advance(int frames, float pitch, float ratio);

    // The resampler made `produced` frames of the `frames` it took at `ratio`.
    void settle(int produced, int frames, float ratio);

private:
    // Assignable, so that a stream record holding it starts over as a whole.
    double m_delay;
    float m_minimumSpan;
    double m_spanPerDrift;
    // The pitch at which the time line last started afresh.
    float m_timingPitch = 1.0f;
    double m_nominal = 0.0;
    double m_target = 0.0;
    double m_actual = 0.0;
    double m_resampleError = 0.0;
};
