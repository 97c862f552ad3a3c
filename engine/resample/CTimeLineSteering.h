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
    // A drift of d frames is worked off over max(minimumSpan, spanPerDrift x
    // |d|) frames: the further the output is off, the more the ratio leans.
    CTimeLineSteering(float minimumSpan, double spanPerDrift);

    // Every clock back to 0.
    void reset();

    // The target runs `lag` frames behind the nominal time line from here on.
    void setLag(double lag);
    bool lags() const { return m_target != m_nominal; }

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
    float m_minimumSpan;
    double m_spanPerDrift;
    double m_nominal = 0.0;
    double m_target = 0.0;
    double m_actual = 0.0;
    double m_resampleError = 0.0;
};
