#!/usr/bin/env python3
"""Writes the short alert sounds in resources/sounds/ (16-bit mono WAV).

They are synthesised here, so Pindle ships no recorded sound of anyone
else's. Run it again after changing a recipe; the files are kept in git.
"""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parent.parent / "resources" / "sounds"


def tone(freq, seconds, decay=6.0, harmonics=((1, 1.0),), attack=0.004, bend=0.0, vibrato=0.0):
    samples = []
    count = int(RATE * seconds)
    phase = [0.0] * len(harmonics)
    for i in range(count):
        t = i / RATE
        f = freq * (1 + bend * t) * (1 + vibrato * math.sin(2 * math.pi * 5 * t))
        value = 0.0
        for k, (multiple, weight) in enumerate(harmonics):
            phase[k] += 2 * math.pi * f * multiple / RATE
            value += weight * math.sin(phase[k])
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        samples.append(value * envelope)
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def noise(seconds, decay=5.0, smooth=0.85):
    rng = random.Random(7)
    out, last = [], 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * 3 * min(1.0, t / 0.03) * math.exp(-decay * t))
    return out


def mix(*parts):
    length = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(length)]


def seq(*parts):
    out = []
    for part in parts:
        out.extend(part)
    return out


BELL = ((1, 1.0), (2.76, 0.35), (5.4, 0.15))
RECIPES = {
    "Basso": lambda: tone(98, 0.45, decay=7, harmonics=((1, 1.0), (2, 0.5), (3, 0.2))),
    "Blow": lambda: noise(0.5, decay=6),
    "Bottle": lambda: tone(392, 0.35, decay=9, harmonics=((1, 1.0), (3, 0.15)), bend=0.4),
    "Frog": lambda: seq(tone(180, 0.09, decay=18, harmonics=((1, 1), (3, 0.4), (5, 0.2))), silence(0.04),
                        tone(170, 0.12, decay=14, harmonics=((1, 1), (3, 0.4), (5, 0.2)))),
    "Funk": lambda: seq(tone(330, 0.12, decay=12, harmonics=((1, 1), (2, 0.3))),
                        tone(247, 0.25, decay=9, harmonics=((1, 1), (2, 0.3)))),
    "Glass": lambda: tone(1568, 0.9, decay=5, harmonics=BELL),
    "Hero": lambda: seq(*(tone(f, 0.11, decay=10, harmonics=((1, 1), (2, 0.2))) for f in (523, 659, 784)),
                        tone(1047, 0.45, decay=5, harmonics=((1, 1), (2, 0.2)))),
    "Morse": lambda: seq(tone(800, 0.07, decay=2), silence(0.05), tone(800, 0.07, decay=2), silence(0.05),
                         tone(800, 0.16, decay=2)),
    "Ping": lambda: tone(1319, 0.6, decay=7, harmonics=BELL),
    "Pop": lambda: tone(620, 0.09, decay=40, bend=-2.0),
    "Purr": lambda: [s * (0.6 + 0.4 * math.sin(2 * math.pi * 22 * i / RATE))
                     for i, s in enumerate(tone(70, 0.5, decay=3, harmonics=((1, 1), (2, 0.6), (3, 0.3))))],
    "Sosumi": lambda: seq(tone(880, 0.12, decay=10, harmonics=BELL), tone(660, 0.3, decay=8, harmonics=BELL)),
    "Submarine": lambda: tone(587, 0.9, decay=3.5, harmonics=((1, 1), (2, 0.25)), vibrato=0.01),
    "Tink": lambda: tone(2637, 0.18, decay=25, harmonics=BELL),
}


def write(name, samples):
    peak = max(abs(s) for s in samples) or 1.0
    frames = b"".join(struct.pack("<h", int(0.6 * 32767 * s / peak)) for s in samples)
    with wave.open(str(OUT / f"{name}.wav"), "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(frames)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, recipe in RECIPES.items():
        write(name, recipe())


if __name__ == "__main__":
    main()
