#include "platform/music_decoder.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace music {
namespace {

// Frames decoded at a time, and how far ahead of the buffer a request may be before a seek is cheaper
// than decoding forward.
constexpr size_t kDecodeFrames = 4608;
constexpr uint64_t kSkipLimit = 16384;

// Ok for a regular file that opens for reading (checked before opening, so a named pipe is never
// opened); ErrFileNotFound when nothing is there, ErrFileBad for anything else.
Result checkReadableFile(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? ErrFileNotFound : ErrFileBad;
  if (!S_ISREG(info.st_mode)) return ErrFileBad;
  FILE* file = std::fopen(path, "rb");
  if (!file) return ErrFileBad;
  std::fclose(file);
  return Ok;
}

int16_t clampSample(int value) {
  return static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

}  // namespace

Result StreamDecoder::open(const char* path, std::unique_ptr<StreamDecoder>* decoder) {
  if (!path || !decoder) return ErrInvalidArgument;
  decoder->reset();
  const Result readable = checkReadableFile(path);
  if (readable != Ok) return readable;

  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });

  std::unique_ptr<StreamDecoder> stream(new StreamDecoder);
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle) return ErrFormat;
  stream->handle_ = handle;
  // ID3v2 tags are skipped unread: nothing here uses them, and parsing one means allocating what its
  // header claims (up to 256 MB) before the file is seen to be shorter.
  mpg123_param(handle, MPG123_ADD_FLAGS,
               MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN | MPG123_SKIP_ID3V2, 0.0);
  // Only 16-bit output at the stream's own rate and channel count: no resampling inside the decoder.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(handle, path) != MPG123_OK) return ErrFormat;

  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return ErrFormat;
  if (rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16)
    return ErrFormat;
  // Fix the format: a stream that changes it later simply ends there.
  mpg123_format_none(handle);
  mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);

  // A LAME information frame (it records the encoder delay) states the frame count; fewer frames in
  // the file mean it was cut short.
  long encoderDelay = -1;
  double unused = 0.0;
  const bool tagged = mpg123_getstate(handle, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK &&
                      encoderDelay >= 0;
  const off_t promisedFrames = mpg123_framelength(handle);
  if (mpg123_scan(handle) != MPG123_OK) return ErrFormat;
  const off_t frames = mpg123_framelength(handle);
  const off_t samples = mpg123_length(handle);
  if (frames <= 0 || samples <= 0) return ErrFormat;
  if (tagged && promisedFrames > frames) return ErrFormat;
  if (mpg123_seek(handle, 0, SEEK_SET) < 0) return ErrFormat;

  stream->rate_ = static_cast<int>(rate);
  stream->channels_ = channels;
  stream->length_ = static_cast<uint64_t>(samples);
  *decoder = std::move(stream);
  return Ok;
}

StreamDecoder::~StreamDecoder() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

unsigned int StreamDecoder::lengthMs() const {
  const uint64_t ms = length_ * 1000u / static_cast<uint64_t>(rate_);
  return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(ms);
}

bool StreamDecoder::fill(uint64_t index) {
  if (index >= length_) return false;
  const size_t step = static_cast<size_t>(channels_);
  uint64_t bufferEnd = bufferStart_ + buffer_.size() / step;
  if (index < bufferStart_ || index >= bufferEnd + kSkipLimit) {
    // Far from what is buffered: start decoding at `index` itself (sample-exact with gapless).
    buffer_.clear();
    bufferStart_ = index;
    bufferEnd = index;
    ended_ = mpg123_seek(handle_, static_cast<off_t>(index), SEEK_SET) < 0;
  }
  while (index >= bufferEnd && !ended_) {
    // Everything buffered lies before the request; keep only the last frame, which a following
    // interpolation may still need, and decode the next piece behind it.
    const size_t buffered = buffer_.size() / step;
    if (buffered > 1) {
      const auto dropped = static_cast<std::ptrdiff_t>((buffered - 1) * step);
      buffer_.erase(buffer_.begin(), buffer_.begin() + dropped);
      bufferStart_ = bufferEnd - 1;
    }
    const size_t old = buffer_.size();
    buffer_.resize(old + kDecodeFrames * step);
    size_t bytes = 0;
    const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(buffer_.data() + old),
                                   kDecodeFrames * step * sizeof(int16_t), &bytes);
    buffer_.resize(old + bytes / sizeof(int16_t) / step * step);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) ended_ = true;
    else if (bytes == 0) ended_ = true;  // no progress: treat it as the end rather than spin
    bufferEnd = bufferStart_ + buffer_.size() / step;
  }
  return index < bufferEnd;
}

void StreamDecoder::sourceFrame(uint64_t index, int& left, int& right) {
  if (!fill(index)) {
    left = right = 0;
    return;
  }
  const size_t at = static_cast<size_t>(index - bufferStart_) * static_cast<size_t>(channels_);
  left = buffer_[at];
  right = channels_ == 2 ? buffer_[at + 1] : left;
}

void StreamDecoder::render(uint64_t start, int16_t* out, size_t frames) {
  const uint64_t rate = static_cast<uint64_t>(rate_);
  for (size_t j = 0; j < frames; ++j) {
    // Output frame k sits at source position k * rate / kOutputRate.
    const uint64_t scaled = (start + j) * rate;
    const uint64_t index = scaled / kOutputRate;
    const int fraction = static_cast<int>(scaled % kOutputRate);
    int left0, right0;
    sourceFrame(index, left0, right0);
    if (fraction != 0) {
      int left1, right1;
      sourceFrame(index + 1, left1, right1);
      left0 += static_cast<int>(static_cast<int64_t>(left1 - left0) * fraction / kOutputRate);
      right0 += static_cast<int>(static_cast<int64_t>(right1 - right0) * fraction / kOutputRate);
    }
    out[2 * j] = clampSample(left0);
    out[2 * j + 1] = clampSample(right0);
  }
}

}  // namespace music
