/*
 * Works backwards from a BIOS stroke to the bytes a keyboard would send for it. HoldKeys searches
 * for a key and at most one modifier whose translation by the BIOS's own handler equals the
 * stroke; HoldCodes turns them into make and break bytes, and PressCodes joins the two halves.
 * When no key gives the stroke, the empty result passes up this chain to DeliverPress, which then
 * goes round the controller.
 */
#include "host/input/key_delivery.h"

#include <array>
#include <utility>

#include "pc/bios/bios_key_handler.h"

namespace host {

namespace {

constexpr std::uint8_t kPrefix = 0xE0;
constexpr std::uint8_t kBreak = 0x80;

// The cursor group counts as a whole; the other four keys are picked out by scancode, since their
// groups also hold keys sent without the prefix.
bool Extended(const KeyRow& row) {
  return row.group == KeyGroup::kCursor || row.sdl == SDL_SCANCODE_KP_ENTER ||
         row.sdl == SDL_SCANCODE_KP_DIVIDE || row.sdl == SDL_SCANCODE_RCTRL ||
         row.sdl == SDL_SCANCODE_RALT;
}

struct Modifier {
  std::uint8_t flags;
  SDL_Scancode key;  // SDL_SCANCODE_UNKNOWN: none
};

// The shift states tried, plainest first: the BIOS keeps no lock on for the host.
constexpr std::array<Modifier, 4> kModifiers = {{
    {0, SDL_SCANCODE_UNKNOWN},
    {pc::BiosKeyHandler::kLeftShift, SDL_SCANCODE_LSHIFT},
    {pc::BiosKeyHandler::kCtrl, SDL_SCANCODE_LCTRL},
    {pc::BiosKeyHandler::kAlt, SDL_SCANCODE_LALT},
}};

// Scan code and ASCII code must both match. The first state that fits wins, so a key that reports
// the same stroke with and without Shift is sent without it.
std::optional<HeldKeys> KeysFor(const KeyRow& row, pc::KeyStroke stroke) {
  if (row.scan == 0) return std::nullopt;
  for (const Modifier& m : kModifiers) {
    if (pc::BiosKeyHandler::Translate(row.scan, Extended(row), m.flags) != stroke) continue;
    return HeldKeys{m.key == SDL_SCANCODE_UNKNOWN ? nullptr : KeyRowFor(m.key), &row};
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> MakeCodes(const KeyRow& row) {
  if (Extended(row)) return {kPrefix, row.scan};
  return {row.scan};
}

std::vector<std::uint8_t> BreakCodes(const KeyRow& row) {
  // Scan code 1Eh becomes 9Eh; an E0h prefix goes in front unchanged.
  std::uint8_t code = static_cast<std::uint8_t>(row.scan | kBreak);
  if (Extended(row)) return {kPrefix, code};
  return {code};
}

std::optional<HeldKeys> HoldKeys(pc::KeyStroke stroke, const KeyRow* row) {
  // The caller's row is a preference: if it cannot give the stroke, the table is searched from the
  // start.
  if (row) {
    if (auto keys = KeysFor(*row, stroke)) return keys;
  }
  for (const KeyRow& r : kKeyTable) {
    if (auto keys = KeysFor(r, stroke)) return keys;
  }
  return std::nullopt;
}

std::optional<HeldCodes> HoldCodes(pc::KeyStroke stroke, const KeyRow* row) {
  auto keys = HoldKeys(stroke, row);
  if (!keys) return std::nullopt;
  HeldCodes codes;
  auto append = [](std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
  };
  // The modifier must enclose the key, or the handler would translate the key without it: 'A' goes
  // down as 2A 1E and comes up as 9E AA.
  if (keys->modifier) append(codes.down, MakeCodes(*keys->modifier));
  append(codes.down, MakeCodes(*keys->key));
  append(codes.up, BreakCodes(*keys->key));
  if (keys->modifier) append(codes.up, BreakCodes(*keys->modifier));
  return codes;
}

std::optional<std::vector<std::uint8_t>> PressCodes(pc::KeyStroke stroke, const KeyRow* row) {
  auto held = HoldCodes(stroke, row);
  if (!held) return std::nullopt;
  held->down.insert(held->down.end(), held->up.begin(), held->up.end());
  return std::move(held->down);
}

void DeliverPress(pc::Machine& machine, pc::KeyStroke stroke, const KeyRow* row) {
  if (auto codes = PressCodes(stroke, row)) {
    machine.keyboardController().send(*codes);
  } else {
    machine.keyboard().push(stroke);
  }
}

}  // namespace host
