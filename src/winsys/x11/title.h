// Window titles as X clients write them: decoding the text encodings of
// WM_NAME (STRING, UTF8_STRING, COMPOUND_TEXT) to valid UTF-8. No XCB here, so
// the decoders can be tested and fuzzed on their own.
#pragma once

#include <string>
#include <string_view>

namespace winsys::x11 {

enum class TextEncoding { latin1, utf8, compound_text };

// Latin-1 bytes as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// ISO 2022 compound text as UTF-8. Understood: ASCII and the Latin-1 right
// half, switched in by their escape sequences, and UTF-8 segments (ESC % G ...
// ESC % @), whose ill-formed bytes come out as U+FFFD. Characters of any other
// character set come out as '?'; control sequences (direction, extended
// segments) are skipped.
std::string compound_text_to_utf8(std::string_view bytes);

// The bytes of a text property in its encoding, as valid UTF-8: what a client
// wrote as UTF-8 but is not has U+FFFD for each ill-formed sequence.
std::string decode_text(std::string_view bytes, TextEncoding encoding);

}  // namespace winsys::x11
