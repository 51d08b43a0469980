// Host keys to BIOS keys, one table of cases per key group; the window, the page, a script and
// the terminal giving the same key.
#include "host/input/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "host/input/key_names.h"
#include "host/input/terminal_keys.h"

namespace {

// One row of expectations for Check. The scan code is an int so that -1 can stand outside the byte
// range, and ascii is not looked at when scan is negative.
struct Case {
  SDL_Scancode key;
  Uint16 mods;
  int scan;  // -1: the key gives nothing
  int ascii;
};

// Runs a table of cases through BiosKeyFor. ASSERT_TRUE returns from this function, so a row that
// wrongly gives no key ends the table there and later rows go unchecked, while a wrong scan code
// or character is reported and the loop goes on.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto got = host::BiosKeyFor(c.key, c.mods);
    std::string what = "scancode " + std::to_string(c.key) + " mods " + std::to_string(c.mods);
    if (c.scan < 0) {
      EXPECT_FALSE(got.has_value()) << what;
      // The fields below are read through the optional, which is expected to be empty for such a
      // row.
      continue;
    }
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_EQ(got->scan, c.scan) << what;
    EXPECT_EQ(got->ascii, c.ascii) << what;
  }
}

// Shift and Caps Lock cancel out on letters: Q with both gives 'q' again. Ctrl gives the letter's
// place in the alphabet, so C, the third, gives 0x03. Alt keeps the scan code and leaves the
// character zero.
TEST(KeyTable, LettersWithShiftCapsCtrlAndAlt) {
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

// Shift changes the character but not the scan code: '1' and '!' both come with 0x02.
TEST(KeyTable, DigitsAndPunctuationWithShift) {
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

// In the strings below the first character is the key's plain one and the second its shifted one.
// Space appears twice because Shift does not change it.
TEST(KeyTable, PrintableKeysAgreeWithScriptKeyNames) {
  // The window and a script must give a program the same key for the same character.
  const std::pair<SDL_Scancode, const char*> rows[] = {
      {SDL_SCANCODE_1, "1!"},           {SDL_SCANCODE_6, "6^"},
      {SDL_SCANCODE_LEFTBRACKET, "[{"}, {SDL_SCANCODE_APOSTROPHE, "'\""},
      {SDL_SCANCODE_BACKSLASH, "\\|"},  {SDL_SCANCODE_PERIOD, ".>"},
      {SDL_SCANCODE_K, "kK"},           {SDL_SCANCODE_SPACE, "  "},
  };
  for (auto [key, chars] : rows) {
    EXPECT_EQ(host::BiosKeyFor(key, KMOD_NONE), host::KeyForChar(chars[0])) << chars;
    EXPECT_EQ(host::BiosKeyFor(key, KMOD_LSHIFT), host::KeyForChar(chars[1])) << chars;
  }
}

// Tab with Shift keeps scan code 0x0F but loses its character, so a program tells it from plain
// Tab by the zero.
TEST(KeyTable, EnterEscBackspaceTabSpace) {
  Check({
      {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C, 0x0D},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x01, 0x1B},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E, 0x08},
      {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F, 0x09},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F, 0x00},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 0x39, 0x20},
  });
}

// With Shift the scan code itself moves up by 0x19: F1 goes from 0x3B to 0x54 and F10 from 0x44 to
// 0x5D.
TEST(KeyTable, FunctionKeysGiveAsciiZero) {
  Check({
      {SDL_SCANCODE_F1, KMOD_NONE, 0x3B, 0},
      {SDL_SCANCODE_F5, KMOD_NONE, 0x3F, 0},
      {SDL_SCANCODE_F10, KMOD_NONE, 0x44, 0},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x54, 0},
      {SDL_SCANCODE_F10, KMOD_RSHIFT, 0x5D, 0},
  });
}

// Num Lock and Shift must not turn these keys into digits, though they share scan codes with the
// keypad: Up and keypad 8 are both 0x48.
TEST(KeyTable, ArrowsAndGreyBlockGiveAsciiZero) {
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

// Shift reverses Num Lock: keypad 8 gives '8' with Num Lock alone and zero with both. The operator
// keys give their character without Num Lock, and 5 without it gives no key at all.
TEST(KeyTable, KeypadFollowsNumLock) {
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

// The modifier rows carry the key's own bit as well, so the state it sets must not produce a
// stroke either. F11 is no modifier but gives nothing in the same way.
TEST(KeyTable, ModifiersAloneGiveNothing) {
  Check({
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1, 0},
      {SDL_SCANCODE_RCTRL, KMOD_RCTRL, -1, 0},
      {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, -1, 0},
      {SDL_SCANCODE_F11, KMOD_NONE, -1, 0},
  });
}

// The page's table as the page reads it: KeyboardEvent.code to the row it sends.
std::map<std::string, int> PageKeys() {
  // A file that cannot be read leaves the map empty, which the callers catch with their
  // assertions.
  std::ifstream in(PAGE_KEYS_JS);
  std::stringstream text;
  text << in.rdbuf();
  // Lines of the form "  Code: row," (std::regex draws false warnings from GCC under the
  // sanitizers, so the few rules are spelt out).
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // The cast is needed because a negative char passed to isdigit is undefined behaviour.
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::map<std::string, int> rows;
  std::string line;
  while (std::getline(text, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t colon = line.find(": ");
    // A blank line stops at the npos test, before back() would be called on an empty string. The
    // least that may follow the colon is a space, one digit and the comma, hence the 4; this keeps
    // the row text from being empty, which all_of would accept and stoi would throw on.
    if (start == 0 || start == std::string::npos || colon == std::string::npos || colon <= start ||
        line.size() < colon + 4 || line.back() != ',')
      continue;
    const std::string code = line.substr(start, colon - start);
    // The 3 takes off the colon, the space and the final comma. In "  KeyA: 12," the colon is at 6
    // and the size is 11, so two characters are taken from position 8, giving "12".
    const std::string row = line.substr(colon + 2, line.size() - colon - 3);
    // Other code that happens to have a colon and a closing comma is dropped here unless both
    // parts are plain.
    if (std::all_of(code.begin(), code.end(), alnum) && std::all_of(row.begin(), row.end(), digit))
      rows[code] = std::stoi(row);
  }
  return rows;
}

// The page's row numbers are resolved by BiosKeyForRow, so a page table out of step with the
// host's key table shows up here as a wrong key.
TEST(KeyTable, EveryWayOfGivingAKeyGivesTheSameBiosKey) {
  const std::map<std::string, int> page = PageKeys();
  ASSERT_FALSE(page.empty()) << PAGE_KEYS_JS;
  struct Way {
    SDL_Scancode window;
    const char* page;
    const char* script;
    const char* terminal;  // "": none of its own
    int scan;
    int ascii;
  };
  // The terminal column mixes forms on purpose of coverage: "\x1b[A" beside "\x1bOC", and
  // "\x1b[11~" beside "\x1b[[D".
  const Way cases[] = {
      {SDL_SCANCODE_A, "KeyA", "a", "a", 0x1E, 'a'},
      {SDL_SCANCODE_SLASH, "Slash", "/", "/", 0x35, '/'},
      {SDL_SCANCODE_SPACE, "Space", "space", " ", 0x39, ' '},
      {SDL_SCANCODE_RETURN, "Enter", "enter", "\r", 0x1C, 0x0D},
      {SDL_SCANCODE_ESCAPE, "Escape", "esc", "\x1b", 0x01, 0x1B},
      {SDL_SCANCODE_TAB, "Tab", "tab", "\t", 0x0F, 0x09},
      {SDL_SCANCODE_BACKSPACE, "Backspace", "backspace", "\x7f", 0x0E, 0x08},
      {SDL_SCANCODE_UP, "ArrowUp", "up", "\x1b[A", 0x48, 0},
      {SDL_SCANCODE_RIGHT, "ArrowRight", "right", "\x1bOC", 0x4D, 0},
      {SDL_SCANCODE_HOME, "Home", "home", "\x1b[1~", 0x47, 0},
      {SDL_SCANCODE_END, "End", "end", "\x1b[F", 0x4F, 0},
      {SDL_SCANCODE_PAGEUP, "PageUp", "pgup", "\x1b[5~", 0x49, 0},
      {SDL_SCANCODE_PAGEDOWN, "PageDown", "pgdn", "\x1b[6~", 0x51, 0},
      {SDL_SCANCODE_INSERT, "Insert", "ins", "\x1b[2~", 0x52, 0},
      {SDL_SCANCODE_DELETE, "Delete", "del", "\x1b[3~", 0x53, 0},
      {SDL_SCANCODE_F1, "F1", "f1", "\x1b[11~", 0x3B, 0},
      {SDL_SCANCODE_F4, "F4", "f4", "\x1b[[D", 0x3E, 0},
      {SDL_SCANCODE_F10, "F10", "f10", "\x1b[21~", 0x44, 0},
      {SDL_SCANCODE_KP_PLUS, "NumpadAdd", nullptr, nullptr, 0x4E, '+'},
      {SDL_SCANCODE_KP_7, "Numpad7", nullptr, nullptr, 0x47, 0},
  };
  for (const Way& c : cases) {
    SCOPED_TRACE(c.page);
    // The casts are required, since braces do not allow an int variable to narrow to a byte.
    const pc::KeyStroke want{static_cast<std::uint8_t>(c.scan), static_cast<std::uint8_t>(c.ascii)};
    EXPECT_EQ(host::BiosKeyFor(c.window, KMOD_NONE), want);
    // Checked first because at() throws for a missing code.
    ASSERT_TRUE(page.count(c.page));
    EXPECT_EQ(host::BiosKeyForRow(page.at(c.page), KMOD_NONE), want);
    // Null pointers, as in the two keypad rows, skip the script and terminal checks.
    if (c.script) {
      EXPECT_EQ(host::KeyByName(c.script), want);
    }
    if (c.terminal) {
      // Comparing the whole list also catches a sequence that decodes to its key plus stray ones,
      // such as a separate Esc.
      EXPECT_EQ(host::DecodeTerminalInput(c.terminal).keys, std::vector{want});
    }
  }
  // Keys the page keeps from the browser, though the BIOS reports nothing for them; and one it
  // leaves to the browser.
  for (const char* code : {"CapsLock", "NumLock", "F11", "F12", "PrintScreen"}) {
    ASSERT_TRUE(page.count(code)) << code;
    EXPECT_FALSE(host::BiosKeyForRow(page.at(code), KMOD_NONE)) << code;
  }
  EXPECT_FALSE(page.count("MetaLeft"));
  EXPECT_FALSE(host::BiosKeyForRow(-1, KMOD_NONE));
  // The number of page entries serves as a row past the end, which holds as long as the page has
  // an entry for each row of the table.
  EXPECT_FALSE(host::BiosKeyForRow(static_cast<int>(page.size()), KMOD_NONE));
}

// The modifiers are written as plain numbers, so the test pins the values the page sends and not
// just SDL's names for them. Q is the 17th letter, hence 0x11 with Ctrl.
TEST(KeyTable, ThePageSendsTheWindowsModifiers) {
  // The page sends SDL's modifier bits with its keys (web/page.js, modifiersOf).
  const std::map<std::string, int> page = PageKeys();
  ASSERT_TRUE(page.count("KeyQ") && page.count("F2") && page.count("Numpad8"));
  EXPECT_EQ(host::BiosKeyForRow(page.at("KeyQ"), 0x2000), (pc::KeyStroke{0x10, 'Q'}));     // Caps
  EXPECT_EQ(host::BiosKeyForRow(page.at("KeyQ"), 0x0040), (pc::KeyStroke{0x10, 0x11}));    // Ctrl
  EXPECT_EQ(host::BiosKeyForRow(page.at("F2"), 0x0001), (pc::KeyStroke{0x55, 0}));         // Shift
  EXPECT_EQ(host::BiosKeyForRow(page.at("Numpad8"), 0x1000), (pc::KeyStroke{0x48, '8'}));  // Num
}

}  // namespace
