#!/usr/bin/python3
"""Offsets between picture and sound for the show's white flashes.

    offsets.py REF_DIR RUN_DIR

REF_DIR holds demo-capture's frame-exact reference: frames/ (every display
frame as a PNG), syncs.csv (--syncs) and sound.wav (--wav). RUN_DIR holds one
run of demo in a window: picture.txt (picture_watch), monitor.raw and
monitor.times (monitor_record).

For each sync after which the reference's picture turns white, with d the
display frame whose sound holds the sync's sample (the capture's log gives
it; the sync reaches the scene as that frame ends) and f the frame the white
is shown in, the scene's own reaction is (f - d - 1) display frames. In the
run, the sync's
sample is found in the sink's monitor (the recording is lined up with the
reference sound), and the time the sink played it (H) is read off the
earliest arrivals of the monitor's pieces; the picture's white (P) is the
first time the screen's middle row turned white near H. The offset is
A = P - H - (f - d - 1) * period: positive when the picture comes after the
sound; a sync acted on within one display frame after it is heard, shown
at once, gives 0 to 14.3 ms.
"""
import bisect
import csv
import os
import statistics
import sys
import wave

import numpy
from PIL import Image

PERIOD = 800.0 * 449.0 / 25.175e6  # one display frame, seconds
RATE = 44100
REF_ROW = 100  # the middle row of the 320x200 picture (240 of the window)
WHITE = 200  # mean row brightness (0..255) taken for white
RISE = 60  # a flash: the row brightens by at least this much at once
ARRIVAL_WINDOW = 2.0  # seconds of the monitor's arrivals either side of a frame
MATCH_FRAMES = 8192  # the stretch of sound from a sync's sample that is looked for in the monitor
SEARCH_SECONDS = 1.0  # how far from where the flash before says it is


def reference_brightness(frames_dir):
    names = sorted(n for n in os.listdir(frames_dir) if n.endswith(".png"))
    values = []
    for name in names:
        image = Image.open(os.path.join(frames_dir, name)).convert("RGB")
        width = image.width
        total = 0
        for x in range(width):
            r, g, b = image.getpixel((x, REF_ROW))
            total += r + g + b
        values.append(total / (3 * width))
    return values


def reference_flashes(frames_dir, syncs_csv):
    """(sample, the scene's reaction in display frames) per flash."""
    brightness = reference_brightness(frames_dir)
    syncs = []
    with open(syncs_csv) as f:
        for row in csv.DictReader(f):
            syncs.append((int(row["frame"]), int(row["sample"])))
    flashes = []
    for frame in range(1, len(brightness)):
        if brightness[frame] >= WHITE and brightness[frame] - brightness[frame - 1] >= RISE:
            # The latest sync at or before this frame made it.
            made = [s for s in syncs if s[0] <= frame]
            if not made:
                continue
            during, sample = made[-1]
            reaction = frame - during - 1
            if reaction <= 3:
                flashes.append((sample, reaction))
    return flashes


def left_channel(data):
    """The left channel of 16-bit little-endian stereo, as floats."""
    return numpy.frombuffer(data, dtype="<i2")[0::2].astype(numpy.float64)


def find_in(monitor, reference, sample, guess, reach=SEARCH_SECONDS):
    """The monitor frame holding the reference's `sample`, searched within
    `reach` seconds of `guess` by the best match of the sound from there."""
    template = reference[sample : sample + MATCH_FRAMES]
    lo = max(0, int(guess - reach * RATE))
    hi = min(len(monitor), int(guess + reach * RATE) + MATCH_FRAMES)
    segment = monitor[lo:hi]
    if len(template) < MATCH_FRAMES or len(segment) < 2 * MATCH_FRAMES:
        return None
    # Normalised correlation at every lag, through the FFT.
    size = 1 << int(numpy.ceil(numpy.log2(len(segment) + len(template))))
    product = numpy.fft.irfft(numpy.fft.rfft(segment, size) * numpy.conj(numpy.fft.rfft(template, size)), size)
    lags = len(segment) - len(template) + 1
    energy = numpy.convolve(segment * segment, numpy.ones(len(template)), "valid")[:lags]
    score = product[:lags] / numpy.sqrt(numpy.maximum(energy, 1e-9))
    return lo + int(numpy.argmax(score))


class Arrivals:
    """When the sink played a monitor frame: the line at the sample rate
    through the earliest arrival nearby."""

    def __init__(self, path):
        self.times, self.offsets, self.frames = [], [], []
        with open(path) as f:
            for line in f:
                t, frames = line.split()
                self.times.append(float(t))
                self.frames.append(int(frames))
                self.offsets.append(int(frames) - RATE * float(t))

    def played(self, frame):
        # The arrival that brought the frame, then the best line nearby.
        guess_i = min(bisect.bisect_left(self.frames, frame), len(self.times) - 1)
        centre = self.times[guess_i]
        lo = bisect.bisect_left(self.times, centre - ARRIVAL_WINDOW)
        hi = bisect.bisect_right(self.times, centre + ARRIVAL_WINDOW)
        best = max(self.offsets[lo:hi])
        return (frame - best) / RATE


def picture_whites(path):
    """Times at which the middle row turned white."""
    whites = []
    last = 0
    with open(path) as f:
        for line in f:
            t, value = line.split()
            value = int(value)
            if value >= WHITE and value - last >= RISE:
                whites.append(float(t))
            last = value
    return whites


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(fraction * (len(ordered) - 1)))]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    ref_dir, run_dir = sys.argv[1], sys.argv[2]
    flashes = reference_flashes(os.path.join(ref_dir, "frames"), os.path.join(ref_dir, "syncs.csv"))
    with wave.open(os.path.join(ref_dir, "sound.wav")) as w:
        reference = left_channel(w.readframes(w.getnframes()))
    with open(os.path.join(run_dir, "monitor.raw"), "rb") as f:
        monitor = left_channel(f.read())
    arrivals = Arrivals(os.path.join(run_dir, "monitor.times"))
    whites = picture_whites(os.path.join(run_dir, "picture.txt"))
    # The music's first sound, then each flash's sample from the one before:
    # where the stream ran dry the sink played silence, and everything after
    # comes that much later.
    start = int(numpy.argmax(numpy.abs(reference) >= 2000))
    shift = int(numpy.argmax(numpy.abs(monitor) >= 2000)) - start
    offsets, missing = [], 0
    for sample, reaction in flashes:
        found = find_in(monitor, reference, sample, sample + shift)
        if found is None:
            missing += 1
            continue
        shift = found - sample
        heard = arrivals.played(found)
        expected = heard + reaction * PERIOD
        near = [t for t in whites if expected - 0.1 < t < expected + 0.2]
        if not near:
            missing += 1
            continue
        offsets.append((near[0] - expected) * 1000)
    print(f"white-flash syncs in the reference {len(flashes)}, found in the run {len(offsets)}, not found {missing}")
    if offsets:
        early = sum(1 for a in offsets if a < 0)
        print(
            f"offset A ms: median {statistics.median(offsets):+.1f}, p5 {percentile(offsets, 0.05):+.1f}, "
            f"p95 {percentile(offsets, 0.95):+.1f}, min {min(offsets):+.1f}, max {max(offsets):+.1f}; "
            f"early (A < 0) {early} of {len(offsets)}"
        )
        with open(os.path.join(run_dir, "offsets.txt"), "w") as f:
            for a in offsets:
                f.write(f"{a:.3f}\n")


if __name__ == "__main__":
    main()
