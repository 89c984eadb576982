#!/usr/bin/env python3
"""Reference results for the signal-processing kernels, computed with numpy and
scipy from fixed pseudo-random inputs.

Usage: dsp_oracle.py OUTDIR

Every array is written to OUTDIR as NAME.f64 (little-endian float64) or NAME.i32
(little-endian int32). The C++ tests read the inputs, run our kernels and
compare with the expected arrays. The conventions copied here are ours:
  - amplitude spectrum 0.5 |X| of a transform scaled by 2/N, i.e. |FFT|/N;
  - amplitude dB 20 log10 with bins below 1e-9 repeating the bin before
    (-180 dB for bin 0); power dB 10 log10 with a floor of -180 dB;
  - Welch: segments of S with hop S//2, the last one partial and zero-padded,
    sum |X|^2 / sum(w^2) / K over all W bins (two-sided, no detrend);
  - correlation: out[k] = sum x[n] y[n + k - (a - 1)], lag 0 at index a - 1;
  - filter sections in ascending powers of z.
"""

import os
import sys

import numpy as np
import scipy.signal as sig

OUT = sys.argv[1]
rng = np.random.default_rng(20261215)


def put(name, arr, kind="f64"):
    dtype = "<f8" if kind == "f64" else "<i4"
    np.asarray(arr, dtype=dtype).tofile(os.path.join(OUT, name + "." + kind))


def window(kind, n):
    if n <= 1:
        return np.ones(n)
    return {1: np.bartlett, 2: np.hanning, 3: np.hamming, 4: np.blackman}.get(kind, np.ones)(n)


def amp_db(values):
    out = np.empty_like(values)
    prev = -180.0
    for k, v in enumerate(values):
        if v >= 1e-9:
            prev = 20.0 * np.log10(v)
        out[k] = prev
    return out


def power_db(values):
    return np.where(values > 1e-18, 10.0 * np.log10(np.maximum(values, 1e-300)), -180.0)


# Complex transforms, forward and inverse.
for L in list(range(0, 17)) + [20]:
    n = 1 << L
    re = rng.standard_normal(n)
    im = rng.standard_normal(n)
    put(f"fft_in_re_{L}", re)
    put(f"fft_in_im_{L}", im)
    z = re + 1j * im
    f = np.fft.fft(z)
    put(f"fft_out_re_{L}", f.real)
    put(f"fft_out_im_{L}", f.imag)
    g = np.fft.ifft(z)
    put(f"ifft_out_re_{L}", g.real)
    put(f"ifft_out_im_{L}", g.imag)

# Real transforms: the full N-bin spectrum.
for L in list(range(1, 17)) + [20]:
    n = 1 << L
    x = rng.uniform(-1000.0, 1000.0, n)
    put(f"real_in_{L}", x)
    f = np.fft.fft(x)
    put(f"real_out_re_{L}", f.real)
    put(f"real_out_im_{L}", f.imag)

# Windows.
for kind in range(6):
    for n in (1, 2, 5, 64, 1001):
        put(f"win_{kind}_{n}", window(kind, n))

# Amplitude and phase spectrum: 600 samples, a Hanning window over the data,
# zero-padded to N = 1024.
N = 1024
x = rng.integers(-30000, 30000, 600).astype(np.int32)
t = np.arange(600)
x = (x // 10 + np.round(20000 * np.sin(2 * np.pi * 37.3 * t / N))).astype(np.int32)
put("spec_in", x, "i32")
X = np.fft.fft(x.astype(np.float64) * np.hanning(600), N)
amp = np.abs(X) / N
put("spec_amp", amp)
put("spec_amp_db", amp_db(amp))
Xn = X * 2.0 / N
ref = max(range(N // 2), key=lambda k: (amp[k], k))
gate = 1e-4 * abs(Xn[ref]) ** 2
put("spec_phase", np.where(np.abs(Xn) ** 2 > gate, np.angle(Xn), 0.0))
put("spec_ref", [ref])


# Welch power spectra.
def welch_segments(count, s):
    span = 2 * count - s
    return span // s + (1 if span % s else 0)


def welch_spectra(x, y, s, w, kind):
    count = min(len(x), len(y))
    k = welch_segments(count, s)
    wt = window(kind, s)
    u = np.sum(wt * wt)
    sxx = np.zeros(w)
    sxy = np.zeros(w, dtype=complex)
    for j in range(k):
        start = j * (s // 2)
        take = min(s, count - start)
        a = np.zeros(s)
        b = np.zeros(s)
        a[:take] = x[start:start + take]
        b[:take] = y[start:start + take]
        fa = np.fft.fft(a * wt, w)
        fb = np.fft.fft(b * wt, w)
        sxx += np.abs(fa) ** 2
        sxy += np.conj(fa) * fb
    return sxx / u / k, np.abs(sxy) / u / k


S, W = 200, 256
for count in (1000, 1050):
    x = rng.integers(-20000, 20000, count).astype(np.int32)
    y = rng.integers(-20000, 20000, count + 50).astype(np.int32)
    put(f"welch_x_{count}", x, "i32")
    put(f"welch_y_{count}", y, "i32")
    for kind in range(5):
        auto, _ = welch_spectra(x.astype(float), x.astype(float), S, W, kind)
        _, cross = welch_spectra(x.astype(float), y.astype(float), S, W, kind)
        if count == 1000:
            # Whole segments only: scipy's Welch agrees with the loop above.
            _, ref_auto = sig.welch(x.astype(float), fs=1.0, window=window(kind, S), nperseg=S,
                                    noverlap=S - S // 2, nfft=W, detrend=False,
                                    return_onesided=False, scaling="density")
            _, ref_cross = sig.csd(x.astype(float), y[:count].astype(float), fs=1.0,
                                   window=window(kind, S), nperseg=S, noverlap=S - S // 2, nfft=W,
                                   detrend=False, return_onesided=False, scaling="density")
            assert np.allclose(auto, ref_auto, rtol=1e-12, atol=1e-9 * auto.max())
            assert np.allclose(cross, np.abs(ref_cross), rtol=1e-12, atol=1e-9 * cross.max())
        put(f"welch_auto_{count}_{kind}", auto)
        put(f"welch_auto_db_{count}_{kind}", power_db(auto))
        put(f"welch_cross_{count}_{kind}", cross)
        put(f"welch_cross_db_{count}_{kind}", power_db(cross))

# FFT correlation: a = 300, b = 500, N = 1024.
cx = rng.standard_normal(300)
cy = rng.standard_normal(500)
put("corr_x", cx)
put("corr_y", cy)
full = np.correlate(cy, cx, "full")
put("corr_out", np.concatenate([full, np.zeros(1024 - len(full))]))

# FIR: 31 taps on 2000 int32 samples, truncated toward zero.
h = sig.firwin(31, 0.23)
fx = rng.integers(-1000000, 1000000, 2000).astype(np.int32)
put("fir_h", h)
put("fir_in", fx, "i32")
put("fir_out", np.trunc(sig.lfilter(h, 1.0, fx.astype(float))).astype(np.int32), "i32")

# IIR sections (order 2, three sections) from a sixth-order Butterworth low-pass.
sos = sig.butter(6, 0.2, output="sos")
b_asc = np.concatenate([row[:3][::-1] for row in sos])
a_asc = np.concatenate([row[3:][::-1] for row in sos])
put("iir_b", b_asc)
put("iir_a", a_asc)
ix = rng.uniform(-1000.0, 1000.0, 3000)
put("iir_in", ix)
gain = 1.7
put("iir_cascade", gain * sig.sosfilt(sos, ix))
put("iir_parallel", gain * sum(sig.lfilter(row[:3], row[3:], ix) for row in sos))
# One transfer function of the sections (ascending powers).
num = np.array([1.0])
den = np.array([1.0])
pnum = np.array([0.0])
pden = np.array([1.0])
for k in range(3):
    bk = b_asc[3 * k:3 * k + 3]
    ak = a_asc[3 * k:3 * k + 3]
    num = np.convolve(num, bk)
    den = np.convolve(den, ak)
    pnum = np.convolve(pnum, ak) + np.convolve(pden, bk) if k else bk.copy()
    pden = np.convolve(pden, ak) if k else ak.copy()
put("expand_cascade_num", num)
put("expand_cascade_den", den)
put("expand_parallel_num", pnum)
put("expand_parallel_den", pden)

put("sinc", np.sinc(np.arange(-500, 500) / 20.0))

# Frequency and phase of sine blocks: (rate, frequency, count, phase offset).
cases = [(48000, 1000.0, 40000, 0.0), (48000, 1000.0, 32768, 1.0), (44100, 440.0, 32768, -2.0),
         (8000, 1234.5, 20000, 0.5), (96000, 20000.0, 65536, 2.5), (32768, 1024.0, 32768, 0.0),
         (192000, 5000.0, 10000, -0.7), (1000, 1.0, 32768, 0.0), (48000, 23000.0, 32768, 0.3),
         (22050, 3333.0, 32768, 3.0)]
for i, (rate, f, count, ph) in enumerate(cases):
    n = np.arange(count)
    x = np.round(10000.0 * np.sin(2 * np.pi * f * n / rate + ph)).astype(np.int32)
    put(f"freq_in_{i}", x, "i32")
    block = np.zeros(32768)
    m = min(count, 32768)
    block[:m] = x[:m]
    X = np.fft.fft(block)
    p = 0.25 * np.abs(X[:16384]) ** 2
    peak = max((k for k in range(16384) if p[k] >= 1e-18), key=lambda k: (p[k], k))
    put(f"freq_expect_{i}", [rate, (peak * rate) >> 15, np.angle(X[peak])])
