// Bytes from a terminal to BIOS keys.
#include "host/input/terminal_keys.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<pc::KeyStroke>;

TEST(TerminalKeys, BytesAndSequencesBecomeBiosKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
  };
  // Each key pairs a scan code with a character code, which is 0 for arrows, the grey block and
  // function keys. Ctrl-A keeps the scan code of 'a', 1Eh, with character 01h. The 'x' after the
  // unknown sequence shows that decoding picks up right behind its '~'.
  const Case cases[] = {
      {"printable", "aZ+", {{0x1E, 'a'}, {0x2C, 'Z'}, {0x0D, '+'}}},
      {"enter both ways", "\r\n", {{0x1C, 0x0D}, {0x1C, 0x0D}}},
      {"backspace, tab", "\x7f\t", {{0x0E, 0x08}, {0x0F, 0x09}}},
      {"lone esc", "\x1b", {{0x01, 0x1B}}},
      {"arrows", "\x1b[A\x1b[D\x1bOB", {{0x48, 0}, {0x4B, 0}, {0x50, 0}}},
      {"grey block", "\x1b[H\x1b[3~\x1b[6~", {{0x47, 0}, {0x53, 0}, {0x51, 0}}},
      {"function keys", "\x1bOP\x1b[15~\x1b[21~", {{0x3B, 0}, {0x3F, 0}, {0x44, 0}}},
      {"unknown sequence dropped whole", "\x1b[99~x", {{0x2D, 'x'}}},
      {"ctrl letter", "\x01", {{0x1E, 0x01}}},
  };
  for (const Case& c : cases) {
    auto got = host::DecodeTerminalInput(c.bytes);
    EXPECT_EQ(got.keys, c.keys) << c.what;
    EXPECT_FALSE(got.stop) << c.what;
  }
}

TEST(TerminalKeys, CtrlCStops) {
  auto got = host::DecodeTerminalInput("a\x03");
  EXPECT_TRUE(got.stop);
  // Keys ahead of the 03h byte are kept; the byte itself adds none.
  EXPECT_EQ(got.keys, (Keys{{0x1E, 'a'}}));
}

}  // namespace
