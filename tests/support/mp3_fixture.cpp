/*
 * Makes MP3 bytes of a sine tone in memory with LAME. encodeToneMp3 checks its arguments and
 * configures a constant-bit-rate encoder. It then feeds the tone in 4096-sample blocks, flushes,
 * and overwrites the first bytes with LAME's information frame. keep appends each chunk of encoder
 * output, and writeToneMp3 hands the finished bytes to writeBytes. LameCloser closes the encoder
 * on every return path.
 */
#include "support/mp3_fixture.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "support/scratch_files.h"

namespace {

// This deleter lets unique_ptr call lame_close on each early return.
struct LameCloser {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// Appends encoder output, growing `out` by `produced` bytes; false when the encoder reported an error.
bool keep(std::vector<unsigned char>& out, std::vector<unsigned char>& scratch, int produced) {
  // A negative count is an encoder error code; a count of zero appends nothing.
  if (produced < 0) return false;
  out.insert(out.end(), scratch.begin(), scratch.begin() + produced);
  return true;
}

}  // namespace

std::vector<unsigned char> encodeToneMp3(double seconds, int sampleRate, int channels,
                                         double frequencyHz) {
  // Writing the test as !(seconds >= 0.0) also rejects NaN. Zero seconds is accepted and yields
  // only the flushed output with the tag.
  if (!(seconds >= 0.0) || sampleRate < 8000 || sampleRate > 48000 || channels < 1 || channels > 2)
    return {};
  std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
  if (!lame) return {};
  lame_set_in_samplerate(lame.get(), sampleRate);
  lame_set_out_samplerate(lame.get(), sampleRate);
  lame_set_num_channels(lame.get(), channels);
  lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(lame.get(), vbr_off);
  // The bit rate is 128 kbit/s from 32000 Hz up and 64 kbit/s below, so 22050 Hz gets 64.
  lame_set_brate(lame.get(), sampleRate >= 32000 ? 128 : 64);
  // No ID3 tag is written, so the frame reserved for the information tag stays at byte 0, where
  // the copy at the end puts it.
  lame_set_bWriteVbrTag(lame.get(), 1);
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) return {};

  // The length is a whole number of samples; for example, 1.5 s at 44100 Hz gives 66150.
  const long total = std::lround(seconds * sampleRate);
  const int block = 4096;
  std::vector<short> left(block), right(block);
  // This is 4096 * 5 / 4 + 7200 = 12320 bytes for each encoder call's output.
  std::vector<unsigned char> scratch(block * 5 / 4 + 7200);
  std::vector<unsigned char> out;
  // This is the phase step per sample in radians; 440 Hz at 44100 Hz gives about 0.0627.
  const double step = 2.0 * 3.14159265358979323846 * frequencyHz / sampleRate;
  for (long done = 0; done < total;) {
    const int n = static_cast<int>(std::min<long>(block, total - done));
    for (int i = 0; i < n; ++i) {
      // The phase uses the absolute sample index done + i, so the wave continues across block
      // boundaries without a jump.
      const double v = 0.5 * std::sin(step * static_cast<double>(done + i));
      // At half scale the peak is lround(16383.5) = 16384. Both buffers get the same sample.
      left[i] = right[i] = static_cast<short>(std::lround(v * 32767.0));
    }
    const int produced = lame_encode_buffer(lame.get(), left.data(), right.data(), n, scratch.data(),
                                            static_cast<int>(scratch.size()));
    if (!keep(out, scratch, produced)) return {};
    done += n;
  }
  if (!keep(out, scratch, lame_encode_flush(lame.get(), scratch.data(),
                                            static_cast<int>(scratch.size()))))
    return {};

  // The encoder left an empty frame at the start; the finished information frame (frame count,
  // encoder delay and padding) goes in its place.
  unsigned char tag[2880];
  const size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
  // The tag is copied only if it fits both the local buffer and the encoded output.
  if (tagSize > sizeof tag || tagSize > out.size()) return {};
  std::copy(tag, tag + tagSize, out.begin());
  return out;
}

bool writeToneMp3(const std::string& path, double seconds, int sampleRate, int channels,
                  double frequencyHz) {
  const std::vector<unsigned char> bytes = encodeToneMp3(seconds, sampleRate, channels, frequencyHz);
  // An empty result counts as failure, and because of the short-circuit nothing is written then.
  return !bytes.empty() && writeBytes(path, bytes);
}
