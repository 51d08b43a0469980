#include "host/input/terminal_keys.h"

#include <cctype>
#include <optional>

#include "host/input/key_names.h"
#include "host/input/key_table.h"

namespace host {

namespace {

// The key whose escape sequence (after the Esc) `seq` is, from the key table's own.
std::optional<pc::KeyStroke> KeyForSequence(std::string_view seq) {
  for (const KeyRow& row : kKeyTable) {
    for (std::string_view rest = row.terminal; !rest.empty();) {
      std::size_t space = rest.find(' ');
      if (rest.substr(0, space) == seq) return pc::KeyStroke{row.scan, 0};
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return std::nullopt;
}

// A key a script names: always in the table.
pc::KeyStroke Named(std::string_view name) {
  return *KeyByName(name);
}

// Length of the escape sequence at the start of `rest` (after the Esc), 0 if none.
std::size_t SequenceLength(std::string_view rest) {
  if (rest.empty() || (rest[0] != '[' && rest[0] != 'O')) return 0;
  std::size_t i = 1;
  if (rest[0] == '[' && i < rest.size() && rest[i] == '[') ++i;
  while (i < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == ';'))
    ++i;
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
        out.keys.push_back(Named("esc"));
        continue;
      }
      if (auto key = KeyForSequence(bytes.substr(i + 1, n))) out.keys.push_back(*key);
      i += n;  // unknown sequences are dropped whole
    } else if (c == '\r' || c == '\n') {
      out.keys.push_back(Named("enter"));
    } else if (c == 0x7F || c == 0x08) {
      out.keys.push_back(Named("backspace"));
    } else if (c == '\t') {
      out.keys.push_back(Named("tab"));
    } else if (c == 0x03) {
      out.stop = true;
    } else if (c >= 1 && c <= 26) {
      // Ctrl+letter: the letter's key with the control code.
      auto key = KeyForChar(static_cast<char>('a' + c - 1));
      if (key) out.keys.push_back({key->scan, c});
    } else if (auto key = KeyForChar(static_cast<char>(c))) {
      out.keys.push_back(*key);
    }
  }
  return out;
}

}  // namespace host
