/*
 * Reads decimal seconds into integer nanoseconds, refusing malformed or too large text with
 * nullopt.
 */
#include "host/run/virtual_seconds.h"

#include <fmt/format.h>

namespace host {

std::optional<pc::Nanos> ParseVirtualSeconds(std::string_view text) {
  pc::Nanos whole = 0, fraction = 0, scale = pc::kNanosPerSecond;
  std::size_t i = 0;
  bool digits = false;
  auto isDigit = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  for (; isDigit(i); ++i) {
    whole = whole * 10 + (text[i] - '0');
    digits = true;
    // Tested at each digit, so a long run of digits cannot overflow whole.
    if (whole > kMaxVirtualSeconds) return std::nullopt;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; isDigit(i); ++i) {
      digits = true;
      // "1.5" adds 5 * 100,000,000; after the ninth decimal scale is 0 and further digits add
      // nothing.
      scale /= 10;
      fraction += (text[i] - '0') * scale;
    }
  }
  if (!digits || i != text.size()) return std::nullopt;
  pc::Nanos total = whole * pc::kNanosPerSecond + fraction;
  // Catches what the whole part alone lets through, such as "86400.5".
  if (total > kMaxVirtualSeconds * pc::kNanosPerSecond) return std::nullopt;
  return total;
}

std::string NotVirtualSeconds(std::string_view text) {
  return fmt::format("'{}' is not a time in seconds (0 to {}, decimals allowed)", text,
                     kMaxVirtualSeconds);
}

}  // namespace host
