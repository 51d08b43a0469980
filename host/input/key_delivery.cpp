#include "host/input/key_delivery.h"

#include <array>
#include <utility>

#include "pc/bios/bios_key_handler.h"

namespace host {

namespace {

constexpr std::uint8_t kPrefix = 0xE0;
constexpr std::uint8_t kBreak = 0x80;

bool Extended(const KeyRow& row) {
  return row.group == KeyGroup::kCursor || row.sdl == SDL_SCANCODE_KP_ENTER ||
         row.sdl == SDL_SCANCODE_KP_DIVIDE;
}

struct Modifier {
  std::uint8_t flags;
  std::vector<std::uint8_t> make;
};

// The shift states tried, plainest first: the BIOS keeps no lock on for the host.
const std::array<Modifier, 4>& Modifiers() {
  static const std::array<Modifier, 4> kModifiers = {{
      {0, {}},
      {pc::BiosKeyHandler::kLeftShift, {0x2A}},
      {pc::BiosKeyHandler::kCtrl, {0x1D}},
      {pc::BiosKeyHandler::kAlt, {0x38}},
  }};
  return kModifiers;
}

std::optional<HeldCodes> CodesFor(const KeyRow& row, pc::KeyStroke stroke) {
  if (row.scan == 0) return std::nullopt;
  for (const Modifier& m : Modifiers()) {
    if (pc::BiosKeyHandler::Translate(row.scan, Extended(row), m.flags) != stroke) continue;
    HeldCodes codes{m.make, BreakCodes(row)};
    for (std::uint8_t b : MakeCodes(row)) codes.down.push_back(b);
    for (std::uint8_t b : m.make) codes.up.push_back(b | kBreak);
    return codes;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> MakeCodes(const KeyRow& row) {
  if (Extended(row)) return {kPrefix, row.scan};
  return {row.scan};
}

std::vector<std::uint8_t> BreakCodes(const KeyRow& row) {
  std::uint8_t code = static_cast<std::uint8_t>(row.scan | kBreak);
  if (Extended(row)) return {kPrefix, code};
  return {code};
}

std::optional<HeldCodes> HoldCodes(pc::KeyStroke stroke, const KeyRow* row) {
  if (row) {
    if (auto codes = CodesFor(*row, stroke)) return codes;
  }
  for (const KeyRow& r : kKeyTable) {
    if (auto codes = CodesFor(r, stroke)) return codes;
  }
  return std::nullopt;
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
