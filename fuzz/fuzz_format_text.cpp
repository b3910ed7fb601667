// Fuzzes FormatText: only %s (and %%) are understood, an argument is never read as
// a format, and the result is the longest whole-character prefix of the full text
// that fits in the destination with its NUL.
//
// Input: the destination's size (one byte), a mask of arguments passed as null
// pointers (one byte), then the format and the arguments, separated by NULs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "winsys/winsys.h"

namespace {

// The text FormatText means, with no limit on its length.
std::string expand(const std::string& format, const std::vector<LPCSTR>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            const LPCSTR arg = next < args.size() ? args[next] : nullptr;
            ++next;
            if (arg) out += arg;
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t cbOut = data[0];
    const unsigned nullMask = data[1];
    std::vector<std::string> fields(1);
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    const std::string& format = fields[0];
    std::vector<LPCSTR> args;
    for (size_t i = 1; i < fields.size(); ++i) {
        args.push_back(i <= 8 && (nullMask >> (i - 1)) & 1 ? nullptr : fields[i].c_str());
    }

    // A destination of exactly cbOut bytes, so that a write past it is caught.
    std::unique_ptr<char[]> out(new char[cbOut ? cbOut : 1]);
    const int written =
        FormatText_n(cbOut ? out.get() : nullptr, cbOut, format.c_str(), args.data(), args.size());
    if (cbOut == 0) {
        FUZZ_CHECK(written == 0);
        return 0;
    }
    const size_t length = fuzz::bounded_length(out.get(), cbOut);
    FUZZ_CHECK(static_cast<size_t>(written) == length);

    const std::string full = expand(format, args);
    const std::string result(out.get(), length);
    FUZZ_CHECK(full.compare(0, length, result) == 0);
    if (fuzz::valid_utf8(full)) {
        FUZZ_CHECK(fuzz::valid_utf8(result));
        // Cut only where the next whole character would not fit.
        if (length < full.size())
            FUZZ_CHECK(length + fuzz::utf8_sequence(full, length) > cbOut - 1);
    }
    return 0;
}
