#!/usr/bin/python3
"""Designs the two 96-tap prototypes of the polyphase upsampler and writes
engine/resample/UpsamplerPrototypes.h.

The end and centre coefficients are given; the free ones (c[4] .. c[43] and
their mirrors) come from a linear programme that minimises the stopband peak
while the sum stays as given, every phase sums to about 1 (so that a constant
comes out constant), the passband stays flat within +-0.1 dB (designed to
0.095 dB) and the response at the input Nyquist frequency is the given
attenuation.

Run with Debian's python3 (numpy, scipy): /usr/bin/python3 tools/design_upsampler_prototypes.py
"""

import pathlib
import sys

import numpy as np
from scipy.optimize import linprog

TAPS = 96
HALF = TAPS // 2

PROTOTYPES = {
    4: dict(
        head=[-0.00053721231285, -0.00188722437951, -0.00252097351116, -0.0013255083966],
        centre=[0.13809358481, 0.46859425384, 0.783052148833, 0.974334972996],
        total=3.997304131,
        passband=0.9,
        nyquist_db=-6.0,
        stopband=1.1,
        stopband_db=-43.0,
        phase_sums=[(0.99955, 0.99965), (0.99905, 0.99915), (0.99905, 0.99915), (0.99955, 0.99965)],
    ),
    6: dict(
        head=[0.00292299430489, 0.00470413406912, 0.00491296519498, 0.00373858093662],
        centre=[0.522933486887, 0.730545012947, 0.891152782444, 0.978702504534],
        total=6.025230085,
        passband=0.8,
        nyquist_db=-6.7,
        stopband=1.2,
        stopband_db=-40.0,
        phase_sums=[(1.002, 1.006)] * 6,
    ),
}

FREE = list(range(4, 44))


def cosine_rows(omegas):
    """Row k maps the half prototype c[0..47] to the amplitude at omegas[k]."""
    n = np.arange(HALF)
    return 2.0 * np.cos(np.outer(omegas, (TAPS - 1) / 2.0 - n))


def phase_rows(factor, fixed):
    """Row p maps the free coefficients to the sum of phase p (c[n], n mod factor = p)."""
    rows = np.zeros((factor, TAPS))
    for n in range(TAPS):
        rows[n % factor, n] = 1.0
    # Fold the mirror half onto c[0..47].
    folded = rows[:, :HALF] + rows[:, HALF:][:, ::-1]
    return folded[:, FREE], folded @ fixed


def design(factor, target):
    fixed = np.zeros(HALF)
    fixed[0:4] = target["head"]
    fixed[44:48] = target["centre"]
    total = target["total"]
    nyquist = np.pi / factor

    passband = np.linspace(0.0, target["passband"] * nyquist, 800)
    stopband = np.linspace(target["stopband"] * nyquist, np.pi, 3200)
    rows_pass = cosine_rows(passband)
    rows_stop = cosine_rows(stopband)
    row_nyquist = cosine_rows(np.array([nyquist]))

    # Variables: the 40 free coefficients, then the stopband peak delta.
    def split(rows):
        return rows[:, FREE], rows @ fixed

    a_pass, b_pass = split(rows_pass)
    a_stop, b_stop = split(rows_stop)
    a_nyq, b_nyq = split(row_nyquist)
    ones = np.ones((len(stopband), 1))
    zeros = np.zeros((len(passband), 1))

    upper = total * 10 ** (0.095 / 20)
    lower = total * 10 ** (-0.095 / 20)
    a_phase, b_phase = phase_rows(factor, fixed)
    phase_low = np.array([low for low, _ in target["phase_sums"]])
    phase_high = np.array([high for _, high in target["phase_sums"]])
    a_ub = np.vstack([
        np.hstack([a_pass, zeros]),
        np.hstack([-a_pass, zeros]),
        np.hstack([a_stop, -total * ones]),
        np.hstack([-a_stop, -total * ones]),
        np.hstack([a_phase, np.zeros((factor, 1))]),
        np.hstack([-a_phase, np.zeros((factor, 1))]),
    ])
    b_ub = np.concatenate([upper - b_pass, b_pass - lower, -b_stop, b_stop, phase_high - b_phase, b_phase - phase_low])

    a_sum = np.zeros((1, len(FREE) + 1))
    a_sum[0, :len(FREE)] = 2.0
    a_eq = np.vstack([a_sum, np.hstack([a_nyq, [[0.0]]])])
    b_eq = np.array([total - 2.0 * fixed.sum(), total * 10 ** (target["nyquist_db"] / 20) - b_nyq[0]])

    cost = np.zeros(len(FREE) + 1)
    cost[-1] = 1.0
    bounds = [(-2.0, 2.0)] * len(FREE) + [(0.0, None)]
    result = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq, bounds=bounds, method="highs")
    if not result.success:
        sys.exit(f"factor {factor}: {result.message}")

    half = fixed.copy()
    half[FREE] = result.x[:len(FREE)]
    return np.concatenate([half, half[::-1]])


def check(factor, target, c):
    """Measures the design on a dense grid; returns the figures it reports."""
    nyquist = np.pi / factor
    grid = np.linspace(0.0, np.pi, 20001)
    amplitude = np.abs(cosine_rows(grid) @ c[:HALF]) / target["total"]
    db = 20 * np.log10(np.maximum(amplitude, 1e-300))
    ripple = np.max(np.abs(db[grid <= target["passband"] * nyquist]))
    at_nyquist = 20 * np.log10(abs(cosine_rows(np.array([nyquist])) @ c[:HALF])[0] / target["total"])
    stop = -np.max(db[grid >= target["stopband"] * nyquist])
    phases = [c[p::factor].sum() for p in range(factor)]
    assert np.allclose(c, c[::-1])
    assert ripple <= 0.1 and stop >= -target["stopband_db"]
    assert all(low - 1e-9 <= p <= high + 1e-9 for p, (low, high) in zip(phases, target["phase_sums"]))
    return ripple, at_nyquist, stop, phases


def emit(designs):
    lines = [
        "#pragma once",
        "",
        "// Prototypes of the polyphase upsampler at the oversampled rate: symmetric",
        "// 96-tap low-pass filters whose sums are close to their factors.",
        "// Generated by tools/design_upsampler_prototypes.py; do not edit.",
        "",
    ]
    for factor, (c, figures) in designs.items():
        ripple, at_nyquist, stop, phases = figures
        lines.append(f"// x{factor}: passband ripple {ripple:.3f} dB, {at_nyquist:.2f} dB at the input Nyquist frequency,")
        lines.append(f"// stopband {stop:.1f} dB down; phase sums " + ", ".join(f"{p:.5f}" for p in phases) + ".")
        lines.append(f"constexpr double kUpsamplePrototype{factor}[{TAPS}] = {{")
        for i in range(0, TAPS, 4):
            lines.append("    " + " ".join(f"{v:.15g}," for v in c[i:i + 4]))
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


def main():
    designs = {}
    for factor, target in PROTOTYPES.items():
        c = design(factor, target)
        figures = check(factor, target, c)
        designs[factor] = (c, figures)
        print(f"x{factor}: ripple {figures[0]:.4f} dB, Nyquist {figures[1]:.2f} dB, stop {figures[2]:.2f} dB, "
              f"phase sums {np.round(figures[3], 5)}, sum {c.sum():.9f}")
    target = pathlib.Path(__file__).resolve().parent.parent / "engine" / "resample" / "UpsamplerPrototypes.h"
    target.write_text(emit(designs))


if __name__ == "__main__":
    main()
