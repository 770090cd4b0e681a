#!/usr/bin/env python3
"""The television's filters, biquads and binary16 samples against NumPy's and SciPy's own.

Usage: crt_numpy_test.py PATH-TO-kelvorin_crt_values
"""
import json
import subprocess
import sys

try:
    import numpy as np
    from scipy import signal
except ImportError as missing:
    print(f"skipped: {missing} (scripts/setup installs python3-numpy and python3-scipy)")
    sys.exit(77)

values = json.loads(subprocess.run([sys.argv[1]], capture_output=True, check=True).stdout)
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what} {detail}")


def response(h, f, fs):
    k = np.arange(len(h))
    return abs(np.sum(h * np.exp(-2j * np.pi * f * k / fs)))


def kernel(d, nyquist, n):
    m = n - 1
    k = np.arange(n)
    h = (d / nyquist) * np.sinc((d / nyquist) * (k - m / 2)) * np.hamming(n)
    return h / np.sum(h)


def lowpass(f, fs, n):
    nyquist = fs / 2
    lo, hi = 0.3 * f, min(3 * f, 0.98 * nyquist)
    for _ in range(40):
        d = (lo + hi) / 2
        if response(kernel(d, nyquist, n), f, fs) < 0.70711:
            lo = d
        else:
            hi = d
    return kernel((lo + hi) / 2, nyquist, n)


lp = values["lowpass"]
taps = np.array(lp["taps"])
check("low-pass length", len(taps) == lp["n"])
check("low-pass sum", abs(np.sum(taps) - 1) < 1e-12, np.sum(taps))
gain = response(taps, lp["f"], lp["fs"])
check("low-pass half power", abs(gain - 0.70711) < 1e-6, gain)
check("low-pass taps", np.max(np.abs(taps - lowpass(lp["f"], lp["fs"], lp["n"]))) < 1e-12)

bp = values["bandpass"]
taps = np.array(bp["taps"])
n = bp["n"]
recomputed = lowpass(bp["w"], bp["fs"], n) * 2 * np.cos(2 * np.pi * bp["fc"] * (np.arange(n) - (n - 1) / 2) / bp["fs"])
check("band-pass taps", np.max(np.abs(taps - recomputed)) < 1e-12)
gain = response(taps, bp["fc"], bp["fs"])
check("band-pass at the subcarrier", abs(gain - 1) < 0.001, gain)
check("band-pass at DC", response(taps, 0, bp["fs"]) < 0.001, response(taps, 0, bp["fs"]))

# The stored half of the filter, and its application with the line's ends repeated.
fir = values["fir"]
side = np.array(fir["side"], dtype=np.float64)
full = np.concatenate([side[::-1], [fir["centre"]], side])
check("stored taps", np.max(np.abs(full - np.array(lp["taps"]))) < 1e-7)
x = np.array(fir["x"], dtype=np.float64)
padded = np.pad(x, len(side), mode="edge")
expected = np.convolve(padded, full, mode="valid")
check("applied filter", np.max(np.abs(np.array(fir["y"]) - expected)) < 1e-6,
      np.max(np.abs(np.array(fir["y"]) - expected)))

for q in values["biquads"]:
    what = f"{q['kind']} biquad at {q['fsc']}"
    t = np.tan((np.pi / 2) * (2 * q["fsc"] / q["fs"]) / (q["fsc"] / (2 * q["h"])))
    g = 1 / (1 + t)
    c = np.cos(2 * np.pi * q["fsc"] / q["fs"])
    b = [g, -2 * c * g, g] if q["kind"] == "notch" else [1 - g, 0, g - 1]
    a = [1, -2 * c * g, 2 * g - 1]
    check(what + " coefficients", np.allclose(q["b"], b, rtol=0, atol=1e-15) and np.allclose(q["a"], a, rtol=0, atol=1e-15))
    x = np.array(q["x"], dtype=np.float64)
    y, _ = signal.lfilter(b, a, x, zi=signal.lfilter_zi(b, a) * x[0])
    err = np.max(np.abs(np.array(q["y"]) - y))
    check(what + " run", err < 1e-6, err)

floats = np.array(values["binary16"]["floats"], dtype=np.uint32).view(np.float32)
ours = np.array(values["binary16"]["halves"], dtype=np.uint16)
with np.errstate(over="ignore", invalid="ignore"):
    theirs = floats.astype(np.float16).view(np.uint16)
differ = np.nonzero(ours != theirs)[0]
check("binary16", len(differ) == 0,
      ", ".join(f"{floats[i]!r} ({floats.view(np.uint32)[i]:#010x}): {ours[i]:#06x} vs {theirs[i]:#06x}" for i in differ[:10]))
named = {1.0 + 2.0 ** -11: 0x3C00, 2.0 ** -24: 0x0001, 65504.0: 0x7BFF, 65520.0: 0x7C00, -0.0: 0x8000}
for value, bits in named.items():
    got = np.array([value], dtype=np.float32).astype(np.float16).view(np.uint16)[0]
    check(f"numpy's own {value}", got == bits, hex(got))
check("NaN among the inputs", np.isnan(floats).any())

for f in failures:
    print("FAIL", f)
print(f"{'FAILED' if failures else 'passed'}: the television's numbers against NumPy and SciPy ({len(failures)} failures)")
sys.exit(1 if failures else 0)
