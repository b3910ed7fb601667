// Fuzzes the resource compiler: the input is a resource script, compiled as the
// build compiles res/zandrel.rc, down to the C++ source it writes. Files are read
// from memory: the window system's style header and the headers of the
// compiler's test scripts can be included under any directory (they are loaded
// from the source tree once), any name ending in ".png" reads as a small PNG and
// the script can include itself; nothing else exists. A mistake must come out as
// an error with a file and a line, and nothing may crash, hang or grow without
// bound.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "zrc.h"

namespace {

const char kScript[] = "fuzz.rc";

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The headers a script may include, by base name.
const std::map<std::string, std::string>& headers()
{
    static const std::map<std::string, std::string> s_headers = [] {
        std::map<std::string, std::string> h;
        for (const char* path :
             {"src/winsys/styles.h", "tests/rc/fixtures/good_ids.h",
              "tests/rc/fixtures/inc/found_by_path.h", "tests/rc/fixtures/inc/search_more.h"}) {
            std::optional<std::string> text =
                zrc::read_file(ZANDREL_SOURCE_DIR "/" + std::string(path));
            FUZZ_CHECK(text.has_value());
            h[base_name(path)] = *text;
        }
        return h;
    }();
    return s_headers;
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    zrc::Preprocessor pp({"src"}, [&](const std::string& path) -> std::optional<std::string> {
        if (path == kScript) return script;
        auto header = headers().find(base_name(path));
        if (header != headers().end()) return header->second;
        if (ends_with(path, ".png")) return std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
        return std::nullopt;
    });
    FUZZ_CHECK(pp.open(kScript));
    try {
        zrc::Script compiled = zrc::parse(pp);
        const std::string source = zrc::emit_cpp(compiled, "fuzz_resources", kScript);
        FUZZ_CHECK(!source.empty());
    } catch (const zrc::CompileError& e) {
        FUZZ_CHECK(!e.loc().file.empty());
        FUZZ_CHECK(e.loc().line >= 1);
    }
    return 0;
}
