// Host keys to BIOS keys, one table per key group.
#include "host/sdl_keymap.h"

#include <gtest/gtest.h>

#include "host/key_names.h"

namespace {

struct Case {
  SDL_Scancode key;
  Uint16 mods;
  int scan;  // -1: the key gives nothing
  int ascii;
};

// A wrong scan code or character lets the remaining rows run, but a missing key ends the whole
// table, because ASSERT_TRUE returns from this function. The text in `what` identifies the row, as
// the failure location is the same for all of them.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto got = host::BiosKeyFor(c.key, c.mods);
    std::string what = "scancode " + std::to_string(c.key) + " mods " + std::to_string(c.mods);
    if (c.scan < 0) {
      EXPECT_FALSE(got.has_value()) << what;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_EQ(got->scan, c.scan) << what;
    EXPECT_EQ(got->ascii, c.ascii) << what;
  }
}

// Shift and Caps Lock cancel each other for letters. Ctrl keeps the low five bits of the letter,
// so C (43h) gives 03h, and Alt leaves the scan code with character 0.
TEST(SdlKeymap, LettersWithShiftCapsCtrlAndAlt) {
  Check({
      {SDL_SCANCODE_A, KMOD_NONE, 0x1E, 'a'},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E, 'A'},
      {SDL_SCANCODE_Q, KMOD_CAPS, 0x10, 'Q'},
      {SDL_SCANCODE_Q, KMOD_CAPS | KMOD_RSHIFT, 0x10, 'q'},
      {SDL_SCANCODE_M, KMOD_NONE, 0x32, 'm'},
      {SDL_SCANCODE_Z, KMOD_NONE, 0x2C, 'z'},
      {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E, 0x03},
      {SDL_SCANCODE_X, KMOD_LALT, 0x2D, 0x00},
  });
}

// Shift changes the character and never the scan code: '1' and '!' are both 02h.
TEST(SdlKeymap, DigitsAndPunctuationWithShift) {
  Check({
      {SDL_SCANCODE_1, KMOD_NONE, 0x02, '1'},
      {SDL_SCANCODE_1, KMOD_LSHIFT, 0x02, '!'},
      {SDL_SCANCODE_0, KMOD_NONE, 0x0B, '0'},
      {SDL_SCANCODE_7, KMOD_CAPS, 0x08, '7'},  // Caps Lock leaves digits alone
      {SDL_SCANCODE_MINUS, KMOD_NONE, 0x0C, '-'},
      {SDL_SCANCODE_EQUALS, KMOD_LSHIFT, 0x0D, '+'},
      {SDL_SCANCODE_SEMICOLON, KMOD_LSHIFT, 0x27, ':'},
      {SDL_SCANCODE_SLASH, KMOD_NONE, 0x35, '/'},
      {SDL_SCANCODE_GRAVE, KMOD_LSHIFT, 0x29, '~'},
  });
}

TEST(SdlKeymap, PrintableKeysAgreeWithScriptKeyNames) {
  // The window and a script must give a program the same key for the same character.
  const std::pair<SDL_Scancode, const char*> rows[] = {
      {SDL_SCANCODE_1, "1!"},           {SDL_SCANCODE_6, "6^"},
      {SDL_SCANCODE_LEFTBRACKET, "[{"}, {SDL_SCANCODE_APOSTROPHE, "'\""},
      {SDL_SCANCODE_BACKSLASH, "\\|"},  {SDL_SCANCODE_PERIOD, ".>"},
      {SDL_SCANCODE_K, "kK"},           {SDL_SCANCODE_SPACE, "  "},
  };
  // The first character of a row is the plain key and the second the shifted one. Space has two
  // equal ones, since Shift does not alter it.
  for (auto [key, chars] : rows) {
    EXPECT_EQ(host::BiosKeyFor(key, KMOD_NONE), host::KeyForChar(chars[0])) << chars;
    EXPECT_EQ(host::BiosKeyFor(key, KMOD_LSHIFT), host::KeyForChar(chars[1])) << chars;
  }
}

// Shift+Tab keeps scan code 0Fh but has character 0, which is how a program tells it from Tab.
TEST(SdlKeymap, EnterEscBackspaceTabSpace) {
  Check({
      {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C, 0x0D},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x01, 0x1B},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E, 0x08},
      {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F, 0x09},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F, 0x00},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 0x39, 0x20},
  });
}

// With Shift the scan code itself moves up by 19h: F1 from 3Bh to 54h, F10 from 44h to 5Dh.
TEST(SdlKeymap, FunctionKeysGiveAsciiZero) {
  Check({
      {SDL_SCANCODE_F1, KMOD_NONE, 0x3B, 0},
      {SDL_SCANCODE_F5, KMOD_NONE, 0x3F, 0},
      {SDL_SCANCODE_F10, KMOD_NONE, 0x44, 0},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x54, 0},
      {SDL_SCANCODE_F10, KMOD_RSHIFT, 0x5D, 0},
  });
}

// Num Lock and Shift make no difference here, unlike on the keypad, whose 8 shares scan code 48h
// with the up arrow.
TEST(SdlKeymap, ArrowsAndGreyBlockGiveAsciiZero) {
  Check({
      {SDL_SCANCODE_UP, KMOD_NONE, 0x48, 0},
      {SDL_SCANCODE_DOWN, KMOD_NUM, 0x50, 0},
      {SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B, 0},
      {SDL_SCANCODE_RIGHT, KMOD_LSHIFT, 0x4D, 0},
      {SDL_SCANCODE_HOME, KMOD_NONE, 0x47, 0},
      {SDL_SCANCODE_END, KMOD_NONE, 0x4F, 0},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, 0x49, 0},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0x51, 0},
      {SDL_SCANCODE_INSERT, KMOD_NONE, 0x52, 0},
      {SDL_SCANCODE_DELETE, KMOD_NONE, 0x53, 0},
  });
}

// Num Lock chooses between digit and cursor key, and Shift reverses the choice: 8 with both gives
// character 0 again. The scan code stays 48h throughout. Keypad 5 has no cursor meaning, so
// without Num Lock it gives nothing.
TEST(SdlKeymap, KeypadFollowsNumLock) {
  Check({
      {SDL_SCANCODE_KP_PLUS, KMOD_NONE, 0x4E, '+'},
      {SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x4A, '-'},
      {SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, 0x37, '*'},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C, 0x0D},
      {SDL_SCANCODE_KP_8, KMOD_NUM, 0x48, '8'},
      {SDL_SCANCODE_KP_8, KMOD_NONE, 0x48, 0},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x48, 0},
      {SDL_SCANCODE_KP_0, KMOD_NUM, 0x52, '0'},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 0x53, 0},
      {SDL_SCANCODE_KP_5, KMOD_NONE, -1, 0},
  });
}

// F11 stands here too: it is no modifier, but it has no BIOS key in this mapping either.
TEST(SdlKeymap, ModifiersAloneGiveNothing) {
  Check({
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, 0},
      {SDL_SCANCODE_RCTRL, KMOD_RCTRL, -1, 0},
      {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, -1, 0},
      {SDL_SCANCODE_F11, KMOD_NONE, -1, 0},
  });
}

}  // namespace
