#!/usr/bin/env python3
"""Writes the short generated sounds of the standard sound set: each a
few sine tones with a soft attack and decay, 22050 Hz, 16-bit mono."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050

# name: list of (frequency in Hz, length in seconds)
SOUNDS = {
    "bell": [(880, 0.12), (1320, 0.18)],
    "build": [(523, 0.08), (659, 0.08), (784, 0.14)],
    "grow": [(392, 0.08), (523, 0.12)],
    "alarm": [(300, 0.10), (220, 0.10), (300, 0.10)],
    "win": [(659, 0.07), (880, 0.15)],
    "lose": [(330, 0.10), (247, 0.18)],
    "tech": [(784, 0.06), (988, 0.06), (1175, 0.14)],
    "treaty": [(440, 0.10), (554, 0.10), (659, 0.10)],
    "move": [(180, 0.06)],
    "fight": [(140, 0.05), (110, 0.05), (90, 0.08)],
    "start": [(262, 0.15), (330, 0.15), (392, 0.15), (523, 0.30)],
    "quit": [(523, 0.10), (392, 0.10), (262, 0.18)],
}


def tone(freq, seconds):
    n = int(RATE * seconds)
    fade = max(1, int(RATE * 0.01))
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - i) / fade)
        out.append(int(12000 * env * math.sin(2 * math.pi * freq * i / RATE)))
    return out


def main(directory):
    for name, notes in SOUNDS.items():
        samples = []
        for freq, seconds in notes:
            samples += tone(freq, seconds)
        with wave.open(str(Path(directory) / f"{name}.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack(f"<{len(samples)}h", *samples))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
