/*
 * Turns the scan codes of a PC keyboard into the keystrokes a BIOS queues. Each interrupt 09h
 * reads one byte from the controller; take() folds it into the shift, lock and held-key state, and
 * a make code that may stand for a character goes through Translate() to the BiosKeyboard. That
 * state lives in the BIOS data area in emulated memory and is read afresh for each byte, so what a
 * program writes there counts from the next key on. Only the E0h prefix is remembered in the
 * object, between one interrupt and the next.
 */
#include "pc/bios/bios_key_handler.h"

#include <array>

namespace pc {

namespace {

// Decides which modifiers Translate() looks at: Caps Lock counts for letters alone, Num Lock for
// the keypad alone.
enum class Kind : std::uint8_t { kNone, kLetter, kSymbol, kFixed, kFunction, kKeypad };

struct Code {
  Kind kind = Kind::kNone;
  char plain = 0;
  char shifted = 0;
};

// One past the highest make code in the table, 53h (the keypad's '.').
constexpr std::size_t kCodes = 0x54;

// Set 1 make codes of the US layout, as the BIOS's translation table has them.
constexpr std::array<Code, kCodes> MakeTable() {
  std::array<Code, kCodes> t{};
  // Stops at the zero that ends `plain`, so `shifted` must be at least as long; the keypad rows
  // spell out zeros for that reason.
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
  memory_.write8(bda::kShiftFlags, 0);
  memory_.write8(bda::kHeldKeys, 0);
  memory_.write8(bda::kKeyboardState, 0);
  // The lambda holds `this`, so the handler must stay alive and in place as long as the CPU can
  // call the vector.
  cpu_.setVector(0x09, [this](Registers&) { onInterrupt(); });
}

void BiosKeyHandler::onInterrupt() {
  std::uint8_t byte = controller_.readData();
  controller_.acknowledge();
  take(byte);
  // End of interrupt to the interrupt controller; without it, no further keyboard interrupt would
  // be delivered.
  cpu_.out(0x20, 0x20);
}

namespace {

// Of 0040:0018h: the left Ctrl and Alt held down; and each lock key held, at its bit of
// 0040:0017h, so that its typematic repeats do not toggle it again.
constexpr std::uint8_t kLeftCtrlHeld = 0x01;
constexpr std::uint8_t kLeftAltHeld = 0x02;
// Of 0040:0096h: the right ones.
constexpr std::uint8_t kRightCtrlHeld = 0x04;
constexpr std::uint8_t kRightAltHeld = 0x08;

}  // namespace

void BiosKeyHandler::take(std::uint8_t byte) {
  if (byte == 0xE0) {
    extended_ = true;
    return;
  }
  bool extended = extended_;
  extended_ = false;
  // Bit 7 marks a release: 1Eh is A going down, 9Eh the same key coming up.
  const bool release = (byte & 0x80) != 0;
  const std::uint8_t code = byte & 0x7F;
  std::uint8_t flags = memory_.read8(bda::kShiftFlags);
  std::uint8_t held = memory_.read8(bda::kHeldKeys);
  std::uint8_t state = memory_.read8(bda::kKeyboardState);
  auto press = [release](std::uint8_t& bits, std::uint8_t bit) {
    bits = static_cast<std::uint8_t>(release ? (bits & ~bit) : (bits | bit));
  };
  // A lock key toggles its state on its first make code, not on its repeats.
  auto lock = [&](std::uint8_t bit) {
    if (!release && !(held & bit)) flags ^= bit;
    press(held, bit);
  };
  const bool shift = (flags & (kLeftShift | kRightShift)) != 0;
  switch (code) {
    case 0x2A:
      if (!extended) press(flags, kLeftShift);  // E0h 2Ah: the grey keys' fake shift
      break;
    case 0x36:
      if (!extended) press(flags, kRightShift);
      break;
    case 0x1D:
      press(extended ? state : held, extended ? kRightCtrlHeld : kLeftCtrlHeld);
      break;
    case 0x38:
      press(extended ? state : held, extended ? kRightAltHeld : kLeftAltHeld);
      break;
    case 0x3A:
      lock(kCapsLock);
      break;
    case 0x45:
      lock(kNumLock);
      break;
    case 0x46:
      lock(kScrollLock);
      break;
    case 0x52:
      // Insert: the grey key, or the keypad's when it is not giving digits; it is a key too.
      if (extended || ((flags & kNumLock) != 0) == shift) lock(kInsert);
      // Repeats push again here, although the lock above flips only once per press.
      if (!release) push(code, extended, flags);
      break;
    default:
      if (!release) push(code, extended, flags);
      break;
  }
  // Ctrl and Alt are worked out anew from both sides: with both Ctrl keys down, releasing the left
  // one leaves the flag set through the right one's bit.
  flags = static_cast<std::uint8_t>(flags & ~(kCtrl | kAlt));
  if ((held & kLeftCtrlHeld) || (state & kRightCtrlHeld)) flags |= kCtrl;
  if ((held & kLeftAltHeld) || (state & kRightAltHeld)) flags |= kAlt;
  memory_.write8(bda::kShiftFlags, flags);
  memory_.write8(bda::kHeldKeys, held);
  memory_.write8(bda::kKeyboardState, state);
}

void BiosKeyHandler::push(std::uint8_t make, bool extended, std::uint8_t flags) {
  if (auto key = Translate(make, extended, flags)) keyboard_.push(*key);
}

std::optional<KeyStroke> BiosKeyHandler::Translate(std::uint8_t make, bool extended,
                                                   std::uint8_t flags) {
  // Guards the table index; codes from 54h up give no keystroke.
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
      // Control codes count from the letter A: Ctrl+C is 'c' - 'a' + 1 = 3. Alt, tested first,
      // wins over Ctrl.
      if (ctrl) return Stroke(make, static_cast<char>(c.plain - 'a' + 1));
      // Shift and Caps Lock cancel each other: both on gives a small letter.
      bool upper = shift != ((flags & kCapsLock) != 0);
      return Stroke(make, upper ? c.shifted : c.plain);
    }
    case Kind::kSymbol:
    case Kind::kFixed:
      return Stroke(make, shift ? c.shifted : c.plain);
    case Kind::kFunction:
      // Shifted function keys have scan codes of their own: F1 goes from 3Bh to 54h, F10 from 44h
      // to 5Dh.
      return Stroke(static_cast<std::uint8_t>(shift ? make + 0x19 : make), 0);
    case Kind::kKeypad: {
      // Shift turns Num Lock round for the keypad.
      bool digits = ((flags & kNumLock) != 0) != shift;
      // With Num Lock on, 47h gives '7'; with Shift held as well it gives scan code 47h with ASCII
      // 0, the cursor key.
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
