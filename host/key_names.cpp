/*
 * Turns one character or a key name into the scan code and ASCII code of a key stroke by searching
 * two constant tables in order. KeyByName passes a single character on to KeyForChar unchanged and
 * looks up longer names without regard to case. Both return nullopt when nothing matches and keep
 * no state.
 */
#include "host/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace host {

namespace {

// Both characters share the key's one scan code; the ASCII code tells them apart.
struct CharKey {
  char plain;
  char shifted;
  std::uint8_t scan;
};

// The main block of a US keyboard.
constexpr std::array<CharKey, 47> kCharKeys{{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

// An `ascii` of 0 marks a key that yields no character, such as an arrow.
struct NamedKey {
  std::string_view name;
  std::uint8_t scan;
  std::uint8_t ascii;
};

constexpr std::array<NamedKey, 26> kNamedKeys{{
    {"esc", 0x01, 0x1B},       {"enter", 0x1C, 0x0D}, {"space", 0x39, 0x20}, {"tab", 0x0F, 0x09},
    {"backspace", 0x0E, 0x08}, {"plus", 0x0D, 0x2B},  {"minus", 0x0C, 0x2D}, {"f1", 0x3B, 0},
    {"f2", 0x3C, 0},           {"f3", 0x3D, 0},       {"f4", 0x3E, 0},       {"f5", 0x3F, 0},
    {"f6", 0x40, 0},           {"f7", 0x41, 0},       {"f8", 0x42, 0},       {"f9", 0x43, 0},
    {"f10", 0x44, 0},          {"up", 0x48, 0},       {"down", 0x50, 0},     {"left", 0x4B, 0},
    {"right", 0x4D, 0},        {"home", 0x47, 0},     {"end", 0x4F, 0},      {"pgup", 0x49, 0},
    {"pgdn", 0x51, 0},         {"del", 0x53, 0},
}};

}  // namespace

std::optional<pc::KeyStroke> KeyForChar(char c) {
  if (c == ' ') return pc::KeyStroke{0x39, 0x20};
  for (const CharKey& k : kCharKeys) {
    // 'a' gives scan 0x1E with ASCII 0x61, 'A' the same scan with 0x41.
    if (k.plain == c || k.shifted == c) return pc::KeyStroke{k.scan, static_cast<std::uint8_t>(c)};
  }
  return std::nullopt;
}

std::optional<pc::KeyStroke> KeyByName(std::string_view name) {
  // Must come before the lowering below, or "Q" would lose its Shift and become 'q'.
  if (name.size() == 1) return KeyForChar(name[0]);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Not in the table, so it is matched here.
  if (lower == "ins") return pc::KeyStroke{0x52, 0};
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == lower) return pc::KeyStroke{k.scan, k.ascii};
  }
  // An empty name ends here too, since no table entry is empty.
  return std::nullopt;
}

}  // namespace host
