#include "host/input/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "host/input/key_table.h"

namespace host {

namespace {

// Characters that a command line or a script's syntax would not hold well on their own.
constexpr std::array<std::pair<std::string_view, char>, 2> kCharacterNames{{
    {"plus", '+'},
    {"minus", '-'},
}};

}  // namespace

std::optional<pc::KeyStroke> KeyForChar(char c) {
  // The main block, where the US layout types it; the keypad's copies come later in the table.
  for (const KeyRow& row : kKeyTable) {
    bool types = row.group == KeyGroup::kLetter || row.group == KeyGroup::kSymbol ||
                 row.sdl == SDL_SCANCODE_SPACE;
    if (types && (row.plain == c || row.shifted == c))
      return pc::KeyStroke{row.scan, static_cast<std::uint8_t>(c)};
  }
  return std::nullopt;
}

std::optional<pc::KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) return KeyForChar(name[0]);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (auto [characterName, c] : kCharacterNames) {
    if (characterName == lower) return KeyForChar(c);
  }
  for (const KeyRow& row : kKeyTable) {
    if (!row.name.empty() && row.name == lower)
      return pc::KeyStroke{row.scan, static_cast<std::uint8_t>(row.plain)};
  }
  return std::nullopt;
}

}  // namespace host
