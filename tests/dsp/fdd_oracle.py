#!/usr/bin/env python3
"""Filter files and reference outputs for the filter tests, made with scipy.

Usage:
  fdd_oracle.py make OUTDIR
      Writes NAME.fdd filter files packed by the format's table (FIR: '<3sBiiiiiii'
      then N doubles; IIR: '<3sBBBiiiiiiiddi' then per section, per coefficient,
      b[k] and a[k] in ascending powers of z), the input block input.i32 and, per
      filter, NAME.out.i32 = trunc(scipy.signal.lfilter / sosfilt output) and the
      raw arrays NAME.b.f64 / NAME.a.f64 (ascending, sections one after another);
      also iir_lp257.fdd, a Butterworth low-pass one order past what the
      reader accepts (no outputs).
  fdd_oracle.py freqz FDD COEFFS
      COEFFS holds two lines of numbers: the exported b(k) and a(k) of z^-k.
      Exits 0 when freqz(b, a) equals the response of the file's sections
      (times the gain) at 512 frequencies within 1e-7 of the peak.
"""

import struct
import sys

import numpy as np
import scipy.signal as sig


def put(path, arr, dtype):
    np.asarray(arr, dtype=dtype).tofile(path)


def fir_bytes(band, window, fs, f, h):
    head = struct.pack('<3sBiiiiiii', b'FIR', band, window, fs, f[0], f[1], f[2], f[3], len(h))
    return head + struct.pack('<%dd' % len(h), *h)


def iir_bytes(band, transform, approx, fs, p, gain, order, b, a):
    head = struct.pack('<3sBBBiiiiiiiddi', b'IIR', band, transform, approx, fs, *p, 1.0, gain, order)
    body = b''.join(struct.pack('<dd', bv, av) for bv, av in zip(b, a))
    return head + body


def sections_from_sos(sos, m):
    """Ascending-power sections of order m from scipy sos rows (descending z^-k).
    m == 4 pairs the rows with polymul; a lone row is padded at the low end."""
    rows = [(list(r[:3]), list(r[3:])) for r in sos]
    secs = []
    if m == 2:
        secs = rows
    else:
        for i in range(0, len(rows), 2):
            if i + 1 < len(rows):
                nb = np.polymul(rows[i][0], rows[i + 1][0])
                na = np.polymul(rows[i][1], rows[i + 1][1])
            else:
                nb = np.array(rows[i][0] + [0.0, 0.0])
                na = np.array(rows[i][1] + [0.0, 0.0])
            secs.append((list(nb), list(na)))
    b, a = [], []
    for nb, na in secs:
        b += list(np.asarray(nb)[::-1])
        a += list(np.asarray(na)[::-1])
    return np.array(b), np.array(a)


def section_filter(x, b, a, m, transform, gain):
    k = len(b) // (m + 1)
    if transform == 1:
        y = x.copy()
        for s in range(k):
            y = sig.lfilter(b[s * (m + 1):(s + 1) * (m + 1)][::-1], a[s * (m + 1):(s + 1) * (m + 1)][::-1], y)
    else:
        y = np.zeros_like(x)
        for s in range(k):
            y = y + sig.lfilter(b[s * (m + 1):(s + 1) * (m + 1)][::-1], a[s * (m + 1):(s + 1) * (m + 1)][::-1], x)
    return gain * y


def make(out):
    rng = np.random.default_rng(4107)
    n = 3000
    t = np.arange(n)
    x = np.round(800000 * np.sin(2 * np.pi * 0.013 * t) + 300000 * np.sin(2 * np.pi * 0.21 * t)
                 + rng.normal(0, 50000, n)).astype(np.int32)
    put(out + '/input.i32', x, '<i4')
    xf = x.astype(np.float64)

    # FIR: Hamming low-pass of 63 taps, band-pass of 64 taps.
    firs = {
        'fir_lp': (0, 3, 48000, (4000, 0, 6000, 0), sig.firwin(63, 5000, fs=48000, window='hamming')),
        'fir_bp': (2, 4, 48000, (3000, 9000, 2000, 10000),
                   sig.firwin(64, [3000, 9000], pass_zero=False, fs=48000, window='blackman')),
        'fir_n0': (1, 0, 8000, (100, 0, 200, 0), np.zeros(0)),
    }
    for name, (band, window, fs, f, h) in firs.items():
        with open('%s/%s.fdd' % (out, name), 'wb') as fh:
            fh.write(fir_bytes(band, window, fs, f, h))
        put('%s/%s.b.f64' % (out, name), h, '<f8')
        y = sig.lfilter(h, 1.0, xf) if len(h) else np.zeros(n)
        put('%s/%s.out.i32' % (out, name), np.trunc(y), '<i4')

    # IIR: (stored band, transform, approximation, order, sos, gain).
    iirs = {
        'iir_lp3': (1, 1, 0, 3, sig.butter(3, 3000, fs=48000, output='sos'), 1.0),
        'iir_hp4': (2, 1, 1, 4, sig.cheby1(4, 1, 2000, btype='highpass', fs=48000, output='sos'), 0.5),
        'iir_bp8': (3, 1, 3, 8, sig.ellip(4, 1, 40, [3000, 8000], btype='bandpass', fs=48000, output='sos'), 1.0),
        'iir_bs6': (4, 1, 2, 6, sig.cheby2(3, 30, [4000, 7000], btype='bandstop', fs=48000, output='sos'), 1.0),
        'iir_par4': (1, 0, 0, 4, sig.butter(4, 5000, fs=48000, output='sos'), 0.75),
        # The largest order the reader takes, as 128 copies of one mild
        # section: a sharp design of that order is lost to rounding, in scipy
        # as much as here.
        'iir_lp256': (1, 1, 0, 256, np.tile(sig.butter(2, 12000, fs=48000, output='sos'), (128, 1)), 1.0),
    }
    for name, (band, transform, approx, order, sos, gain) in iirs.items():
        m = 2 if band <= 2 else 4
        b, a = sections_from_sos(sos, m)
        with open('%s/%s.fdd' % (out, name), 'wb') as fh:
            fh.write(iir_bytes(band, transform, approx, 48000, (1000, 2000, 3000, 4000, 5, 6), gain, order, b, a))
        put('%s/%s.b.f64' % (out, name), b, '<f8')
        put('%s/%s.a.f64' % (out, name), a, '<f8')
        y = section_filter(xf, b, a, m, transform, gain)
        if transform == 1 and m == 2:  # the cascade is the design itself
            assert np.allclose(y, gain * sig.sosfilt(sos, xf), rtol=1e-9, atol=1e-3)
        put('%s/%s.out.i32' % (out, name), np.trunc(y), '<i4')

    # A well-formed design one order past the largest the reader accepts.
    b, a = sections_from_sos(sig.butter(257, 3000, fs=48000, output='sos'), 2)
    with open(out + '/iir_lp257.fdd', 'wb') as fh:
        fh.write(iir_bytes(1, 1, 0, 48000, (3000, 0, 4000, 0, 0, 0), 1.0, 257, b, a))


def read_sections(path):
    data = open(path, 'rb').read()
    band, transform = data[3], data[4]
    gain, order = struct.unpack_from('<di', data, 42)
    m = 2 if band <= 2 else 4
    vals = np.frombuffer(data[54:], dtype='<f8')
    return vals[0::2], vals[1::2], m, transform, gain


def freqz_check(fdd, coeffs):
    b, a, m, transform, gain = read_sections(fdd)
    lines = open(coeffs).read().split('\n')
    eb = np.array([float(v) for v in lines[0].split()])
    ea = np.array([float(v) for v in lines[1].split()])
    w = np.linspace(0, np.pi, 512, endpoint=False)
    k = len(b) // (m + 1)
    want = np.ones(len(w), complex) if transform == 1 else np.zeros(len(w), complex)
    for s in range(k):
        _, h = sig.freqz(b[s * (m + 1):(s + 1) * (m + 1)][::-1], a[s * (m + 1):(s + 1) * (m + 1)][::-1], worN=w)
        want = want * h if transform == 1 else want + h
    want *= gain
    _, got = sig.freqz(eb, ea, worN=w)
    err = np.max(np.abs(got - want)) / max(np.max(np.abs(want)), 1e-12)
    if err > 1e-7 or abs(ea[0] - 1.0) > 1e-12:
        print('response differs: rel err %g, a0 %g' % (err, ea[0]))
        return 1
    return 0


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
        sys.exit(0)
    sys.exit(freqz_check(sys.argv[2], sys.argv[3]))
