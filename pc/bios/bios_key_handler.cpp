#include "pc/bios/bios_key_handler.h"

#include <array>

namespace pc {

namespace {

enum class Kind : std::uint8_t { kNone, kLetter, kSymbol, kFixed, kFunction, kKeypad };

struct Code {
  Kind kind = Kind::kNone;
  char plain = 0;
  char shifted = 0;
};

constexpr std::size_t kCodes = 0x54;

// Set 1 make codes of the US layout, as the BIOS's translation table has them.
constexpr std::array<Code, kCodes> MakeTable() {
  std::array<Code, kCodes> t{};
  auto row = [&t](std::uint8_t first, Kind kind, const char* plain, const char* shifted) {
    for (std::size_t i = 0; plain[i]; ++i) t[first + i] = Code{kind, plain[i], shifted[i]};
  };
  row(0x02, Kind::kSymbol, "1234567890-=", "!@#$%^&*()_+");
  row(0x10, Kind::kLetter, "qwertyuiop", "QWERTYUIOP");
  row(0x1A, Kind::kSymbol, "[]", "{}");
  row(0x1E, Kind::kLetter, "asdfghjkl", "ASDFGHJKL");
  row(0x27, Kind::kSymbol, ";'`", ":\"~");
  row(0x2B, Kind::kSymbol, "\\", "|");
  row(0x2C, Kind::kLetter, "zxcvbnm", "ZXCVBNM");
  row(0x33, Kind::kSymbol, ",./", "<>?");
  t[0x01] = Code{Kind::kFixed, 0x1B, 0x1B};
  t[0x0E] = Code{Kind::kFixed, 0x08, 0x08};
  t[0x0F] = Code{Kind::kFixed, '\t', 0};  // Shift+Tab: back tab, ASCII 0
  t[0x1C] = Code{Kind::kFixed, '\r', '\r'};
  t[0x37] = Code{Kind::kFixed, '*', '*'};
  t[0x39] = Code{Kind::kFixed, ' ', ' '};
  t[0x4A] = Code{Kind::kFixed, '-', '-'};
  t[0x4E] = Code{Kind::kFixed, '+', '+'};
  for (std::uint8_t f = 0x3B; f <= 0x44; ++f) t[f] = Code{Kind::kFunction, 0, 0};
  row(0x47, Kind::kKeypad, "789", "\0\0\0");
  row(0x4B, Kind::kKeypad, "456", "\0\0\0");
  row(0x4F, Kind::kKeypad, "1230.", "\0\0\0\0\0");
  return t;
}

constexpr std::array<Code, kCodes> kTable = MakeTable();

KeyStroke Stroke(std::uint8_t scan, char ascii) {
  return {scan, static_cast<std::uint8_t>(ascii)};
}

}  // namespace

BiosKeyHandler::BiosKeyHandler(Cpu& cpu, Memory& memory, KeyboardController& controller,
                               BiosKeyboard& keyboard)
    : cpu_(cpu), memory_(memory), controller_(controller), keyboard_(keyboard) {
  reset();
}

void BiosKeyHandler::reset() {
  extended_ = false;
  locksHeld_ = 0;
  memory_.write8(bda::kShiftFlags, 0);
  cpu_.setVector(0x09, [this](Registers&) { onInterrupt(); });
}

void BiosKeyHandler::onInterrupt() {
  std::uint8_t byte = controller_.readData();
  controller_.acknowledge();
  take(byte);
  cpu_.out(0x20, 0x20);
}

void BiosKeyHandler::take(std::uint8_t byte) {
  if (byte == 0xE0) {
    extended_ = true;
    return;
  }
  bool extended = extended_;
  extended_ = false;
  const bool release = (byte & 0x80) != 0;
  const std::uint8_t code = byte & 0x7F;
  std::uint8_t flags = memory_.read8(bda::kShiftFlags);
  std::uint8_t held = 0;
  std::uint8_t lock = 0;
  switch (code) {
    case 0x2A:
      held = extended ? 0 : kLeftShift;
      break;  // E0h 2Ah: the grey keys' fake shift
    case 0x36:
      held = extended ? 0 : kRightShift;
      break;
    case 0x1D:
      held = kCtrl;
      break;
    case 0x38:
      held = kAlt;
      break;
    case 0x3A:
      lock = kCapsLock;
      break;
    case 0x45:
      lock = kNumLock;
      break;
    case 0x46:
      lock = kScrollLock;
      break;
    default:
      break;
  }
  if (code == 0x2A || code == 0x36 || held) {
    flags = release ? (flags & ~held) : (flags | held);
  } else if (lock) {
    if (release) {
      locksHeld_ &= static_cast<std::uint8_t>(~lock);
    } else if (!(locksHeld_ & lock)) {
      locksHeld_ |= lock;
      flags ^= lock;
    }
  } else if (!release) {
    if (auto key = Translate(code, extended, flags)) keyboard_.push(*key);
  }
  memory_.write8(bda::kShiftFlags, flags);
}

std::optional<KeyStroke> BiosKeyHandler::Translate(std::uint8_t make, bool extended,
                                                   std::uint8_t flags) {
  if (make >= kCodes) return std::nullopt;
  const bool shift = (flags & (kLeftShift | kRightShift)) != 0;
  const bool ctrl = (flags & kCtrl) != 0;
  const bool alt = (flags & kAlt) != 0;
  const Code& c = kTable[make];
  if (extended) {
    // The grey cursor block, keypad Enter and keypad '/'.
    if (make == 0x1C) return Stroke(make, '\r');
    if (make == 0x35) return Stroke(make, '/');
    if (c.kind == Kind::kKeypad && make != 0x4C) return Stroke(make, 0);
    return std::nullopt;
  }
  switch (c.kind) {
    case Kind::kLetter: {
      if (alt) return Stroke(make, 0);
      if (ctrl) return Stroke(make, static_cast<char>(c.plain - 'a' + 1));
      bool upper = shift != ((flags & kCapsLock) != 0);
      return Stroke(make, upper ? c.shifted : c.plain);
    }
    case Kind::kSymbol:
    case Kind::kFixed:
      return Stroke(make, shift ? c.shifted : c.plain);
    case Kind::kFunction:
      return Stroke(static_cast<std::uint8_t>(shift ? make + 0x19 : make), 0);
    case Kind::kKeypad: {
      // Shift turns Num Lock round for the keypad.
      bool digits = ((flags & kNumLock) != 0) != shift;
      if (digits) return Stroke(make, c.plain);
      if (make == 0x4C) return std::nullopt;  // no cursor meaning
      return Stroke(make, 0);
    }
    case Kind::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace pc
