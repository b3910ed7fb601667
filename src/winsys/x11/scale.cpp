// Reading Xft.dpi from the text of RESOURCE_MANAGER: lines of "name: value",
// as xrdb writes them.
#include "winsys/x11/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace winsys::x11 {

namespace {

constexpr double kBaseDpi = 96.0;

std::string_view trimmed(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The value as a positive, finite number of dots per inch; nullopt otherwise.
std::optional<double> dpi_of(std::string_view value)
{
    double dpi = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    if (!std::isfinite(dpi) || dpi <= 0) return std::nullopt;
    return dpi;
}

}  // namespace

int scale_from_resources(std::string_view resources)
{
    std::optional<double> dpi;
    while (!resources.empty()) {
        const size_t nl = resources.find('\n');
        const std::string_view line = resources.substr(0, nl);
        resources = nl == std::string_view::npos ? std::string_view{} : resources.substr(nl + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi")
            continue;
        // A value that is no number leaves the resource as if it were absent.
        dpi = dpi_of(trimmed(line.substr(colon + 1)));
    }
    const double ratio = std::clamp(dpi.value_or(kBaseDpi) / kBaseDpi, 1.0, double{kMaxScale});
    return std::max(1, static_cast<int>(std::lround(ratio)));
}

}  // namespace winsys::x11
