// Audio for the recogniser: 16 kHz mono 16-bit PCM samples, from a WAV
// file or as raw samples.
#ifndef LISTEN_WAV_H
#define LISTEN_WAV_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace slu::internal {

// The sample rate of the recogniser's acoustic model.
constexpr int kSampleRate = 16000;

// Reads the samples of a WAV file whose data are 16 kHz mono 16-bit PCM.
// Returns false with *failure set when the file can't be read ("can't
// open:" or "can't read:" and the path), is not a WAV file ("not a WAV
// file:"), or holds other audio ("unsupported audio, 16 kHz mono 16-bit
// PCM needed:" and the path with what it holds, e.g. "a.wav (44100 Hz,
// 2 channels, 16 bits)").
bool read_wav(const std::string &path, std::vector<std::int16_t> *samples, Failure *failure);

// The same on the bytes of a file, `name` in the messages.
bool parse_wav(std::string_view bytes, const std::string &name, std::vector<std::int16_t> *samples,
               Failure *failure);

}  // namespace slu::internal

#endif  // LISTEN_WAV_H
