"""Holds a recording of the sink against demo-capture's sound of the same
music: sound_match.py RECORDING.wav CAPTURE.wav

Both are 16-bit PCM at one rate. The capture's 4 to 18 s is found in the
recording by cross-correlation (long enough that the music's repeated
patterns cannot be taken for one another); then each of three 2-second
pieces (at 4, 10 and 16 s) is looked for within half a second of where
that puts it and must be there within 10 ms (no gap, no drift, no change
of speed). Lined up, the recording must have the capture's level within
1 dB and a correlation above 0.99 (the same samples, not merely similar
music). Prints the figures; status 1 when a check fails."""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path) as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return w.getframerate(), frames.reshape(-1, w.getnchannels()).mean(axis=1)


def place_of(piece, recording):
    size = 1 << (len(recording) + len(piece) - 1).bit_length()
    spectrum = np.fft.rfft(recording, size) * np.conj(np.fft.rfft(piece, size))
    correlation = np.fft.irfft(spectrum, size)[: len(recording) - len(piece)]
    return int(np.argmax(correlation))


def main():
    rate, recording = read(sys.argv[1])
    capture_rate, capture = read(sys.argv[2])
    if rate != capture_rate:
        print(f"the recording is at {rate} Hz, the capture at {capture_rate} Hz")
        return 1
    if len(capture) < 18 * rate:
        print("the capture is shorter than 18 s")
        return 1
    offset = place_of(capture[4 * rate : 18 * rate], recording) - 4 * rate
    if offset < 0 or offset + 18 * rate > len(recording):
        print("FAIL: the recording does not hold the capture's 4 to 18 s")
        return 1
    failed = False
    slack = rate // 2
    for start in (4, 10, 16):
        near = recording[offset + start * rate - slack : offset + (start + 2) * rate + slack]
        moved = place_of(capture[start * rate : (start + 2) * rate], near) - slack
        print(f"the piece at {start} s: {1000 * moved / rate:+.1f} ms from where the whole puts it")
        if abs(moved) > rate // 100:
            print("FAIL: a gap, a drift or a wrong speed")
            failed = True
    heard = recording[offset + 4 * rate : offset + 18 * rate]
    made = capture[4 * rate : 18 * rate]
    level = 20 * np.log10(np.sqrt((heard**2).mean()) / np.sqrt((made**2).mean()))
    correlation = (heard * made).sum() / np.sqrt((heard**2).sum() * (made**2).sum())
    print(f"level against the capture {level:+.2f} dB, correlation {correlation:.4f}")
    if abs(level) > 1.0:
        print("FAIL: the level differs by more than 1 dB")
        failed = True
    if correlation < 0.99:
        print("FAIL: the recording is not the capture's sound")
        failed = True
    return 1 if failed else 0


sys.exit(main())
