#!/usr/bin/python3
"""Composes and encodes brooksong.mp3, the home page's looping music.

A gentle D-major pentatonic tune: soft pads, a music-box melody, a plucked
arpeggio and a round bass, with a little room reverb. 100 bars at 75 BPM make
exactly 320 s; the piece fades in from silence and rings out to silence, so
the loop point has nothing to click on.

Encoded with lame as MPEG-1 Layer III, CBR 192 kbit/s, 48 kHz, joint stereo,
without the Info/Xing header frame (-t), so every frame in the file is one the
decoder plays: 13,336 frames of 1152 samples = 320.064 s.

Needs Debian's python3 with python3-numpy, and lame.
Run: /usr/bin/python3 web/media/make-brooksong.py
"""

import os
import subprocess
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
BPM = 75
BEAT = 60 / BPM
BAR = 4 * BEAT
BARS = 100
MUSIC_SAMPLES = int(round(BARS * BAR * RATE))  # 15,360,000
# lame puts its encoder delay in front and pads the end to a whole frame; one more
# frame of silence at the end lands the file on exactly 13,336 frames
TRAILING_SILENCE = 1152
EXPECTED_FRAMES = 13336

A4 = 440.0
NAMES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def midi(name):
    """'F#4' -> MIDI note number."""
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 69 + NAMES[letter] + shift + 12 * (int(rest) - 4)


def freq(note):
    return A4 * 2 ** ((note - 69) / 12)


# D major pentatonic, as MIDI numbers over the melody's range
PENTA = [n for n in range(midi("D4"), midi("D6") + 1) if (n - midi("D4")) % 12 in (0, 2, 4, 7, 9)]

CHORDS = {
    "D": ("D3", ["D4", "F#4", "A4"]),
    "Bm": ("B2", ["B3", "D4", "F#4"]),
    "G": ("G2", ["G3", "B3", "D4"]),
    "A": ("A2", ["A3", "C#4", "E4"]),
    "Em": ("E3", ["E4", "G4", "B4"]),
    "F#m": ("F#2", ["F#3", "A3", "C#4"]),
}
CHORDS = {name: (midi(root), [midi(t) for t in tones]) for name, (root, tones) in CHORDS.items()}
VERSE = ["D", "Bm", "G", "A", "D", "Bm", "Em", "A"]
BRIDGE = ["G", "A", "F#m", "Bm", "G", "Em", "A", "A"]


class Mix:
    def __init__(self, samples):
        self.left = np.zeros(samples)
        self.right = np.zeros(samples)

    def add(self, start_s, sound, pan=0.0, gain=1.0):
        start = int(round(start_s * RATE))
        end = min(start + len(sound), len(self.left))
        if end <= start:
            return
        part = sound[: end - start] * gain
        # equal-power pan
        angle = (pan + 1) * np.pi / 4
        self.left[start:end] += part * np.cos(angle)
        self.right[start:end] += part * np.sin(angle)


def envelope(n, attack, release, sustain_curve=None):
    env = np.ones(n)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    env[:a] = np.linspace(0, 1, a) ** 2 if a < n else np.linspace(0, 1, n) ** 2
    if r < n:
        env[-r:] *= np.linspace(1, 0, r) ** 2
    if sustain_curve is not None:
        env *= sustain_curve
    return env


def music_box(note, length=2.4):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    f = freq(note)
    tone = (np.sin(2 * np.pi * f * t) * np.exp(-t * 2.2)
            + 0.35 * np.sin(2 * np.pi * 2 * f * t) * np.exp(-t * 4.0)
            + 0.12 * np.sin(2 * np.pi * 4.16 * f * t) * np.exp(-t * 9.0))
    return tone * envelope(n, 0.004, 0.3)


def pluck(note, length=1.2):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    f = freq(note)
    # a softened triangle: odd harmonics falling off fast, the brighter ones dying first
    tone = sum(((-1) ** k) / (2 * k + 1) ** 2 * np.sin(2 * np.pi * (2 * k + 1) * f * t) * np.exp(-t * (3 + 3 * k))
               for k in range(4))
    return tone * envelope(n, 0.006, 0.2)


def pad(notes, length):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    tone = np.zeros(n)
    for note in notes:
        f = freq(note)
        for detune in (-0.12, 0.0, 0.12):
            ff = f * 2 ** (detune / 12)
            phase = np.random.default_rng(note).uniform(0, 2 * np.pi)
            tone += np.sin(2 * np.pi * ff * t + phase) + 0.18 * np.sin(4 * np.pi * ff * t + phase)
    tremolo = 1 + 0.08 * np.sin(2 * np.pi * 0.25 * t)
    return tone * tremolo * envelope(n, length * 0.3, length * 0.35) / (len(notes) * 3)


def bass(note, length):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    f = freq(note)
    tone = np.sin(2 * np.pi * f * t) + 0.25 * np.sin(4 * np.pi * f * t)
    return tone * envelope(n, 0.03, length * 0.5) * np.exp(-t * 0.5)


def nearest_in(options, target):
    return min(options, key=lambda n: (abs(n - target), n))


def compose(rng):
    """A list of (bar, chord name) and the melody events as (time_s, note, velocity)."""
    form = (["intro"] * 1 + ["verse"] * 4 + ["bridge"] * 2 + ["verse"] * 4 + ["bridge"] * 1)
    # 1 + 4 + 2 + 4 + 1 = 12 blocks of 8 bars = 96 bars, then a 4-bar close
    chords = []
    sections = []
    for block in form:
        prog = BRIDGE if block == "bridge" else VERSE
        for name in prog:
            chords.append(name)
            sections.append(block)
    for name in ("G", "A", "D", "D"):
        chords.append(name)
        sections.append("close")
    assert len(chords) == BARS

    # a handful of one-bar rhythms (beat offsets, durations), reused so the tune has a shape
    rhythms = [
        [(0, 1), (1, 0.5), (1.5, 0.5), (2, 2)],
        [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1)],
        [(0, 0.5), (0.5, 0.5), (1, 1), (2, 1.5), (3.5, 0.5)],
        [(0, 3), (3, 1)],
        [(0, 1), (1, 1), (2, 1), (3, 1)],
    ]
    melody = []
    note = midi("A4")
    motif_cache = {}
    for bar, (name, section) in enumerate(zip(chords, sections)):
        if (section == "intro" and bar < 4) or (section == "close" and bar >= BARS - 2):
            continue
        phrase_pos = bar % 8
        # verses alternate between two melodies; each repeats its first half with a new ending
        key = (section, (bar // 8) % 2, phrase_pos % 4 if phrase_pos < 6 else phrase_pos)
        if key not in motif_cache:
            motif_cache[key] = (rhythms[rng.integers(len(rhythms))], rng.integers(-3, 4, size=8))
        rhythm, steps = motif_cache[key]
        if phrase_pos in (3, 7):
            rhythm = rhythms[3]  # phrase ends rest on a long note
        chord_tones = [c + 12 * o for c in CHORDS[name][1] for o in (0, 1)]
        chord_tones = [n for n in chord_tones if PENTA[0] <= n <= PENTA[-1]] or PENTA
        for i, (beat, dur) in enumerate(rhythm):
            if beat in (0, 2):
                # strong beats land on a tone of the chord near where the line is
                target = note + int(steps[i % len(steps)])
                note = nearest_in([n for n in chord_tones if n in PENTA] or chord_tones, target)
            else:
                idx = PENTA.index(nearest_in(PENTA, note))
                step = int(steps[i % len(steps)]) // 2 or 1  # passing notes always move
                idx = int(np.clip(idx + step, 0, len(PENTA) - 1))
                note = PENTA[idx]
            if section == "bridge":
                play = note + 12 if note + 12 <= midi("A6") else note
            else:
                play = note
            velocity = 0.9 if beat == 0 else 0.7
            melody.append((bar * BAR + beat * BEAT, play, velocity, dur))
            if section == "verse" and (bar // 8) % 4 == 3 and beat in (0, 2):
                # the last verse of each half gets a soft harmony a pentatonic step or two below
                idx = PENTA.index(nearest_in(PENTA, play - 12 if play > PENTA[-1] else play))
                melody.append((bar * BAR + beat * BEAT, PENTA[max(0, idx - 2)], velocity * 0.5, dur))
    return chords, sections, melody


def reverb(signal, seconds=2.6, seed=1):
    """Convolution with a decaying noise tail, done in blocks to keep memory small."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    ir = rng.standard_normal(n) * np.exp(-t * 3.0)
    ir[: int(0.012 * RATE)] = 0  # a short pre-delay keeps the attacks clear
    ir /= np.sqrt(np.sum(ir ** 2))
    block = 1 << 18
    size = 1 << int(np.ceil(np.log2(block + n)))
    ir_f = np.fft.rfft(ir, size)
    out = np.zeros(len(signal) + n)
    for start in range(0, len(signal), block):
        chunk = signal[start:start + block]
        conv = np.fft.irfft(np.fft.rfft(chunk, size) * ir_f, size)[: len(chunk) + n]
        out[start:start + len(conv)] += conv
    return out[: len(signal)]


def render():
    rng = np.random.default_rng(7)
    chords, sections, melody = compose(rng)
    mix = Mix(MUSIC_SAMPLES)

    for bar, (name, section) in enumerate(zip(chords, sections)):
        root, tones = CHORDS[name]
        start = bar * BAR
        # pads overlap the next bar a little so the changes are seamless
        length = BAR * 1.35 if bar < BARS - 1 else BAR
        mix.add(start - BAR * 0.15 if bar else 0, pad(tones, length), pan=0, gain=0.22)
        if section != "intro" or bar >= 4:
            mix.add(start, bass(root, BAR * 0.95), gain=0.30)
            mix.add(start + 2 * BEAT, bass(root, BAR * 0.45), gain=0.18)
        if section in ("verse", "bridge") or (section == "intro" and bar >= 2) or (section == "close" and bar < BARS - 2):
            arp = [tones[0] + 12, tones[1] + 12, tones[2] + 12, tones[1] + 12]
            for i in range(8):
                mix.add(start + i * BEAT / 2, pluck(arp[i % 4]), pan=(-0.4 if i % 2 else 0.4), gain=0.10)

    for time_s, note, velocity, dur in melody:
        mix.add(time_s, music_box(note, length=max(1.6, dur * BEAT + 1.2)), pan=0.15, gain=0.22 * velocity)

    left = mix.left + 0.35 * reverb(mix.left, seed=1)
    right = mix.right + 0.35 * reverb(mix.right, seed=2)

    # gentle fades so both ends of the loop sit at silence
    fade_in = int(2.0 * RATE)
    fade_out = int(6.0 * RATE)
    ramp_in = np.sin(np.linspace(0, np.pi / 2, fade_in)) ** 2
    ramp_out = np.cos(np.linspace(0, np.pi / 2, fade_out)) ** 2
    for ch in (left, right):
        ch[:fade_in] *= ramp_in
        ch[-fade_out:] *= ramp_out

    peak = max(np.max(np.abs(left)), np.max(np.abs(right)))
    scale = 0.5 / peak  # about -6 dBFS peak: background music, leaves headroom for the encoder
    stereo = np.empty(2 * MUSIC_SAMPLES)
    stereo[0::2] = left * scale
    stereo[1::2] = right * scale
    pcm = np.round(stereo * 32767).astype("<i2")
    pcm = np.concatenate([pcm, np.zeros(2 * TRAILING_SILENCE, dtype="<i2")])
    return pcm


def count_frames(path):
    data = open(path, "rb").read()
    pos = 0
    if data[:3] == b"ID3":
        size = 0
        for b in data[6:10]:
            size = (size << 7) | (b & 0x7F)
        pos = 10 + size
    frames = 0
    while pos + 4 <= len(data):
        header = int.from_bytes(data[pos:pos + 4], "big")
        assert header >> 21 == 0x7FF, f"lost sync at {pos}"
        padding = (header >> 9) & 1
        pos += 144 * 192000 // 48000 + padding
        frames += 1
    return frames


def main():
    pcm = render()
    out = os.path.join(HERE, "brooksong.mp3")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "brooksong.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        subprocess.run(
            ["lame", "--quiet", "-t", "-b", "192", "--cbr", "-q", "2", "-m", "j", "--resample", "48",
             "--add-id3v2", "--id3v2-only", "--tt", "Brooksong", "--ta", "Tidewisp", "--tl", "Tidewisp",
             wav, out],
            check=True,
        )
    frames = count_frames(out)
    assert frames == EXPECTED_FRAMES, f"{frames} frames, expected {EXPECTED_FRAMES}"


if __name__ == "__main__":
    main()
