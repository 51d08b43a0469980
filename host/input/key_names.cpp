/*
 * Turns names into strokes or table rows, and back again. KeyByName answers for a press, peeling
 * off one modifier prefix and letting BiosKeyFor apply it, while KeyRowByName answers for the key
 * itself. The way back has no rules of its own: StrokeName offers candidate names built from
 * RowName and takes the first that KeyByName reads as the wanted stroke, so the two directions
 * agree.
 */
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
    // Without this filter a keypad row with the same character could be taken; Space is let in by
    // its scancode because its group is not one of these two.
    bool types = row.group == KeyGroup::kLetter || row.group == KeyGroup::kSymbol ||
                 row.sdl == SDL_SCANCODE_SPACE;
    if (types && (row.plain == c || row.shifted == c)) return &row;
  }
  return nullptr;
}

const KeyRow* KeyRowByName(std::string_view name) {
  // A single character skips the lower-casing, though 'a' and 'A' still find the same row through
  // its plain and shifted columns.
  if (name.size() == 1) return KeyRowForChar(name[0]);
  const std::string lower = Lower(name);
  for (auto [characterName, c] : kCharacterNames) {
    if (characterName == lower) return KeyRowForChar(c);
  }
  for (const KeyRow& row : kKeyTable) {
    // Rows for characters have an empty name, which an empty argument would otherwise match.
    if (!row.name.empty() && row.name == lower) return &row;
  }
  return nullptr;
}

std::optional<pc::KeyStroke> KeyForChar(char c) {
  const KeyRow* row = KeyRowForChar(c);
  if (!row) return std::nullopt;
  return pc::KeyStroke{row->scan, static_cast<std::uint8_t>(c)};
}

namespace {

struct Modifier {
  std::string_view prefix;
  Uint16 mod;
};
constexpr std::array<Modifier, 3> kModifierNames{{
    {"shift+", KMOD_LSHIFT},
    {"ctrl+", KMOD_LCTRL},
    {"alt+", KMOD_LALT},
}};

}  // namespace

std::optional<pc::KeyStroke> KeyByName(std::string_view name) {
  if (name.size() == 1) return KeyForChar(name[0]);
  for (const Modifier& m : kModifierNames) {
    // At least one character must follow the prefix. `ctrl+c` leaves `c`, whose row with
    // KMOD_LCTRL gives ASCII 3. Only one prefix is peeled: what follows is looked up as a key's
    // name, not parsed for another modifier.
    if (name.size() <= m.prefix.size() || Lower(name.substr(0, m.prefix.size())) != m.prefix)
      continue;
    const KeyRow* row = KeyRowByName(name.substr(m.prefix.size()));
    if (!row) return std::nullopt;
    return BiosKeyFor(*row, m.mod);
  }
  for (auto [characterName, c] : kCharacterNames) {
    if (characterName == Lower(name)) return KeyForChar(c);
  }
  const KeyRow* row = KeyRowByName(name);
  // Shift, the locks, F11: held in a script, never a key of their own to the BIOS.
  if (!row || row->group == KeyGroup::kNone) return std::nullopt;
  return pc::KeyStroke{row->scan, static_cast<std::uint8_t>(row->plain)};
}

}  // namespace host

namespace host {

std::string RowName(const KeyRow& row) {
  if (row.scan == 0) return {};
  if (!row.name.empty()) return std::string(row.name);
  // The character serves as a name only if looking it up leads back to this very row, so a keypad
  // key does not claim a character of the main block.
  if (KeyRowForChar(row.plain) == &row) return std::string(1, row.plain);
  return {};
}

std::string StrokeName(pc::KeyStroke stroke) {
  auto names = [&](const KeyRow& row, auto&& take) {
    std::string name = RowName(row);
    if (name.empty()) return false;
    if (take(name)) return true;
    if (row.shifted != 0 && row.shifted != row.plain && KeyRowForChar(row.shifted) == &row &&
        take(std::string(1, row.shifted)))
      return true;
    return false;
  };
  std::string found;
  auto matches = [&](const std::string& name) {
    // An empty result equals no stroke, so names of keys that are only held, such as `lshift`,
    // drop out here.
    if (KeyByName(name) != stroke) return false;
    found = name;
    return true;
  };
  for (const KeyRow& row : kKeyTable)
    if (names(row, matches)) return found;
  // Prefixed names come last, so a stroke with an unmodified name gets that one: 'A' is found as
  // `A` before `shift+a` is tried.
  for (const Modifier& m : kModifierNames) {
    for (const KeyRow& row : kKeyTable) {
      std::string base = RowName(row);
      if (!base.empty() && matches(std::string(m.prefix) + base)) return found;
    }
  }
  return {};
}

}  // namespace host
