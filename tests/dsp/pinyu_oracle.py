#!/usr/bin/env python3
"""Reference results of the spectrum stage, made with numpy and scipy.

Usage: pinyu_oracle.py INPUT.i32 OUTDIR
Writes OUTDIR/fft.f64 (amplitude |FFT|/N of the first 600 samples under a
Hanning window spanning those 600 samples, zero-padded to 1024 points),
OUTDIR/fftdb.f64 (its 20 log10, bins below 1e-9 repeating the bin before, -180
for bin 0), OUTDIR/acorr.f64 (np.correlate of the first 512 samples with
themselves, C = 1024: index k holds lag k - 511, the last entry 0) and
OUTDIR/welch.f64 (scipy.signal.welch of 1000 samples, Hamming segments of 200,
hop 100, 256 points, two-sided, sum |X|^2 / sum w^2 / K).
"""
import sys

import numpy as np
import scipy.signal as sig

x = np.fromfile(sys.argv[1], dtype='<i4').astype(np.float64)
out = sys.argv[2]

seg = x[:600]
amp = np.abs(np.fft.fft(seg * np.hanning(600), 1024)) / 1024
amp.astype('<f8').tofile(out + '/fft.f64')
db = np.empty_like(amp)
prev = -180.0
for k, v in enumerate(amp):
    if v >= 1e-9:
        prev = 20 * np.log10(v)
    db[k] = prev
db.astype('<f8').tofile(out + '/fftdb.f64')

y = x[:512]
c = np.correlate(y, y, 'full')
np.concatenate([c, [0.0]]).astype('<f8').tofile(out + '/acorr.f64')

w = np.hamming(200)
_, p = sig.welch(x[:1000], fs=1.0, window=w, nperseg=200, noverlap=100, nfft=256, detrend=False,
                 return_onesided=False, scaling='density')
# scipy's density scaling is 1 / (fs sum w^2); ours is the same with fs = 1.
p.astype('<f8').tofile(out + '/welch.f64')
