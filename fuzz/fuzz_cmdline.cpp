// Fuzzes the command line as the program reads it: a title before the first '/',
// and the switches found anywhere in the upper-cased whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "WMAINDLG.h"
#include "ZANDREL.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The command line is a C string: it ends at the first NUL.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* lpszCmdLine = line.c_str();
    const std::string text(lpszCmdLine);

    ResetTrackerState();
    ParseCommandLine(lpszCmdLine);

    const size_t cbTitle = fuzz::bounded_length(szWinName, sizeof szWinName);
    const std::string title(szWinName, cbTitle);
    FUZZ_CHECK(text.compare(0, title.size(), title) == 0);  // a prefix of the line
    FUZZ_CHECK(title.find('/') == std::string::npos);
    if (fuzz::valid_utf8(text)) FUZZ_CHECK(fuzz::valid_utf8(title));

    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    FUZZ_CHECK((OnTop != 0) == (upper.find("/ONTOP") != std::string::npos));
    FUZZ_CHECK((HideMove == 0) == (upper.find("/QUORRIN") != std::string::npos));
    FUZZ_CHECK((UseMonitor != 0) == (upper.find("/MONITOR") != std::string::npos));
    FUZZ_CHECK((UseWorkArea != 0) == (upper.find("/WORKAREA") != std::string::npos));
    return 0;
}
