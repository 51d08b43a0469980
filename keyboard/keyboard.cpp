/*
 * Hooks the keyboard interrupt and records each key's state in g_held before passing the interrupt
 * on to the previous handler. InstallKeyboard must come first; KeyDown then reads the table the
 * handler fills.
 */
#include "keyboard/keyboard.h"

#include <array>

#include "runtime/cpu.h"

namespace {

constexpr std::uint8_t kKeyboardVector = 0x09;
constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint8_t kPrefix = 0xE0;
constexpr std::uint8_t kBreak = 0x80;

rt::InterruptHandler g_previous;
bool g_installed = false;
bool g_prefixed = false;
std::array<bool, 128> g_held{};
std::uint8_t g_lastMake = 0;

void KeyboardInterrupt(rt::Registers& regs) {
  std::uint8_t code = rt::InPort(kDataPort);
  if (code == kPrefix) {
    // Only remembered here: the key's own code comes with the next interrupt.
    g_prefixed = true;
  } else {
    const auto key = static_cast<std::uint8_t>(code & ~kBreak);
    // E0h 2Ah / E0h AAh are the grey keys' fake shifts, not a Shift key.
    const bool fakeShift = g_prefixed && (key == scan::kLeftShift || key == scan::kRightShift);
    g_prefixed = false;
    // E1h is a prefix too; without this test it would pass for the release of key 61h.
    if (!fakeShift && code != 0xE1) {
      const bool down = (code & kBreak) == 0;
      g_held[key] = down;
      if (down) g_lastMake = key;
    }
  }
  // The BIOS's handler reads the same byte, fills its buffer, acknowledges and ends the
  // interrupt.
  g_previous(regs);
}

}  // namespace

void InstallKeyboard() {
  if (g_installed) return;
  // Interrupts stay off until g_previous is set, as the handler calls it.
  rt::Cli();
  g_held.fill(false);
  g_prefixed = false;
  g_lastMake = 0;
  g_previous = rt::GetIntVec(kKeyboardVector);
  rt::SetIntVec(kKeyboardVector, KeyboardInterrupt);
  g_installed = true;
  rt::Sti();
}

void RemoveKeyboard() {
  if (!g_installed) return;
  rt::Cli();
  rt::SetIntVec(kKeyboardVector, g_previous);
  g_previous = nullptr;
  g_installed = false;
  g_held.fill(false);
  rt::Sti();
}

bool KeyDown(std::uint8_t scan) {
  // The table has 128 entries, so larger codes read as not held.
  return g_installed && scan < g_held.size() && g_held[scan];
}

std::uint8_t LastMakeCode() {
  // Keeps its value after RemoveKeyboard; the next install clears it.
  return g_lastMake;
}
