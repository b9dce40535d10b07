// One MP3 file decoded as a stream with libmpg123: the file stays open and is decoded piece by piece as
// the output asks for sound, never loaded whole.
//
// Opening scans the frame headers once (no decoding) for the exact, gapless length: the encoder delay
// and padding recorded in a LAME information frame are left out. A file without that frame records
// neither, and its length includes the encoder delay. A file whose information frame
// promises more frames than the file holds is refused as truncated.
//
// `render` delivers the sound at the output rate (kOutputRate, stereo, 16-bit) from any output frame
// index on: mono is doubled onto both channels, other sample rates are converted by linear
// interpolation, and everything past the end of the data is silence. Not thread-safe: the owner
// serialises calls.
#pragma once

#include "platform/music.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct mpg123_handle_struct;

namespace music {

class StreamDecoder {
 public:
  // Opens `path`: Ok and a decoder in `decoder`, or ErrFileNotFound (missing), ErrFileBad (not a
  // regular file, unreadable; never opened when not regular, so a named pipe cannot block) or
  // ErrFormat (empty, not MP3, no decodable frame, truncated).
  static Result open(const char* path, std::unique_ptr<StreamDecoder>* decoder);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  int sampleRate() const { return rate_; }          // the file's own rate in Hz
  int channels() const { return channels_; }        // 1 or 2
  uint64_t lengthSamples() const { return length_; }  // gapless, at the file's own rate
  // The length in whole milliseconds (rounded down).
  unsigned int lengthMs() const;

  // Writes `frames` stereo frames (2 * frames values) starting at output frame `start`.
  void render(uint64_t start, int16_t* out, size_t frames);

 private:
  StreamDecoder() = default;
  // The source frame `index` as a (left, right) pair; zeros past the data's end.
  void sourceFrame(uint64_t index, int& left, int& right);
  // Makes the buffer hold source frame `index` if the data reaches it; false otherwise.
  bool fill(uint64_t index);

  mpg123_handle_struct* handle_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t length_ = 0;
  // Decoded source frames from bufferStart_ on, interleaved; the decoder continues behind the last.
  std::vector<int16_t> buffer_;
  uint64_t bufferStart_ = 0;
  bool ended_ = false;  // the decoder has nothing more after the buffered frames
};

}  // namespace music
