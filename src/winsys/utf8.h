// UTF-8 text that comes from outside (other programs' window titles): made
// valid, put on one line and cut at whole characters. Pure functions, with no
// window system behind them, so that they can be tested and fuzzed alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace winsys {

// `bytes` with every ill-formed sequence replaced by U+FFFD, one for each
// maximal subpart (as Unicode recommends): valid text comes out unchanged.
std::string valid_utf8(std::string_view bytes);

// The length in bytes of the longest prefix of `text` that holds at most
// `max_chars` characters in at most `max_bytes` bytes and ends on a whole
// character. A byte that begins no well-formed character counts as one.
size_t utf8_prefix(std::string_view text, size_t max_chars, size_t max_bytes);

// A window's title as the program shows it: valid UTF-8 (see valid_utf8), on
// one line (each run of control characters, newlines and tabs among them, and
// of line or paragraph separators becomes one space), then cut to at most
// `max_chars` characters in at most `max_bytes` bytes, never inside a
// character. Reads no further into `title` than the cut needs.
std::string cut_title(std::string_view title, size_t max_chars, size_t max_bytes);

}  // namespace winsys
