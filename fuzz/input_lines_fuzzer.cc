// Arbitrary input files for slu_understand's line reader (InputLines),
// against a plain reading of the same bytes: the same lines, each with its
// text, its too-long mark and the bytes it took.
//
// The input is cut into at most 8 files at each byte 0x1c (the ASCII file
// separator), after a first byte that says how the first file is stretched
// by repeating its bytes, so that lines cross the reader's reads or its
// length limit: the whole file past 64 KiB (byte 1 or 2), its first line
// past kMaxLineBytes (3), or not at all (any other byte).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "input_lines.h"

namespace {

// text repeated (whole) until it is longer than size; empty text stays
// empty.
std::string stretched(std::string_view text, std::size_t size) {
  std::string out(text);
  if (text.empty()) return out;
  while (out.size() * 2 <= size) out += out;
  while (out.size() <= size) out += text;
  return out;
}

// The lines of the files as the reader must give them: cut at each "\n"
// and at the end of each file, a UTF-8 byte order mark at the start of a
// file left out of its first line (its bytes still taken), one "\r" before
// the "\n" dropped, and a text longer than kMaxLineBytes (neither counted)
// left empty and marked.
std::vector<slu::internal::InputLine> expected_lines(const std::vector<std::string> &files) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::vector<slu::internal::InputLine> lines;
  for (const std::string &content : files) {
    for (std::size_t at = 0; at < content.size();) {
      const std::size_t newline = content.find('\n', at);
      const std::size_t end = newline == std::string::npos ? content.size() : newline;
      slu::internal::InputLine line;
      line.bytes = end - at + (newline == std::string::npos ? 0 : 1);
      std::string_view text = std::string_view(content).substr(at, end - at);
      if (at == 0 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      line.too_long = text.size() > slu::internal::kMaxLineBytes;
      if (!line.too_long) line.text = std::string(text);
      lines.push_back(line);
      at = end + 1;
    }
  }
  return lines;
}

[[noreturn]] void mismatch(const char *what, std::size_t line) {
  std::fprintf(stderr, "input_lines_fuzzer: %s differs at line %zu\n", what, line + 1);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::vector<std::string> contents;
  for (std::size_t at = 0;;) {
    const std::size_t cut = contents.size() == 7 ? std::string_view::npos : input.find('\x1c', at);
    contents.emplace_back(input.substr(at, cut == std::string_view::npos ? cut : cut - at));
    if (cut == std::string_view::npos) break;
    at = cut + 1;
  }
  std::string &first = contents.front();
  if (data[0] == 1 || data[0] == 2) first = stretched(first, std::size_t{64} << 10);
  if (data[0] == 3) {
    const std::size_t end = std::min(first.find('\n'), first.size());
    first = stretched(std::string_view(first).substr(0, end), slu::internal::kMaxLineBytes) +
            first.substr(end);
  }
  const std::filesystem::path &folder = fresh_scratch_folder();
  std::vector<std::string> files;
  for (const std::string &content : contents) {
    files.push_back((folder / ("input" + std::to_string(files.size()))).string());
    std::FILE *f = std::fopen(files.back().c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size())
      std::abort();
    std::fclose(f);
  }

  const std::vector<slu::internal::InputLine> expected = expected_lines(contents);
  slu::internal::InputLines reader(files);
  slu::internal::InputLine line;
  slu::internal::Failure failure;
  std::size_t n = 0;
  for (; reader.next(&line, &failure); ++n) {
    if (n == expected.size()) mismatch("the number of lines", n);
    if (line.text != expected[n].text) mismatch("the text", n);
    if (line.too_long != expected[n].too_long) mismatch("the too-long mark", n);
    if (line.bytes != expected[n].bytes) mismatch("the bytes taken", n);
  }
  if (reader.failed()) mismatch("a failure", n);
  if (n != expected.size()) mismatch("the number of lines", n);
  std::uint64_t total = 0;
  for (const std::string &content : contents) total += content.size();
  if (reader.total_bytes() != total) mismatch("the total size", n);
  return 0;
}
