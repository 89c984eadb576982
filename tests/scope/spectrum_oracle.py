"""The analysis view's spectra and correlations recomputed with numpy.

Usage: spectrum_oracle.py MODE ARGS... FILES...
  amp N WINDOW DB x.i32            |fft(x*w)|/N (20 log10, floor carried, with DB=1)
  welch W S WINDOW DB x.i32 [y.i32] Welch auto (one file) or cross (two) power,
                                    lower W/2 bins (10 log10 with DB=1)
  corr C x.i32 y.i32                correlation of the first C/2 samples, lag 0 at C/2-1
Prints one value per line.
"""
import sys

import numpy as np


def window(code, n):
    if n <= 1:
        return np.ones(n)
    return {0: np.ones(n), 1: np.bartlett(n), 2: np.hanning(n), 3: np.hamming(n), 4: np.blackman(n)}[code]


def read(path):
    return np.fromfile(path, dtype="<i4").astype(np.float64)


def amplitude(n, code, db, x):
    m = min(n, len(x))
    buf = np.zeros(n)
    buf[:m] = x[:m] * window(code, m)
    out = np.abs(np.fft.fft(buf)) / n
    if db:
        prev = -180.0
        for k in range(n):
            if out[k] >= 1e-9:
                prev = 20 * np.log10(out[k])
            out[k] = prev
    return out


def welch(w, s, code, db, x, y=None):
    count = len(x) if y is None else min(len(x), len(y))
    span = 2 * count - s
    k = span // s + (1 if span % s else 0)
    weights = window(code, s)
    u = np.sum(weights ** 2)

    def segment(v, j):
        start = j * (s // 2)
        take = min(s, count - start)
        buf = np.zeros(w)
        buf[:take] = v[start:start + take] * weights[:take]
        return np.fft.fft(buf)

    if y is None:
        acc = sum(np.abs(segment(x, j)) ** 2 for j in range(k))
    else:
        acc = np.abs(sum(np.conj(segment(x, j)) * segment(y, j) for j in range(k)))
    out = acc / u / k
    if db:
        out = np.where(out > 1e-18, 10 * np.log10(np.maximum(out, 1e-300)), -180.0)
    return out[: w // 2]


def corr(c, x, y):
    a = c // 2
    out = np.zeros(c)
    out[: 2 * a - 1] = np.correlate(y[:a], x[:a], "full")
    return out


def main(argv):
    mode = argv[1]
    if mode == "amp":
        out = amplitude(int(argv[2]), int(argv[3]), int(argv[4]), read(argv[5]))
    elif mode == "welch":
        y = read(argv[7]) if len(argv) > 7 else None
        out = welch(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), read(argv[6]), y)
    else:
        out = corr(int(argv[2]), read(argv[3]), read(argv[4]))
    sys.stdout.write("\n".join("%.17g" % v for v in out) + "\n")


if __name__ == "__main__":
    main(sys.argv)
