# Frequency and phase of blocks as the pipeline measures them, by numpy:
# the first 32768 samples (zero-padded), the peak of 0.25|X|^2 over bins
# 0..16383 at or above 1e-18 (the later bin on a tie), frequency =
# (bin * rate) >> 15, phase = the angle of that bin; no such bin: 0 Hz, 0.
# Usage: lissajous_oracle.py RATE FILE...  (each FILE raw int32 little-endian)
# Prints "frequency phase" per file, the phase with all its digits.
import sys

import numpy as np

POINTS = 32768


def measure(samples, rate):
    x = np.zeros(POINTS)
    n = min(len(samples), POINTS)
    x[:n] = samples[:n]
    spectrum = np.fft.fft(x)[: POINTS // 2]
    power = 0.25 * (spectrum.real ** 2 + spectrum.imag ** 2)
    candidates = np.nonzero(power >= 1e-18)[0]
    if len(candidates) == 0:
        return 0, 0.0
    best = power[candidates].max()
    peak = int(candidates[power[candidates] == best].max())
    return (peak * rate) >> 15, float(np.angle(spectrum[peak]))


rate = int(sys.argv[1])
for path in sys.argv[2:]:
    f, p = measure(np.fromfile(path, dtype="<i4").astype(np.float64), rate)
    print(f, repr(p))
