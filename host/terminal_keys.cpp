/*
 * Translates a batch of terminal bytes into keystrokes, each a scan code with a character code.
 * DecodeTerminalInput takes the bytes in order: an Esc is measured by SequenceLength and looked up
 * in kSequences, while other bytes become special keys, control letters or characters. Nothing is
 * remembered between calls.
 */
#include "host/terminal_keys.h"

#include <array>
#include <cctype>

#include "host/key_names.h"

namespace host {

namespace {

struct Sequence {
  std::string_view text;  // after the Esc
  std::uint8_t scan;
};

// xterm and the Linux console between them.
constexpr std::array kSequences = std::to_array<Sequence>({
    {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"OA", 0x48},   {"OB", 0x50},
    {"OC", 0x4D},   {"OD", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},   {"OH", 0x47},   {"OF", 0x4F},
    {"[1~", 0x47},  {"[2~", 0x52},  {"[3~", 0x53},  {"[4~", 0x4F},  {"[5~", 0x49},  {"[6~", 0x51},
    {"[7~", 0x47},  {"[8~", 0x4F},  {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E}, {"[15~", 0x3F}, {"[17~", 0x40},
    {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44}, {"[[A", 0x3B},  {"[[B", 0x3C},
    {"[[C", 0x3D},  {"[[D", 0x3E},  {"[[E", 0x3F},
});

// Length of the escape sequence at the start of `rest` (after the Esc), 0 if none.
std::size_t SequenceLength(std::string_view rest) {
  if (rest.empty() || (rest[0] != '[' && rest[0] != 'O')) return 0;
  std::size_t i = 1;
  if (rest[0] == '[' && i < rest.size() && rest[i] == '[') ++i;
  while (i < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == ';'))
    ++i;
  // The byte after the digits and semicolons counts as the final one: [15~ gives 4, [[A gives 3.
  // If the bytes end before it the result is 0, and the caller takes the Esc as a key of its own.
  return i < rest.size() ? i + 1 : 0;
}

}  // namespace

TerminalKeys DecodeTerminalInput(std::string_view bytes) {
  TerminalKeys out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      std::size_t n = SequenceLength(bytes.substr(i + 1));
      if (n == 0) {
        out.keys.push_back({0x01, 0x1B});
        continue;
      }
      std::string_view seq = bytes.substr(i + 1, n);
      for (const Sequence& s : kSequences) {
        if (s.text == seq) out.keys.push_back({s.scan, 0});
      }
      i += n;  // unknown sequences are dropped whole
    } else if (c == '\r' || c == '\n') {
      out.keys.push_back({0x1C, 0x0D});
    } else if (c == 0x7F || c == 0x08) {
      out.keys.push_back({0x0E, 0x08});
    } else if (c == '\t') {
      out.keys.push_back({0x0F, 0x09});
    } else if (c == 0x03) {
      // Decoding goes on, so keys typed before and after Ctrl+C are still returned along with the
      // flag.
      out.stop = true;
    } else if (c >= 1 && c <= 26) {
      // Ctrl+letter: the letter's key with the control code.
      auto key = KeyForChar(static_cast<char>('a' + c - 1));
      // Byte 1 looks up 'a' for the scan code, but the stroke carries the control code. Backspace,
      // Tab, Enter and Ctrl+C also lie in this range, so they must be tested first.
      if (key) out.keys.push_back({key->scan, c});
    } else if (auto key = KeyForChar(static_cast<char>(c))) {
      out.keys.push_back(*key);
    }
  }
  return out;
}

}  // namespace host
