// Synthesised sound effects and the music loop.
#include <cmath>
#include <cstring>

#include "assetgen.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kRate = kSampleRate;

int samplesFor(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Attack / exponential-decay envelope with a short release at the very end so
// nothing stops on a step.
double envelope(double t, double length, double attack, double decay) {
    if (t < 0.0 || t >= length) return 0.0;
    double e = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    const double release = 0.01;
    if (length - t < release) e *= (length - t) / release;
    return e;
}

// One-pole low-pass; `cutoff` in Hz.
struct LowPass {
    double y = 0.0;
    double step(double x, double cutoff) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// Scales to the given peak (about -1 dBFS by default) and removes any offset.
void finish(Sound& s, double peak = 0.89) {
    double mean = 0.0;
    for (float v : s.samples) mean += v;
    mean /= s.samples.empty() ? 1.0 : static_cast<double>(s.samples.size());
    double top = 0.0;
    for (float& v : s.samples) {
        v = static_cast<float>(v - mean);
        top = std::fmax(top, std::fabs(v));
    }
    if (top <= 0.0) return;
    const double k = peak / top;
    for (float& v : s.samples) v = static_cast<float>(v * k);
}

// Soft saturation keeps summed voices round instead of clipped.
double soft(double x) { return std::tanh(x); }

}  // namespace

Bytes wavBytes(const Sound& sound) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    Bytes out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);                         // PCM
    u16(1);                         // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);           // bytes per second
    u16(2);                         // block align
    u16(16);                        // bits per sample
    tag("data");
    u32(dataBytes);
    for (float v : sound.samples) {
        double x = std::round(static_cast<double>(v) * 32767.0);
        if (x > 32767.0) x = 32767.0;
        if (x < -32768.0) x = -32768.0;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(x)));
    }
    return out;
}

// A short, soft countdown beep.
Sound readySound() {
    Sound s;
    const double len = 0.15, f = 880.0;
    s.samples.resize(samplesFor(len));
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = i / kRate;
        const double e = envelope(t, len, 0.004, 0.06);
        s.samples[i] = static_cast<float>(
            e * (std::sin(kTwoPi * f * t) + 0.25 * std::sin(kTwoPi * 2 * f * t) +
                 0.08 * std::sin(kTwoPi * 3 * f * t)));
    }
    finish(s, 0.75);
    return s;
}

// GO: a bright major chord with a gentle vibrato and an FM sheen.
Sound goSound() {
    Sound s;
    const double len = 0.5;
    const int notes[3] = {81, 85, 88};  // A5 C#6 E6
    s.samples.resize(samplesFor(len));
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = i / kRate;
        const double e = envelope(t, len, 0.006, 0.22);
        const double vib = 1.0 + 0.004 * std::sin(kTwoPi * 6.0 * t);
        double v = 0.0;
        for (int n : notes) {
            const double f = noteHz(n) * vib;
            const double mod = 0.8 * std::exp(-t / 0.12) * std::sin(kTwoPi * 2 * f * t);
            v += std::sin(kTwoPi * f * t + mod) + 0.2 * std::sin(kTwoPi * 2 * f * t);
        }
        s.samples[i] = static_cast<float>(e * v);
    }
    finish(s, 0.85);
    return s;
}

// A rising chime: four bell notes climbing an arpeggio.
Sound startSound() {
    Sound s;
    const double len = 0.8;
    const int notes[4] = {72, 76, 79, 84};  // C5 E5 G5 C6
    s.samples.assign(samplesFor(len), 0.0f);
    for (int k = 0; k < 4; ++k) {
        const double start = 0.09 * k;
        const double f = noteHz(notes[k]);
        for (std::size_t i = samplesFor(start); i < s.samples.size(); ++i) {
            const double t = i / kRate - start;
            const double e = envelope(t, len - start, 0.003, 0.25);
            // Bell: carrier with an inharmonic modulator whose depth fades.
            const double mod = 2.2 * std::exp(-t / 0.15) * std::sin(kTwoPi * f * 3.5 * t);
            s.samples[i] += static_cast<float>(e * (std::sin(kTwoPi * f * t + mod) +
                                                    0.3 * std::sin(kTwoPi * 2 * f * t)));
        }
    }
    finish(s);
    return s;
}

// The coin: two quick tones, the second higher and ringing.
Sound coinSound() {
    Sound s;
    const double len = 0.3, split = 0.065;
    s.samples.resize(samplesFor(len));
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = i / kRate;
        double v;
        if (t < split) {
            const double e = envelope(t, split, 0.002, 0.2);
            const double f = noteHz(83);  // B5
            v = e * (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t));
        } else {
            const double u = t - split;
            const double e = envelope(u, len - split, 0.002, 0.09);
            const double f = noteHz(88);  // E6
            v = e * (std::sin(kTwoPi * f * u) + 0.3 * std::sin(kTwoPi * 2 * f * u) +
                     0.1 * std::sin(kTwoPi * 3 * f * u));
        }
        s.samples[i] = static_cast<float>(v);
    }
    finish(s, 0.8);
    return s;
}

// Falling: a detuned saw pair gliding down, through a closing filter, with a
// little rumble.
Sound overSound() {
    Sound s;
    const double len = 0.8;
    Rng rng(0x0fe5u);
    s.samples.resize(samplesFor(len));
    double phaseA = 0.0, phaseB = 0.0;
    LowPass lp, noiseLp;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = i / kRate;
        const double f = 90.0 + 560.0 * std::exp(-t / 0.22);
        phaseA += f / kRate;
        phaseB += f * 1.012 / kRate;
        phaseA -= std::floor(phaseA);
        phaseB -= std::floor(phaseB);
        const double saw = (2.0 * phaseA - 1.0) + (2.0 * phaseB - 1.0);
        const double tone = lp.step(saw, 300.0 + 3200.0 * std::exp(-t / 0.25));
        const double rumble = noiseLp.step(rng.signedUnit(), 400.0);
        const double e = envelope(t, len, 0.008, 0.35);
        s.samples[i] = static_cast<float>(e * (tone + 0.6 * rumble));
    }
    finish(s, 0.85);
    return s;
}

// Thrust: a filtered noise whoosh with a pitch sweep; each index sits higher.
Sound jumpSound(int index) {
    Sound s;
    const double len = 0.2;
    const double base = 220.0 * std::pow(2.0, (index & 3) * 3.0 / 12.0);  // minor thirds up
    Rng rng(0x51ace0u + static_cast<std::uint32_t>(index));
    s.samples.resize(samplesFor(len));
    LowPass lp1, lp2, hp;
    double phase = 0.0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const double t = i / kRate;
        const double sweep = t / len;
        const double noise = rng.signedUnit();
        // Band-pass: low-pass twice, minus a slower low-pass.
        const double cutoff = base * (4.0 + 10.0 * sweep);
        const double band = lp2.step(lp1.step(noise, cutoff), cutoff) - hp.step(noise, base * 0.8);
        phase += base * (1.0 + 0.9 * sweep) / kRate;
        phase -= std::floor(phase);
        const double tone = std::sin(kTwoPi * phase);
        const double e = envelope(t, len, 0.015, 0.07);
        s.samples[i] = static_cast<float>(e * (1.4 * band + 0.35 * tone));
    }
    finish(s, 0.7);
    return s;
}

// ---- music ----

namespace {

// Adds a voice into the loop at `start` samples, wrapping past the end so that
// tails ring on at the loop's beginning.
struct LoopBuffer {
    std::vector<double> data;
    void add(long start, const std::vector<double>& voice, double gain) {
        const long n = static_cast<long>(data.size());
        for (std::size_t i = 0; i < voice.size(); ++i) {
            long at = (start + static_cast<long>(i)) % n;
            if (at < 0) at += n;
            data[at] += voice[i] * gain;
        }
    }
};

std::vector<double> bassNote(double f, double length) {
    std::vector<double> v(samplesFor(length + 0.02));
    LowPass lp1, lp2;
    double phase = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        phase += f / kRate;
        phase -= std::floor(phase);
        const double saw = 2.0 * phase - 1.0;
        const double sub = std::sin(kTwoPi * phase);
        const double cutoff = 250.0 + 1400.0 * std::exp(-t / 0.06);
        const double x = lp2.step(lp1.step(saw, cutoff), cutoff);
        const double e = envelope(t, length + 0.02, 0.004, 0.35);
        v[i] = e * (0.8 * x + 0.6 * sub);
    }
    return v;
}

std::vector<double> pluckNote(double f, double length, double brightness) {
    std::vector<double> v(samplesFor(length));
    LowPass lp;
    double phase = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        phase += f / kRate;
        phase -= std::floor(phase);
        // Pulse with 30% duty, softened by a closing filter.
        const double pulse = phase < 0.3 ? 1.0 : -0.43;
        const double x = lp.step(pulse, 600.0 + brightness * 4000.0 * std::exp(-t / 0.05));
        const double e = envelope(t, length, 0.003, 0.09);
        v[i] = e * x;
    }
    return v;
}

std::vector<double> padChord(const int* notes, int count, double length) {
    std::vector<double> v(samplesFor(length));
    LowPass lp1, lp2;
    double phases[12] = {};
    const double detune[3] = {0.997, 1.0, 1.004};
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        double x = 0.0;
        for (int n = 0; n < count; ++n)
            for (int d = 0; d < 3; ++d) {
                double& p = phases[n * 3 + d];
                p += noteHz(notes[n]) * detune[d] / kRate;
                p -= std::floor(p);
                x += 2.0 * p - 1.0;
            }
        const double y = lp2.step(lp1.step(x, 1100.0), 1100.0);
        // Slow swell in, gentle fall away: no edges at either end.
        const double rise = std::fmin(1.0, t / 0.35);
        const double fall = std::fmin(1.0, (length - t) / 0.4);
        v[i] = y * rise * std::fmax(0.0, fall) * 0.9;
    }
    return v;
}

std::vector<double> kick() {
    std::vector<double> v(samplesFor(0.35));
    double phase = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        const double f = 48.0 + 110.0 * std::exp(-t / 0.035);
        phase += f / kRate;
        const double e = envelope(t, 0.35, 0.002, 0.12);
        v[i] = e * std::sin(kTwoPi * phase);
    }
    return v;
}

std::vector<double> snare(Rng& rng) {
    std::vector<double> v(samplesFor(0.22));
    LowPass lp, low;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        const double n = rng.signedUnit();
        const double band = lp.step(n, 4500.0) - low.step(n, 900.0);
        const double body = std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.03);
        const double e = envelope(t, 0.22, 0.003, 0.06);
        v[i] = e * (1.1 * band + 0.5 * body);
    }
    return v;
}

std::vector<double> hat(Rng& rng, double decay) {
    std::vector<double> v(samplesFor(0.08));
    LowPass lp, low;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        const double n = rng.signedUnit();
        // High band, still rounded off at the top so it does not hiss.
        const double band = lp.step(n, 9000.0) - low.step(n, 5000.0);
        v[i] = envelope(t, 0.08, 0.001, decay) * band;
    }
    return v;
}

}  // namespace

// A 32-bar synth-pop loop in A minor: pad, bass, arpeggio with echoes, drums.
Sound musicLoop() {
    LoopBuffer mix;
    mix.data.assign(kMusicSamples, 0.0);
    const long beat = kSamplesPerBeat;
    const long bar = beat * 4;
    const long sixteenth = beat / 4;
    Rng rng(0x7e57ab1eu);

    // Chords by bar (root position triads), a four-bar cycle with a variation
    // in the middle section.
    struct Chord {
        int root;   // midi of the bass root
        int tones[4];
    };
    const Chord cycleA[4] = {{45, {57, 60, 64, 69}},   // Am
                             {41, {53, 57, 60, 65}},   // F
                             {48, {55, 60, 64, 67}},   // C
                             {43, {55, 59, 62, 67}}};  // G
    const Chord cycleB[4] = {{41, {53, 57, 60, 65}},   // F
                             {43, {55, 59, 62, 67}},   // G
                             {45, {57, 60, 64, 69}},   // Am
                             {40, {52, 56, 59, 64}}};  // E

    const std::vector<double> kickVoice = kick();
    for (int b = 0; b < kMusicBars; ++b) {
        const Chord& ch = (b >= 16 && b < 24) ? cycleB[b % 4] : cycleA[b % 4];
        const long barStart = b * bar;
        const bool intro = b < 4;
        const bool breakdown = b >= 24 && b < 26;

        // Pad: the whole bar, overlapping into the next for a seamless swell.
        const int padNotes[3] = {ch.tones[0], ch.tones[1], ch.tones[2]};
        mix.add(barStart - beat / 4, padChord(padNotes, 3, (bar + beat / 2) / kRate), 0.05);

        // Arpeggio in sixteenths over two octaves, with dotted-eighth echoes.
        const int pattern[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 1, 3, 5, 3, 2, 1};
        for (int k = 0; k < 16; ++k) {
            const int step = pattern[k];
            const int midi = ch.tones[step % 4] + 12 * (step / 4) + 12;
            const double bright = (k % 4 == 0) ? 1.0 : 0.6;
            const std::vector<double> note = pluckNote(noteHz(midi), 0.22, bright);
            const long at = barStart + k * sixteenth;
            const double gain = intro ? 0.10 : 0.13;
            mix.add(at, note, gain);
            mix.add(at + 3 * sixteenth, note, gain * 0.35);
            mix.add(at + 6 * sixteenth, note, gain * 0.15);
        }

        if (intro || breakdown) continue;

        // Bass: eighth notes, octave jump on the off-beats.
        for (int k = 0; k < 8; ++k) {
            const int midi = ch.root + ((k % 2) ? 12 : 0);
            mix.add(barStart + k * (beat / 2), bassNote(noteHz(midi), 0.2), 0.30);
        }

        // Drums: four on the floor, snare on two and four, off-beat hats.
        for (int k = 0; k < 4; ++k) {
            mix.add(barStart + k * beat, kickVoice, 0.55);
            if (k % 2 == 1) mix.add(barStart + k * beat, snare(rng), 0.22);
            mix.add(barStart + k * beat + beat / 2, hat(rng, 0.03), 0.10);
            mix.add(barStart + k * beat, hat(rng, 0.012), 0.05);
        }
        // A small fill at the end of every eighth bar.
        if (b % 8 == 7)
            for (int k = 0; k < 4; ++k)
                mix.add(barStart + 3 * beat + k * sixteenth, snare(rng), 0.10 + 0.03 * k);
    }

    // A lead line in the second half: long notes from the chord tones.
    for (int b = 8; b < kMusicBars; ++b) {
        if (b >= 24 && b < 26) continue;
        const Chord& ch = (b >= 16 && b < 24) ? cycleB[b % 4] : cycleA[b % 4];
        if (b < 16 && (b % 2) == 0) continue;
        const int midi = ch.tones[(b * 3) % 4] + 12;
        const double f = noteHz(midi);
        const double len = 4 * beat / kRate * 0.9;
        std::vector<double> v(samplesFor(len));
        LowPass lp;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double t = i / kRate;
            const double vib = 1.0 + 0.005 * std::sin(kTwoPi * 5.0 * t) * std::fmin(1.0, t / 0.5);
            const double x = std::sin(kTwoPi * f * vib * t) + 0.35 * std::sin(kTwoPi * 2 * f * vib * t) +
                             0.12 * std::sin(kTwoPi * 3 * f * vib * t);
            const double rise = std::fmin(1.0, t / 0.08);
            const double fall = std::fmin(1.0, (len - t) / 0.3);
            v[i] = lp.step(x, 3000.0) * rise * std::fmax(0.0, fall);
        }
        mix.add(b * bar, v, 0.09);
    }

    Sound s;
    s.samples.resize(mix.data.size());
    for (std::size_t i = 0; i < mix.data.size(); ++i)
        s.samples[i] = static_cast<float>(soft(mix.data[i] * 1.6));
    finish(s);
    return s;
}

}  // namespace assetgen
