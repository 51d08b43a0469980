#pragma once
// Seconds of virtual time, as --keys, --script, --screenshot and --max-time take them: digits
// with optional decimals (no sign, no exponent, no "inf" or "nan"), at most a day. Read exactly,
// without floating point; decimals past the ninth (nanoseconds) are dropped.
#include <optional>
#include <string>
#include <string_view>

#include "pc/core/costs.h"

namespace host {

inline constexpr pc::Nanos kMaxVirtualSeconds = 86400;

std::optional<pc::Nanos> ParseVirtualSeconds(std::string_view text);
// The one line that refuses `text`: "'TEXT' is not a time in seconds (0 to 86400, ...)".
std::string NotVirtualSeconds(std::string_view text);

}  // namespace host
