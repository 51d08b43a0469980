#pragma once
// The keyboard library: an int 09h handler that keeps which keys are held, from the make and
// break codes at port 60h, and chains to the handler installed before it (the BIOS's), so the
// BIOS key buffer keeps filling. The grey keys' E0h prefix is dropped: the grey arrows read as
// the keypad's, which is what a game wants.
#include <cstdint>

// Set 1 make codes of the keys games use; a key's break code is its make code + 80h.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;         // Esc
inline constexpr std::uint8_t k1 = 0x02;           // 1
inline constexpr std::uint8_t k2 = 0x03;           // 2
inline constexpr std::uint8_t k3 = 0x04;           // 3
inline constexpr std::uint8_t k4 = 0x05;           // 4
inline constexpr std::uint8_t kBackspace = 0x0E;   // Backspace
inline constexpr std::uint8_t kTab = 0x0F;         // Tab
inline constexpr std::uint8_t kQ = 0x10;           // Q
inline constexpr std::uint8_t kW = 0x11;           // W
inline constexpr std::uint8_t kE = 0x12;           // E
inline constexpr std::uint8_t kP = 0x19;           // P
inline constexpr std::uint8_t kEnter = 0x1C;       // Enter (and keypad Enter)
inline constexpr std::uint8_t kCtrl = 0x1D;        // Ctrl (left and right)
inline constexpr std::uint8_t kA = 0x1E;           // A
inline constexpr std::uint8_t kS = 0x1F;           // S
inline constexpr std::uint8_t kD = 0x20;           // D
inline constexpr std::uint8_t kLeftShift = 0x2A;   // left Shift
inline constexpr std::uint8_t kZ = 0x2C;           // Z
inline constexpr std::uint8_t kX = 0x2D;           // X
inline constexpr std::uint8_t kRightShift = 0x36;  // right Shift
inline constexpr std::uint8_t kAlt = 0x38;         // Alt (left and right)
inline constexpr std::uint8_t kSpace = 0x39;       // Space
inline constexpr std::uint8_t kF1 = 0x3B;          // F1 (F2-F10 follow)
inline constexpr std::uint8_t kF10 = 0x44;         // F10
inline constexpr std::uint8_t kHome = 0x47;        // Home (grey or keypad 7)
inline constexpr std::uint8_t kUp = 0x48;          // Up (grey or keypad 8)
inline constexpr std::uint8_t kPageUp = 0x49;      // Page Up (grey or keypad 9)
inline constexpr std::uint8_t kLeft = 0x4B;        // Left (grey or keypad 4)
inline constexpr std::uint8_t kRight = 0x4D;       // Right (grey or keypad 6)
inline constexpr std::uint8_t kEnd = 0x4F;         // End (grey or keypad 1)
inline constexpr std::uint8_t kDown = 0x50;        // Down (grey or keypad 2)
inline constexpr std::uint8_t kPageDown = 0x51;    // Page Down (grey or keypad 3)
}  // namespace scan

// Takes over int 09h (once; again only after RemoveKeyboard) with no key held.
void InstallKeyboard();
// Gives int 09h back to the handler that was there before; no key reads as held afterwards.
void RemoveKeyboard();
// Whether the key with this make code is held down (false while the handler is not installed).
bool KeyDown(std::uint8_t scan);
// The make code of the last key that went down (typematic repeats included); 0 before any.
std::uint8_t LastMakeCode();
