/*
 * Turns the bytes of a RIFF/WAVE file into 16-bit samples. read_wav loads the whole file into
 * memory and hands the bytes to parse_wav. parse_wav walks the chunks that follow the 12-byte
 * header, keeps the fields of the last "fmt " chunk it passes, and converts the first "data" chunk
 * once the format is 16 kHz mono 16-bit PCM. Every failure clears nothing more than the sample
 * vector, which is emptied on entry.
 */
#include "wav.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace slu::internal {

namespace {

// Assembles size bytes from at, the last one most significant: the bytes 0x80 0x3E give 0x3E80,
// 16000. The caller keeps at + size within bytes.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

bool parse_wav(std::string_view bytes, const std::string &name, std::vector<std::int16_t> *samples,
               Failure *failure) {
  samples->clear();
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return failed(failure, "not a WAV file:", name);
  // The chunks after the header: "fmt " before "data", others skipped
  // (each padded to an even size).
  bool have_format = false;
  std::uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  // The loop needs room for a chunk's 8-byte head (id and size); a shorter tail ends the walk
  // without a data chunk, which is "not a WAV file:".
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = little_endian(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    const std::size_t available = bytes.size() - body;
    if (id == "fmt ") {
      if (size < 16 || size > available) return failed(failure, "not a WAV file:", name);
      format = little_endian(bytes, body, 2);
      channels = little_endian(bytes, body + 2, 2);
      rate = little_endian(bytes, body + 4, 4);
      // Bits per sample sits at offset 14, after the byte rate and block align, which are not
      // read.
      bits = little_endian(bytes, body + 14, 2);
      // WAVE_FORMAT_EXTENSIBLE carries the format in its sub-format's first
      // two bytes.
      if (format == kExtensible && size >= 26) format = little_endian(bytes, body + 24, 2);
      have_format = true;
    } else if (id == "data") {
      if (!have_format) return failed(failure, "not a WAV file:", name);
      if (format != kPcm || channels != 1 || rate != kSampleRate || bits != 16) {
        std::string found = std::to_string(rate) + " Hz, " + std::to_string(channels) +
                            (channels == 1 ? " channel, " : " channels, ") + std::to_string(bits) +
                            " bits";
        if (format != kPcm) found += ", not PCM";
        return failed(failure, "unsupported audio, 16 kHz mono 16-bit PCM needed:",
                      name + " (" + found + ")");
      }
      // A data size beyond the file's end (a stream's header) reads what
      // is there.
      const std::size_t data = std::min<std::size_t>(size, available) / 2;
      samples->resize(data);
      for (std::size_t i = 0; i < data; ++i)
        (*samples)[i] = static_cast<std::int16_t>(little_endian(bytes, body + 2 * i, 2));
      return true;
    }
    // A chunk other than data that claims more than the file holds cannot be skipped, so the walk
    // stops here.
    if (size > available) break;
    // A chunk of size 5 puts the next one at body + 6, after its pad byte.
    at = body + size + (size & 1);
  }
  return failed(failure, "not a WAV file:", name);
}

bool read_wav(const std::string &path, std::vector<std::int16_t> *samples, Failure *failure) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(failure, "can't open:", path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a read error fails here; an empty file reaches parse_wav and fails there as not a WAV
  // file.
  if (in.bad()) return failed(failure, "can't read:", path);
  return parse_wav(bytes, path, samples, failure);
}

}  // namespace slu::internal
