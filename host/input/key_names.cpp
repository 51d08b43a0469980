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

std::string Lower(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lower;
}

}  // namespace

const KeyRow* KeyRowForChar(char c) {
  // The main block, where the US layout types it; the keypad's copies come later in the table.
  for (const KeyRow& row : kKeyTable) {
    bool types = row.group == KeyGroup::kLetter || row.group == KeyGroup::kSymbol ||
                 row.sdl == SDL_SCANCODE_SPACE;
    if (types && (row.plain == c || row.shifted == c)) return &row;
  }
  return nullptr;
}

const KeyRow* KeyRowByName(std::string_view name) {
  if (name.size() == 1) return KeyRowForChar(name[0]);
  const std::string lower = Lower(name);
  for (auto [characterName, c] : kCharacterNames) {
    if (characterName == lower) return KeyRowForChar(c);
  }
  for (const KeyRow& row : kKeyTable) {
    if (!row.name.empty() && row.name == lower) return &row;
  }
  return nullptr;
}

std::optional<pc::KeyStroke> KeyForChar(char c) {
  const KeyRow* row = KeyRowForChar(c);
  if (!row) return std::nullopt;
  return pc::KeyStroke{row->scan, static_cast<std::uint8_t>(c)};
}

std::optional<pc::KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) return KeyForChar(name[0]);
  for (auto [characterName, c] : kCharacterNames) {
    if (characterName == Lower(name)) return KeyForChar(c);
  }
  const KeyRow* row = KeyRowByName(name);
  if (!row) return std::nullopt;
  return pc::KeyStroke{row->scan, static_cast<std::uint8_t>(row->plain)};
}

}  // namespace host
