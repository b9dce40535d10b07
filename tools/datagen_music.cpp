// The soundtrack: an original track synthesised here (drums, bass, pads and an arpeggio at 128 beats
// per minute, 44.1 kHz stereo, 266 s) and encoded to MP3 with LAME, with the tag frame that gives
// decoders the exact, gapless length.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

#include "tools/datagen.h"

namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 60.0 / 128.0;  // seconds; a bar of four beats is 1.875 s
constexpr double kBar = 4 * kBeat;
constexpr double kLength = 266.0;       // seconds
constexpr double kPi = 3.14159265358979;

// A stretch of the track: `frames` stereo samples from frame `origin` of the whole track on.
struct Track {
  size_t origin = 0;
  size_t length = 0;
  std::unique_ptr<float[]> left, right;
  explicit Track(size_t frames, size_t first = 0)
      : origin(first), length(frames), left(new float[frames]()), right(new float[frames]()) {}
  size_t frames() const { return length; }
};

// Deterministic white noise in [-1, 1] from a sample index.
float noise(uint32_t n) {
  n = (n << 13) ^ n;
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  return 1.0f - float(n & 0x7fffffffu) / 1073741824.0f;
}

// Factor per sample of an exponential decay exp(-rate * t).
double decayPerSample(double rate) { return std::exp(-rate / kRate); }

// A phase in [0, 1) advancing at a fixed frequency.
struct Oscillator {
  float phase, step;
  explicit Oscillator(double hz, double start = 0) : phase(float(start)), step(float(hz / kRate)) {}
  float next() {
    float p = phase;
    phase += step;
    if (phase >= 1.0f) phase -= 1.0f;
    return p;
  }
};

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Which instruments play in a bar.
struct Section {
  bool kick, snare, hats, bass, pad, arp;
};
Section sectionOf(int bar) {
  if (bar < 8) return {false, false, bar >= 4, false, true, false};
  if (bar < 16) return {true, false, true, false, true, false};
  if (bar < 48) return {true, true, true, true, true, false};
  if (bar < 56) return {false, false, true, false, true, true};
  if (bar < 104) return {true, true, true, true, true, true};
  if (bar < 112) return {false, false, false, true, true, false};
  if (bar < 136) return {true, true, true, true, true, true};
  return {bar < 140, false, bar < 140, false, true, false};
}

// A minor progression, two bars per chord: Am, F, C, G (MIDI notes, root first).
const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
const int* chordOf(int bar) { return kChords[(bar / 2) % 4]; }

// Adds `seconds` of a voice starting at `start` seconds: voice(t) gives a sample, pan 0 left .. 1 right.
template <typename Voice>
void addVoice(Track& track, double start, double seconds, float pan, Voice voice) {
  const size_t first = size_t(start * kRate);  // frame of the whole track
  const size_t end = std::min(first + size_t(seconds * kRate), track.origin + track.frames());
  const float l = std::sqrt(1 - pan), r = std::sqrt(pan);
  float* left = track.left.get();
  float* right = track.right.get();
  for (size_t n = std::max(first, track.origin); n < end; ++n) {
    float s = voice(double(n - first) / kRate, n);
    left[n - track.origin] += s * l;
    right[n - track.origin] += s * r;
  }
}

void addDrums(Track& track, int bar, const Section& s) {
  for (int beat = 0; beat < 4; ++beat) {
    const double t0 = bar * kBar + beat * kBeat;
    if (s.kick) {
      addVoice(track, t0, 0.4, 0.5f, [phase = 0.0, sweep = 1.0, env = 0.9](double, size_t) mutable {
        phase += 2 * kPi * (48 + 110 * sweep) / kRate;
        sweep *= decayPerSample(28);
        env *= decayPerSample(6.5);
        return float(std::sin(phase) * env);
      });
    }
    if (s.snare && (beat == 1 || beat == 3)) {
      addVoice(track, t0, 0.3, 0.45f, [body = 0.3, rattle = 0.225](double t, size_t n) mutable {
        float tone = float(std::sin(2 * kPi * 185 * t) * body);
        body *= decayPerSample(22);
        rattle *= decayPerSample(14);
        return float(rattle) * (noise(uint32_t(n)) - noise(uint32_t(n - 1))) + tone;
      });
    }
    if (s.hats) {
      const bool open = beat == 3 && bar % 2 == 1;
      addVoice(track, t0 + kBeat / 2, open ? 0.25 : 0.07, 0.62f,
               [env = 0.11, decay = decayPerSample(open ? 14 : 55)](double, size_t n) mutable {
                 float hp = noise(uint32_t(n) * 7u) - noise(uint32_t(n + 1) * 7u);
                 env *= decay;
                 return hp * float(env);
               });
    }
  }
}

void addBass(Track& track, int bar) {
  const int root = chordOf(bar)[0] - 24;
  for (int eighth = 0; eighth < 8; ++eighth) {
    if (eighth % 2 == 0) continue;  // the off-beats
    const double start = bar * kBar + eighth * kBeat / 2;
    const double hz = noteHz(root + (eighth == 7 ? 12 : 0));
    Oscillator osc(hz);
    addVoice(track, start, 0.22, 0.5f, [osc, low = 0.0f, sweep = 1.0f, env = 0.55f](double t, size_t) mutable {
      float saw = 2 * osc.next() - 1;
      low += (saw - low) * (0.02f + 0.25f * sweep);
      sweep *= float(decayPerSample(20));
      env *= float(decayPerSample(6));
      return low * env * float(std::min(1.0, t * 400));
    });
  }
}

// Two bars of a soft chord: two slightly detuned saws per note and side, low-passed.
void addPad(Track& track, int bar, float level) {
  const int* chord = chordOf(bar);
  const double length = 2 * kBar;
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < 3; ++k) {
      const double hz = noteHz(chord[k]) * (side ? 1.003 : 0.997);
      Oscillator a(hz), b(hz * 1.5, 0.3);
      addVoice(track, bar * kBar, length + 0.3, side ? 0.85f : 0.15f,
               [a, b, length, level, low = 0.0f, low2 = 0.0f](double t, size_t) mutable {
                 float saw = a.next() + b.next() * 0.4f - 0.7f;
                 low += (saw - low) * 0.06f;
                 low2 += (low - low2) * 0.06f;
                 double env = std::min(1.0, t / 0.6) * std::clamp((length + 0.3 - t) / 0.6, 0.0, 1.0);
                 return low2 * float(env) * 0.12f * level;
               });
    }
  }
}

// Sixteenth notes up and down the chord an octave higher, with an echo three sixteenths later.
void addArp(Track& track, int bar) {
  const int* chord = chordOf(bar);
  const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
  for (int step = 0; step < 16; ++step) {
    const int note = chord[pattern[step % 8]] + 12 + (step >= 8 && step % 4 == 0 ? 12 : 0);
    const double hz = noteHz(note);
    for (int echo = 0; echo < 2; ++echo) {
      const double start = bar * kBar + (step + 3 * echo) * kBeat / 4;
      const float gain = echo ? 0.35f : 1.0f;
      Oscillator osc(hz);
      addVoice(track, start, 0.16, echo ? 0.2f : 0.7f, [osc, env = 0.09f * gain](double, size_t) mutable {
        float phase = osc.next();
        float square = phase < 0.5f ? 1.0f : -1.0f;
        float tri = 4 * std::fabs(phase - 0.5f) - 1;
        env *= float(decayPerSample(18));
        return (0.3f * square + 0.7f * tri) * env;
      });
    }
  }
}

// Adds the voices that start in bars [firstBar, endBar) into `track`, which must begin at or before
// the first of them and reach past the last one's end.
void synthesiseBars(Track& track, int firstBar, int endBar) {
  for (int bar = firstBar; bar < endBar; ++bar) {
    const Section s = sectionOf(bar);
    addDrums(track, bar, s);
    if (s.bass) addBass(track, bar);
    if (s.arp) addArp(track, bar);
    // The pad starts on even bars and lasts two; it fades in over the first eight bars and out at the end.
    if (s.pad && bar % 2 == 0) {
      float level = std::min(1.0f, (bar + 1) / 8.0f) * std::clamp(float((kLength - bar * kBar) / 8.0), 0.0f, 1.0f);
      addPad(track, bar, level);
    }
  }
}

// The whole track. Fixed groups of bars are made on their own threads into their own stretches and
// summed in a fixed order, so the result does not depend on the machine.
Track synthesise() {
  Track track(size_t(kLength * kRate));
  const int bars = int(std::ceil(kLength / kBar));
  const int groups = 8, barsPerGroup = (bars + groups - 1) / groups;
  // Voices that start in a group end less than half a second after its last bar; 3 s is ample.
  const size_t tail = size_t(3 * kRate);
  std::vector<Track> parts;
  for (int g = 0; g < groups; ++g) {
    const size_t first = size_t(g * barsPerGroup * kBar * kRate);
    parts.emplace_back(size_t(barsPerGroup * kBar * kRate) + tail, first);
  }
  std::vector<std::thread> threads;
  for (int g = 0; g < groups; ++g) {
    threads.emplace_back([&parts, g, barsPerGroup, bars] {
      synthesiseBars(parts[size_t(g)], g * barsPerGroup, std::min(bars, (g + 1) * barsPerGroup));
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Track& part : parts) {
    for (size_t i = 0; i < part.frames() && part.origin + i < track.frames(); ++i) {
      track.left[part.origin + i] += part.left[i];
      track.right[part.origin + i] += part.right[i];
    }
  }
  return track;
}

// Soft-clips, scales to a peak of about -1 dB and interleaves as 16-bit samples.
std::vector<short> toPcm(Track& track) {
  float peak = 1e-6f;
  for (size_t i = 0; i < track.frames(); ++i) {
    track.left[i] = std::tanh(track.left[i]);
    track.right[i] = std::tanh(track.right[i]);
    peak = std::max({peak, std::fabs(track.left[i]), std::fabs(track.right[i])});
  }
  const float scale = 0.89f * 32767.0f / peak;
  std::vector<short> pcm(track.frames() * 2);
  // Fade the last half second to silence.
  const size_t fade = kRate / 2;
  for (size_t i = 0; i < track.frames(); ++i) {
    float g = i + fade > track.frames() ? float(track.frames() - i) / fade : 1.0f;
    pcm[2 * i] = short(std::lround(track.left[i] * scale * g));
    pcm[2 * i + 1] = short(std::lround(track.right[i] * scale * g));
  }
  return pcm;
}

// The MP3 encoder set up for the track, or null.
lame_global_flags* makeEncoder() {
  lame_global_flags* lame = lame_init();
  if (!lame) return nullptr;
  lame_set_in_samplerate(lame, kRate);
  lame_set_out_samplerate(lame, kRate);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 9);  // fast: the track is encoded by every build of the data
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return nullptr;
  }
  return lame;
}

}  // namespace

int generateMusic(const std::string& folder) {
  Track track = synthesise();
  const std::vector<short> pcm = toPcm(track);
  track = Track(0);
  const int frames = int(pcm.size() / 2);

  lame_global_flags* lame = makeEncoder();
  if (!lame) {
    std::cerr << "velmora_datagen: the MP3 encoder cannot be set up\n";
    return 1;
  }
  std::vector<unsigned char> mp3;
  const int chunk = 8192;
  std::vector<unsigned char> buffer(size_t(1.25 * chunk + 7200));
  bool ok = true;
  for (int start = 0; start < frames && ok; start += chunk) {
    int count = std::min(chunk, frames - start);
    int n = lame_encode_buffer_interleaved(lame, const_cast<short*>(&pcm[size_t(start) * 2]), count,
                                           buffer.data(), int(buffer.size()));
    ok = n >= 0;
    if (ok) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + n);
  }
  int n = ok ? lame_encode_flush(lame, buffer.data(), int(buffer.size())) : -1;
  ok = n >= 0;
  if (ok) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + n);
  // The tag frame (length, encoder delay and padding) replaces the placeholder at the start.
  if (ok) {
    size_t tagSize = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    if (tagSize > 0 && tagSize <= mp3.size()) std::copy_n(buffer.begin(), tagSize, mp3.begin());
  }
  lame_close(lame);
  const std::string path = folder + "/velmora.mp3";
  if (!ok) {
    std::cerr << "velmora_datagen: encoding " << path << " failed\n";
    return 1;
  }
  return writeWholeFile(path, mp3) ? 0 : 1;
}
