/*
 * Parses the words of one check line into a ScriptCheck; comparing it with the machine happens
 * elsewhere. ParseCheck picks the form from the verb and the word after it, and tests the word
 * count before it indexes further. The helpers then convert each value and hold it to its range.
 * Bad input at any step throws ScriptError beginning with `where`, so a check that is returned is
 * complete.
 */
#include "host/input/script_checks.h"

#include <fmt/format.h>

#include <charconv>

#include "host/input/input_script.h"
#include "host/run/virtual_seconds.h"

namespace host {

namespace {

// Decimal, or hex with 0x.
bool ParseNumber(std::string_view text, long long low, long long high, long long& out) {
  int base = 10;
  // `0x` alone stays decimal and is refused below, as its x is left over; `0x1F` gives 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars stops at the first character it cannot read, so the end pointer must be compared
  // too, or `12a` would pass as 12. A value too large for long long comes back as an error code.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && p == text.data() + text.size() && out >= low && out <= high;
}

int Number(std::string_view text, int low, int high, const std::string& where,
           std::string_view what) {
  long long v = 0;
  if (!ParseNumber(text, low, high, v))
    throw ScriptError(
        fmt::format("{}: {} '{}' is not a number from {} to {}", where, what, text, low, high));
  return static_cast<int>(v);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::array<std::uint8_t, 32> Sha256(std::string_view text, const std::string& where) {
  std::array<std::uint8_t, 32> out{};
  // The length test also guards the indexing: the loop does not start unless all 64 characters are
  // there.
  bool ok = text.size() == 64;
  for (std::size_t i = 0; ok && i < 32; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    // `a3` gives 10 * 16 + 3 = 163. After a bad digit the byte is meaningless, but the array is
    // then dropped by the throw.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  if (!ok) throw ScriptError(fmt::format("{}: '{}' is not a SHA-256 (64 hex digits)", where, text));
  return out;
}

// `SEG:OFF` in hex, or a linear address in the first megabyte (hex with 0x, or decimal).
std::uint32_t Address(std::string_view text, const std::string& where) {
  auto bad = [&] {
    return ScriptError(
        fmt::format("{}: '{}' is not an address (SEG:OFF in hex, or 0 to 0xFFFFF)", where, text));
  };
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    unsigned seg = 0, off = 0;
    std::string_view s = text.substr(0, colon), o = text.substr(colon + 1);
    auto [ps, es] = std::from_chars(s.data(), s.data() + s.size(), seg, 16);
    auto [po, eo] = std::from_chars(o.data(), o.data() + o.size(), off, 16);
    if (s.empty() || o.empty() || es != std::errc() || eo != std::errc() ||
        ps != s.data() + s.size() || po != o.data() + o.size() || seg > 0xFFFF || off > 0xFFFF)
      throw bad();
    // B800:0010 gives B8000h + 10h = B8010h. The mask wraps at one megabyte, so FFFF:0010 is
    // address 0, whereas a linear 0x100000 is refused.
    return ((seg << 4) + off) & 0xFFFFF;
  }
  long long v = 0;
  if (!ParseNumber(text, 0, 0xFFFFF, v)) throw bad();
  return static_cast<std::uint32_t>(v);
}

// The caller must have made sure that three words follow from `first`. Braces evaluate left to
// right, so the first bad component is the one reported.
std::array<int, 3> Rgb(const std::vector<std::string_view>& words, std::size_t first, int high,
                       const std::string& where) {
  return {Number(words[first], 0, high, where, "red"),
          Number(words[first + 1], 0, high, where, "green"),
          Number(words[first + 2], 0, high, where, "blue")};
}

}  // namespace

bool IsCheckVerb(std::string_view verb) {
  return verb == "check" || verb == "wait-for";
}

// `words` holds the whole line, its time first, and must have at least two entries. The text kept
// for messages leaves the time out and joins the rest with single spaces.
ScriptCheck ParseCheck(const std::vector<std::string_view>& words, pc::Nanos time,
                       const std::string& where) {
  ScriptCheck c;
  c.time = time;
  c.where = where;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (i > 1) c.text += ' ';
    c.text += words[i];
  }
  std::string_view verb = words[1];
  // A bare `check` leaves this empty and ends in the last error below.
  std::string_view what = words.size() > 2 ? words[2] : std::string_view{};
  if (verb == "wait-for") {
    if (words.size() != 6 || what != "frame" || words[4] != "max")
      throw ScriptError(fmt::format("{}: 'wait-for' takes frame SHA256 max TIME", where));
    c.kind = ScriptCheck::Kind::Frame;
    c.sha256 = Sha256(words[3], where);
    std::optional<pc::Nanos> until = ParseVirtualSeconds(words[5]);
    if (!until) throw ScriptError(fmt::format("{}: {}", where, NotVirtualSeconds(words[5])));
    // `max` is a moment on the same clock as the line's own time, not a duration: on a line at 5
    // s, `max 3` is refused and `max 5` accepted.
    if (*until < time)
      throw ScriptError(
          fmt::format("{}: 'wait-for' ends at {} s, before it starts", where, words[5]));
    c.until = until;
    return c;
  }
  if (what == "frame") {
    if (words.size() != 4) throw ScriptError(fmt::format("{}: 'check frame' takes SHA256", where));
    // The same kind as `wait-for`, which differs by setting `until`.
    c.kind = ScriptCheck::Kind::Frame;
    c.sha256 = Sha256(words[3], where);
  } else if (what == "pixel") {
    // Counting the time and the verb, the index form has seven words and the colour form eight, so
    // the count alone keeps them apart.
    bool byIndex = words.size() == 7 && words[5] == "index";
    if (words.size() != 8 && !byIndex)
      throw ScriptError(fmt::format("{}: 'check pixel' takes X Y R G B, or X Y index N", where));
    c.x = Number(words[3], 0, 639, where, "x");
    c.y = Number(words[4], 0, 399, where, "y");
    if (byIndex) {
      c.kind = ScriptCheck::Kind::PixelIndex;
      c.index = Number(words[6], 0, 255, where, "colour index");
    } else {
      c.kind = ScriptCheck::Kind::Pixel;
      c.rgb = Rgb(words, 5, 255, where);
    }
  } else if (what == "dac") {
    if (words.size() != 7)
      throw ScriptError(fmt::format("{}: 'check dac' takes INDEX R G B", where));
    c.kind = ScriptCheck::Kind::Dac;
    c.index = Number(words[3], 0, 255, where, "DAC index");
    // DAC components are six bits wide, hence 63 here against 255 for a pixel's colour.
    c.rgb = Rgb(words, 4, 63, where);
  } else if (what == "memory") {
    if (words.size() != 5)
      throw ScriptError(fmt::format("{}: 'check memory' takes ADDRESS BYTE", where));
    c.kind = ScriptCheck::Kind::Memory;
    // Resolved before the window test, so each spelling is caught: 9FFF:0010 is A0000h as well.
    c.address = Address(words[3], where);
    // The VGA's window holds its planes, not the megabyte's bytes: those are what pixels show.
    if (c.address >= 0xA0000 && c.address <= 0xAFFFF)
      throw ScriptError(fmt::format(
          "{}: '{}' is in the VGA's window (A000h), whose bytes are the planes': check pixels "
          "there",
          where, words[3]));
    c.byte = Number(words[4], 0, 255, where, "byte");
  } else {
    throw ScriptError(fmt::format("{}: 'check' takes frame, pixel, dac or memory", where));
  }
  return c;
}

std::string HexDigest(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  // Two digits per byte keep leading zeros (5 becomes `05`), so the result has the 64 digits that
  // Sha256 reads.
  for (std::uint8_t b : digest) out += fmt::format("{:02x}", b);
  return out;
}

}  // namespace host
