// Test support: MP3 files made on the spot with libmp3lame.
//
// The tone is a sine wave at `frequencyHz` with amplitude 0.5 of full scale, `seconds` long (rounded to
// the nearest whole sample at `sampleRate`), encoded at constant bit rate with a LAME information frame
// in front, so a gapless decoder gives back exactly that many samples. Mono files are encoded as
// single-channel MP3. Valid sample rates are the MPEG ones (8000 to 48000 Hz); channels is 1 or 2.
#pragma once

#include <string>
#include <vector>

// Encodes the tone and returns the whole MP3 file's bytes; empty on failure (bad arguments or an
// encoder error).
std::vector<unsigned char> encodeToneMp3(double seconds, int sampleRate, int channels,
                                         double frequencyHz = 440.0);

// Encodes the tone and writes it to `path` (the file is replaced); false on failure.
bool writeToneMp3(const std::string& path, double seconds, int sampleRate, int channels,
                  double frequencyHz = 440.0);
