#!/usr/bin/env python3
"""Makes the game's four sounds in resources/Sounds/:

  BgMusic.ogg    a light looping tune: mallet arpeggios, a soft pad, a round bass, an
                 electric-piano melody with an echo, and a soft kick, snare and shaker.
                 It loops without a seam: every note tail, the echo and the reverb carry over
                 from the end of the loop into its start.
  Create.ogg     a soft bubble "bloop" with a small mallet chime, for a drawn shape turning solid.
  Death.ogg      a short falling "poof" with a crunch, for a destroyed shape.
  PassStage.ogg  a bright rising mallet jingle into a shimmering chord, for a finished level.

The notes are synthesised here with the Python standard library only (so the output is the same
on every machine: a fixed random seed); sox adds the room reverb and encodes Ogg Vorbis.

  tools/sounds/make_sounds.py [--out DIR] [--only NAME ...] [--spectrograms DIR]

Needs python3 and sox (with its Ogg Vorbis format: libsox-fmt-all or libsox-fmt-base on Debian).
"""

import argparse
import array
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

SR = 44100
TAU = 2.0 * math.pi


# ----------------------------------------------------------------------------- pitches

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def hz(name):
    """'C4' -> 261.63 Hz; sharps as 'F#4', flats as 'Bb3'."""
    letter = name[0]
    rest = name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    midi = 12 * (octave + 1) + NOTE_INDEX[letter] + shift
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


# ----------------------------------------------------------------------------- mixing

class Bus:
    """A stereo buffer. A looping bus wraps writes past its end to its start, so note tails
    carry over the loop point exactly as they will when the file is played in a loop."""

    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * SR))
        self.loop = loop
        self.left = array.array("d", bytes(8 * self.n))
        self.right = array.array("d", bytes(8 * self.n))

    def add(self, mono, at_seconds, gain=1.0, pan=0.0):
        """Adds a mono signal at a time, panned -1 (left) .. 1 (right) at equal power."""
        angle = (pan + 1.0) * math.pi / 4.0
        gl = gain * math.cos(angle) * math.sqrt(2.0)
        gr = gain * math.sin(angle) * math.sqrt(2.0)
        start = int(round(at_seconds * SR))
        left, right, n = self.left, self.right, self.n
        if self.loop:
            for i, v in enumerate(mono):
                j = (start + i) % n
                left[j] += v * gl
                right[j] += v * gr
        else:
            end = min(n, start + len(mono))
            for j in range(max(0, start), end):
                v = mono[j - start]
                left[j] += v * gl
                right[j] += v * gr

    def add_stereo(self, pair, at_seconds, gain=1.0):
        start = int(round(at_seconds * SR))
        ls, rs = pair
        n = self.n
        for i in range(len(ls)):
            j = (start + i) % n if self.loop else start + i
            if 0 <= j < n:
                self.left[j] += ls[i] * gain
                self.right[j] += rs[i] * gain

    def mix_into(self, other, gain=1.0):
        for j in range(min(self.n, other.n)):
            other.left[j] += self.left[j] * gain
            other.right[j] += self.right[j] * gain

    def peak(self):
        return max(max(map(abs, self.left), default=0.0), max(map(abs, self.right), default=0.0))

    def write_f32(self, path, repeats=1):
        out = array.array("f", bytes(4 * 2 * self.n))
        out[0::2] = array.array("f", self.left)
        out[1::2] = array.array("f", self.right)
        with open(path, "wb") as f:
            for _ in range(repeats):
                out.tofile(f)


def echo(bus, delay_seconds, feedback, wet, lowpass_hz):
    """A feedback echo with a darkening repeat, in place. On a looping bus the echo runs round
    the loop twice so that the repeats leaving the end come back in at the start."""
    d = int(round(delay_seconds * SR))
    a = 1.0 - math.exp(-TAU * lowpass_hz / SR)
    for ch in (bus.left, bus.right):
        n = len(ch)
        dry = array.array("d", ch)
        line = array.array("d", bytes(8 * n))
        state = 0.0
        passes = 2 if bus.loop else 1
        for p in range(passes):
            for i in range(n):
                k = i - d
                if k < 0:
                    if not bus.loop:
                        back = 0.0
                    else:
                        back = line[k + n]
                else:
                    back = line[k]
                state += a * (back - state)
                line[i] = dry[i] + feedback * state
                if p == passes - 1:
                    ch[i] = dry[i] + wet * state


# ----------------------------------------------------------------------------- envelopes

def env_perc(t, attack, decay):
    """Fast rise, exponential fall."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def release_gate(t, hold, release):
    """1 while held, then a smooth exponential fade over about `release` seconds."""
    if t <= hold:
        return 1.0
    return math.exp(-(t - hold) * 5.0 / release)


# ----------------------------------------------------------------------------- instruments

def mallet(freq, vel=1.0, decay=0.42, bright=1.0):
    """Marimba-like bar: a fundamental and the bar's inharmonic partials, a soft knock."""
    length = min(2.0, decay * 6.0)
    n = int(length * SR)
    partials = ((1.0, 1.0, decay), (3.93, 0.28 * bright, decay * 0.22), (9.2, 0.07 * bright, decay * 0.07))
    out = [0.0] * n
    w = [TAU * freq * r / SR for r, _, _ in partials]
    for i in range(n):
        t = i / SR
        v = 0.0
        for (r, amp, dec), wi in zip(partials, w):
            if r * freq > 16000:
                continue
            v += amp * env_perc(t, 0.0015, dec) * math.sin(wi * i)
        out[i] = v * vel
    return out


def epiano(freq, vel, hold):
    """Two-operator FM electric piano: a warm body whose brightness fades, and a tine click."""
    release = 0.35
    n = int((hold + release + 0.05) * SR)
    out = [0.0] * n
    wc = TAU * freq / SR
    wt = TAU * freq * 14.0 / SR
    for i in range(n):
        t = i / SR
        index = 1.1 * math.exp(-t / 0.35) + 0.35
        body = math.sin(wc * i + index * vel * math.sin(wc * i))
        tine = 0.09 * math.exp(-t / 0.025) * math.sin(wt * i)
        amp = env_perc(t, 0.004, 1.1) * release_gate(t, hold, release)
        out[i] = (body + tine) * amp * vel
    return out


def wavetable(harmonics, size=2048):
    table = [0.0] * (size + 1)
    for k, amp in harmonics:
        for i in range(size):
            table[i] += amp * math.sin(TAU * k * i / size)
    peak = max(abs(x) for x in table[:size]) or 1.0
    for i in range(size):
        table[i] /= peak
    table[size] = table[0]
    return table


PAD_TABLE = wavetable([(k, 1.0 / k ** 1.7) for k in range(1, 9)])


def pad_voice(freq, hold, attack=0.35, release=0.9, cutoff=1800.0):
    """One detuned voice of the pad: a soft harmonic wave through a gentle low-pass."""
    n = int((hold + release) * SR)
    out = [0.0] * n
    size = len(PAD_TABLE) - 1
    step = freq * size / SR
    phase = random.random() * size
    a = 1.0 - math.exp(-TAU * cutoff / SR)
    y = 0.0
    table = PAD_TABLE
    for i in range(n):
        t = i / SR
        ip = int(phase)
        frac = phase - ip
        x = table[ip] + (table[ip + 1] - table[ip]) * frac
        y += a * (x - y)
        rise = min(1.0, t / attack)
        rise = rise * rise * (3 - 2 * rise)
        out[i] = y * rise * release_gate(t, hold, release)
        phase += step
        if phase >= size:
            phase -= size
    return out


def bass(freq, vel, hold):
    """Round electric-bass pluck: sine with a little second and third harmonic."""
    release = 0.12
    n = int((hold + release) * SR)
    out = [0.0] * n
    w = TAU * freq / SR
    for i in range(n):
        t = i / SR
        tone = math.sin(w * i) + 0.3 * math.exp(-t / 0.15) * math.sin(2 * w * i) + 0.1 * math.sin(3 * w * i)
        out[i] = tone * env_perc(t, 0.006, 0.55) * release_gate(t, hold, release) * vel
    return out


def kick(vel=1.0):
    n = int(0.32 * SR)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / SR
        f = 48.0 + 95.0 * math.exp(-t / 0.035)
        phase += TAU * f / SR
        out[i] = math.sin(phase) * env_perc(t, 0.002, 0.11) * vel
    return out


class Noise:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def __call__(self):
        return self.rng.uniform(-1.0, 1.0)


def svf_bandpass(signal, center, q):
    """Chamberlin state-variable band-pass; center may be a number or a function of time."""
    low = band = 0.0
    out = [0.0] * len(signal)
    damp = 1.0 / q
    for i, x in enumerate(signal):
        fc = center(i / SR) if callable(center) else center
        f = 2.0 * math.sin(math.pi * min(fc, SR / 6.0) / SR)
        high = x - low - damp * band
        band += f * high
        low += f * band
        out[i] = band
    return out


def lowpass(signal, cutoff):
    """One-pole low-pass; cutoff may be a function of time."""
    y = 0.0
    out = [0.0] * len(signal)
    for i, x in enumerate(signal):
        fc = cutoff(i / SR) if callable(cutoff) else cutoff
        a = 1.0 - math.exp(-TAU * fc / SR)
        y += a * (x - y)
        out[i] = y
    return out


def highpass(signal, cutoff):
    low = lowpass(signal, cutoff)
    return [x - l for x, l in zip(signal, low)]


def snare(noise, vel=1.0):
    """Soft brushed snare: band-passed noise over a short tonal body."""
    n = int(0.22 * SR)
    raw = [noise() * env_perc(i / SR, 0.001, 0.06) for i in range(n)]
    hiss = svf_bandpass(raw, 2400.0, 0.9)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        body = 0.45 * math.sin(TAU * 185.0 * t) * env_perc(t, 0.001, 0.035)
        out[i] = (hiss[i] * 1.2 + body) * vel
    return out


def shaker(noise, vel=1.0):
    n = int(0.09 * SR)
    raw = [noise() * env_perc(i / SR, 0.004, 0.018) for i in range(n)]
    return [x * vel for x in highpass(raw, 6500.0)]


# ----------------------------------------------------------------------------- sox helpers

def sox(*args):
    # -R: repeatable mode, a fixed seed for dither and for the Ogg stream serial number, so the
    # same notes give the same bytes on every run (tools/check-generated relies on it).
    cmd = ["sox", "-R", "-q", "-V1"] + [str(a) for a in args]
    subprocess.run(cmd, check=True)


def stat(path):
    """Peak and RMS amplitude of a file, from `sox FILE -n stat`."""
    res = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True)
    values = {}
    for line in res.stderr.splitlines():
        if ":" in line:
            key, _, val = line.partition(":")
            try:
                values[key.strip()] = float(val.split()[0])
            except (ValueError, IndexError):
                pass
    return values


def encode(raw, out_path, quality, seconds=None, fade_out=0.0, reverb=None, norm_db=-1.0,
           eq=(), repeats=1, take_middle=False, cycle_seconds=None):
    """Raw stereo float -> (eq, reverb) -> normalised Ogg Vorbis.

    take_middle: the raw file holds three copies of a loop; the reverberated middle copy is
    the steady state of the loop, with the reverb of its own end already in its start."""
    with tempfile.TemporaryDirectory() as tmp:
        wet = os.path.join(tmp, "wet.wav")
        effects = []
        for e in eq:
            effects += list(e)
        if reverb:
            effects += ["reverb"] + [str(x) for x in reverb]
        if take_middle:
            effects += ["trim", "%.6f" % cycle_seconds, "%.6f" % cycle_seconds]
        elif seconds is not None:
            effects += ["trim", "0", "%.6f" % seconds]
        if fade_out > 0:
            effects += ["fade", "t", "0", "-0", "%.4f" % fade_out]
        sox("-t", "f32", "-r", SR, "-c", 2, raw, "-b", "32", "-e", "floating-point", wet, *effects)
        # Normalise last, a little under full scale: the encoder's ringing adds to peaks.
        sox(wet, "-C", quality, out_path, "gain", "-n", norm_db)


# ----------------------------------------------------------------------------- the music

BPM = 100.0
BEAT = 60.0 / BPM
BAR = 4 * BEAT

# C | Am | F | G | C | Am | Dm7 | G7 -> back to C
CHORDS = [
    ("C2", ["C4", "E4", "G4"], ["C4", "G4", "E4", "G4", "C5", "G4", "E4", "G4"]),
    ("A1", ["A3", "C4", "E4"], ["A3", "E4", "C4", "E4", "A4", "E4", "C4", "E4"]),
    ("F1", ["A3", "C4", "F4"], ["F4", "C4", "A3", "C4", "F4", "A4", "F4", "C4"]),
    ("G1", ["B3", "D4", "G4"], ["G4", "D4", "B3", "D4", "G4", "B4", "G4", "D4"]),
    ("C2", ["C4", "E4", "G4"], ["C4", "G4", "E4", "G4", "C5", "G4", "E4", "G4"]),
    ("A1", ["A3", "C4", "E4"], ["A3", "E4", "C4", "E4", "A4", "E4", "C4", "E4"]),
    ("D2", ["A3", "C4", "D4", "F4"], ["D4", "A4", "F4", "A4", "D5", "A4", "F4", "C4"]),
    ("G1", ["B3", "D4", "F4", "G4"], ["G4", "D4", "B3", "D4", "F4", "D4", "B3", "D4"]),
]

# (bar, beat, length in beats, note)
MELODY = [
    (0, 0.0, 1.0, "E5"), (0, 1.0, 0.5, "G5"), (0, 1.5, 0.5, "E5"), (0, 2.0, 0.5, "D5"), (0, 2.5, 0.5, "C5"),
    (0, 3.0, 1.0, "D5"),
    (1, 0.0, 1.5, "E5"), (1, 1.5, 0.5, "C5"), (1, 2.0, 1.5, "A4"), (1, 3.5, 0.5, "C5"),
    (2, 0.0, 1.0, "A5"), (2, 1.0, 0.5, "G5"), (2, 1.5, 0.5, "F5"), (2, 2.0, 0.5, "E5"), (2, 2.5, 0.5, "F5"),
    (2, 3.0, 1.0, "A5"),
    (3, 0.0, 1.5, "G5"), (3, 1.5, 0.5, "D5"), (3, 2.0, 1.5, "B4"), (3, 3.5, 0.5, "D5"),
    (4, 0.0, 1.0, "E5"), (4, 1.0, 0.5, "G5"), (4, 1.5, 1.0, "C6"), (4, 2.5, 0.5, "B5"), (4, 3.0, 1.0, "G5"),
    (5, 0.0, 1.0, "A5"), (5, 1.0, 0.5, "G5"), (5, 1.5, 0.5, "E5"), (5, 2.0, 1.0, "C5"), (5, 3.0, 0.5, "E5"),
    (5, 3.5, 0.5, "D5"),
    (6, 0.0, 1.0, "F5"), (6, 1.0, 0.5, "E5"), (6, 1.5, 0.5, "D5"), (6, 2.0, 1.0, "A5"), (6, 3.0, 1.0, "F5"),
    (7, 0.0, 1.5, "G5"), (7, 1.5, 0.5, "F5"), (7, 2.0, 1.0, "D5"), (7, 3.0, 0.5, "B4"), (7, 3.5, 0.5, "D5"),
]


def make_music(work):
    rng = random.Random(7)
    random.seed(11)  # pad phases
    loop = len(CHORDS) * BAR
    mix = Bus(loop, loop=True)
    lead = Bus(loop, loop=True)
    noise = Noise(5)

    def humanize(t):
        return t + rng.uniform(-0.004, 0.004)

    def vel(v, spread=0.08):
        return v * (1.0 + rng.uniform(-spread, spread))

    for bar, (root, chord, arp) in enumerate(CHORDS):
        t0 = bar * BAR
        # Pad: each chord note on a centre voice and two detuned voices spread left and right.
        for note in chord:
            f = hz(note)
            for cents, pan, g in ((0, 0.0, 0.5), (-7, -0.7, 0.35), (7, 0.7, 0.35)):
                mix.add(pad_voice(f * 2 ** (cents / 1200.0), BAR - 0.1), t0, gain=0.045 * g, pan=pan)
        # Mallet arpeggio in eighths, accent on the beat.
        for k, note in enumerate(arp):
            accent = 1.0 if k % 2 == 0 else 0.75
            pan = -0.35 + 0.1 * math.sin(k)
            mix.add(mallet(hz(note), vel(accent), decay=0.38), humanize(t0 + k * BEAT / 2), gain=0.16, pan=pan)
        # Bass: root on 1, octave up on the "and" of 2, root on 3, passing eighth before the next bar.
        rf = hz(root)
        pattern = ((0.0, 1.4, rf, 1.0), (1.5, 0.4, rf * 2, 0.7), (2.0, 1.4, rf, 0.95), (3.5, 0.4, rf * 1.5, 0.65))
        for beat, length, f, v in pattern:
            mix.add(bass(f, vel(v, 0.05), length * BEAT), humanize(t0 + beat * BEAT), gain=0.30, pan=0.0)
        # Drums: soft kick on 1 and 3 (and a ghost before 3), brushed snare on 2 and 4, shaker eighths.
        for beat, v in ((0.0, 1.0), (1.75, 0.35), (2.0, 0.85)):
            mix.add(kick(vel(v, 0.05)), t0 + beat * BEAT, gain=0.42, pan=0.0)
        for beat in (1.0, 3.0):
            mix.add(snare(noise, vel(1.0, 0.1)), humanize(t0 + beat * BEAT), gain=0.13, pan=0.1)
        for k in range(8):
            v = 0.55 if k % 2 == 0 else 1.0
            mix.add(shaker(noise, vel(v, 0.2)), humanize(t0 + k * BEAT / 2), gain=0.10, pan=0.45)

    for bar, beat, length, note in MELODY:
        t = bar * BAR + beat * BEAT
        lead.add(epiano(hz(note), vel(0.85, 0.06), length * BEAT * 0.92), humanize(t), gain=0.24, pan=0.15)
    # A dotted-eighth echo on the melody, darker with each repeat.
    echo(lead, BEAT * 0.75, feedback=0.32, wet=0.28, lowpass_hz=3200.0)
    lead.mix_into(mix)

    raw = os.path.join(work, "music.f32")
    mix.write_f32(raw, repeats=3)
    return raw, loop


# ----------------------------------------------------------------------------- the effects

def make_create(work):
    """Bubble bloop: a sine that rises and settles, a tiny pop, and a soft two-note chime."""
    bus = Bus(0.7)
    n = int(0.22 * SR)
    bloop = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / SR
        f = 260.0 + 420.0 * (1.0 - math.exp(-t / 0.03))  # 260 -> 680 Hz, fast then settling
        phase += TAU * f / SR
        bloop[i] = (math.sin(phase) + 0.22 * math.sin(2 * phase)) * env_perc(t, 0.003, 0.055)
    bus.add(bloop, 0.0, gain=0.75)
    # The pop: a few milliseconds of bright noise.
    noise = Noise(21)
    click = svf_bandpass([noise() * env_perc(i / SR, 0.0005, 0.004) for i in range(int(0.02 * SR))], 3000.0, 1.5)
    bus.add(click, 0.0, gain=0.35)
    # A chime a fifth apart, just after the bloop, for a pleasant "done" feel.
    bus.add(mallet(hz("G5"), 0.8, decay=0.16), 0.035, gain=0.30, pan=-0.2)
    bus.add(mallet(hz("D6"), 0.6, decay=0.12), 0.06, gain=0.22, pan=0.25)
    raw = os.path.join(work, "create.f32")
    bus.write_f32(raw)
    return raw


def make_death(work):
    """A falling, slightly crunchy tone over a noise poof that closes down, and a low thump."""
    bus = Bus(0.9)
    noise = Noise(33)
    # Falling tone: a soft-clipped triangle from 640 Hz down to 110 Hz.
    n = int(0.42 * SR)
    tone = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / SR
        f = 110.0 + 530.0 * math.exp(-t / 0.12)
        phase += f / SR
        tri = 4.0 * abs((phase % 1.0) - 0.5) - 1.0
        tone[i] = math.tanh(2.2 * tri) * env_perc(t, 0.004, 0.13)
    bus.add(lowpass(tone, 2600.0), 0.0, gain=0.45, pan=0.0)
    # The poof: noise through a band-pass that sweeps down as it fades.
    m = int(0.55 * SR)
    raw_noise = [noise() * env_perc(i / SR, 0.006, 0.12) for i in range(m)]
    poof = svf_bandpass(raw_noise, lambda t: 300.0 + 3800.0 * math.exp(-t / 0.09), 1.2)
    bus.add(poof, 0.0, gain=0.9, pan=0.0)
    # Crunch: short grains of crushed noise in the first tenth of a second.
    rng = random.Random(34)
    t = 0.0
    while t < 0.11:
        g = int(rng.uniform(0.004, 0.009) * SR)
        grain = [math.copysign(1.0, noise()) * 0.5 * env_perc(i / SR, 0.0005, 0.003) for i in range(g)]
        bus.add(svf_bandpass(grain, rng.uniform(1500.0, 3500.0), 2.0), t, gain=0.55 * (1.0 - t / 0.14),
                pan=rng.uniform(-0.4, 0.4))
        t += rng.uniform(0.014, 0.028)
    # Low thump under it all.
    thump = [math.sin(TAU * (70.0 + 60.0 * math.exp(-i / SR / 0.02)) * i / SR) * env_perc(i / SR, 0.002, 0.07)
             for i in range(int(0.3 * SR))]
    bus.add(thump, 0.0, gain=0.5)
    raw = os.path.join(work, "death.f32")
    bus.write_f32(raw)
    return raw


def make_pass_stage(work):
    """A rising C major arpeggio on mallets and piano into a held, shimmering chord with sparkles."""
    bus = Bus(2.6)
    steps = ["C5", "E5", "G5", "C6"]
    gap = 0.095
    for k, note in enumerate(steps):
        pan = -0.4 + 0.27 * k
        bus.add(mallet(hz(note), 1.0, decay=0.3), k * gap, gain=0.26, pan=pan)
        bus.add(epiano(hz(note), 0.7, 0.12), k * gap, gain=0.16, pan=pan)
    land = len(steps) * gap
    # The landing chord: piano, mallet doubling an octave up, and a soft pad underneath.
    chord = ["C5", "E5", "G5", "D6", "E6"]
    for k, note in enumerate(chord):
        pan = -0.5 + 0.25 * k
        bus.add(epiano(hz(note), 0.75, 0.9), land, gain=0.12, pan=pan)
        bus.add(mallet(hz(note) * 2, 0.6, decay=0.5), land + 0.01 * k, gain=0.07, pan=-pan)
    random.seed(12)
    for note in ("C4", "G4", "C5", "E5"):
        for cents, pan in ((-8, -0.6), (8, 0.6)):
            bus.add(pad_voice(hz(note) * 2 ** (cents / 1200.0), 0.8, attack=0.12, release=0.9, cutoff=2600.0),
                    land, gain=0.05, pan=pan)
    # Sparkles: quick high mallet notes from the C major pentatonic, scattered over the chord.
    rng = random.Random(44)
    sparkle = ["C7", "D7", "E7", "G7", "A7"]
    t = land + 0.05
    while t < land + 0.9:
        note = sparkle[rng.randrange(len(sparkle))]
        bus.add(mallet(hz(note), rng.uniform(0.4, 0.8), decay=0.08, bright=0.5), t, gain=0.06,
                pan=rng.uniform(-0.8, 0.8))
        t += rng.uniform(0.05, 0.11)
    # A kick and a soft cymbal-like wash on the landing.
    bus.add(kick(0.8), land, gain=0.35)
    noise = Noise(45)
    wash = highpass([noise() * env_perc(i / SR, 0.003, 0.35) for i in range(int(1.2 * SR))], 7000.0)
    bus.add(wash, land, gain=0.10, pan=0.2)
    raw = os.path.join(work, "pass.f32")
    bus.write_f32(raw)
    return raw


# ----------------------------------------------------------------------------- main

LIMITS = {"BgMusic": 400 * 1024, "Create": 30 * 1024, "Death": 30 * 1024, "PassStage": 40 * 1024}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "resources", "Sounds"))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=default_out, help="output folder (default: resources/Sounds)")
    parser.add_argument("--only", nargs="*", choices=sorted(LIMITS), help="make only these sounds")
    parser.add_argument("--spectrograms", help="also write a spectrogram PNG of each sound into this folder")
    args = parser.parse_args()
    if not shutil.which("sox"):
        sys.exit("make_sounds: sox is not installed (scripts/setup installs it)")
    os.makedirs(args.out, exist_ok=True)
    wanted = args.only or sorted(LIMITS)
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for name in wanted:
            out = os.path.join(args.out, name + ".ogg")
            if name == "BgMusic":
                raw, loop = make_music(work)
                encode(raw, out, quality=3, reverb=(28, 55, 70, 100, 8, -5),
                       eq=(("highpass", "28"), ("equalizer", "3200", "1.2q", "-1.5")),
                       take_middle=True, cycle_seconds=loop, norm_db=-1.5)
            elif name == "Create":
                encode(make_create(work), out, quality=4, seconds=0.5, fade_out=0.2, reverb=(22, 60, 35, 80, 0, -8))
            elif name == "Death":
                encode(make_death(work), out, quality=4, seconds=0.7, fade_out=0.25, reverb=(25, 60, 40, 80, 0, -8),
                       norm_db=-2.0)
            elif name == "PassStage":
                encode(make_pass_stage(work), out, quality=4, seconds=2.3, fade_out=0.6,
                       reverb=(40, 50, 60, 100, 0, -5))
            info = stat(out)
            size = os.path.getsize(out)
            peak = max(abs(info.get("Maximum amplitude", 0.0)), abs(info.get("Minimum amplitude", 0.0)))
            print("%-10s %6.2f s  %6.1f KB  peak %.3f  rms %.3f" %
                  (name, info.get("Length (seconds)", 0.0), size / 1024.0, peak, info.get("RMS     amplitude", 0.0)))
            if size > LIMITS[name]:
                print("  too large: limit %d KB" % (LIMITS[name] // 1024))
                failed = True
            if peak >= 0.999:
                print("  clips: peak at full scale")
                failed = True
            if args.spectrograms:
                os.makedirs(args.spectrograms, exist_ok=True)
                png = os.path.join(args.spectrograms, name + ".png")
                sox(out, "-n", "remix", "-", "spectrogram", "-o", png, "-t", name, "-x", "1200", "-Y", "500")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
