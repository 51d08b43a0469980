// Keys sent as make and break codes reach the BIOS buffer as the key table's own translation
// says: the same entry for every key and shift state the window or the page can give.
#include "host/input/key_delivery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/input/key_table.h"
#include "pc/bios/bios_key_handler.h"
#include "pc/machine.h"
#include "support/bios_keys.h"

namespace {

using testsupport::TakeBiosKeys;

TEST(KeyDelivery, EveryKeyAndShiftStateGivesTheTablesEntry) {
  const Uint16 states[] = {
      0,        KMOD_LSHIFT,           KMOD_CTRL, KMOD_ALT, KMOD_CAPS, KMOD_CAPS | KMOD_LSHIFT,
      KMOD_NUM, KMOD_NUM | KMOD_LSHIFT};
  pc::Machine m;
  for (const host::KeyRow& row : host::kKeyTable) {
    for (Uint16 mods : states) {
      auto want = host::BiosKeyFor(row, mods);
      if (!want) continue;
      SCOPED_TRACE(testing::Message() << "scan " << int{row.scan} << " modifiers " << mods);
      auto codes = host::PressCodes(*want, &row);
      ASSERT_TRUE(codes) << "a keyboard can send it";
      host::DeliverPress(m, *want, &row);
      m.advance(pc::kPortAccessCost);
      EXPECT_EQ(TakeBiosKeys(m), std::vector<pc::KeyStroke>{*want});
      // Ins toggles the insert state, as on a PC; nothing else stays.
      EXPECT_EQ(m.memory().read8(pc::bda::kShiftFlags) & ~pc::BiosKeyHandler::kInsert, 0)
          << "every shift key let go";
    }
  }
}

TEST(KeyDelivery, CodesOfAPressAsAKeyboardSendsThem) {
  struct Case {
    SDL_Scancode key;
    pc::KeyStroke stroke;
    std::vector<std::uint8_t> codes;
  } cases[] = {
      {SDL_SCANCODE_A, {0x1E, 'a'}, {0x1E, 0x9E}},
      {SDL_SCANCODE_A, {0x1E, 'A'}, {0x2A, 0x1E, 0x9E, 0xAA}},
      {SDL_SCANCODE_A, {0x1E, 0x01}, {0x1D, 0x1E, 0x9E, 0x9D}},
      {SDL_SCANCODE_UP, {0x48, 0}, {0xE0, 0x48, 0xE0, 0xC8}},
      {SDL_SCANCODE_KP_8, {0x48, 0}, {0x48, 0xC8}},
      {SDL_SCANCODE_KP_ENTER, {0x1C, '\r'}, {0xE0, 0x1C, 0xE0, 0x9C}},
      {SDL_SCANCODE_F1, {0x54, 0}, {0x2A, 0x3B, 0xBB, 0xAA}},
  };
  for (const Case& c : cases) {
    const host::KeyRow* row = nullptr;
    for (const host::KeyRow& r : host::kKeyTable)
      if (r.sdl == c.key && !row) row = &r;
    ASSERT_NE(row, nullptr);
    SCOPED_TRACE(testing::Message() << "scan " << int{row->scan});
    EXPECT_EQ(host::PressCodes(c.stroke, row), c.codes);
  }
  // Without a row, the first key that gives it: the main block's '/' and Enter, the grey Up.
  EXPECT_EQ(host::PressCodes({0x35, '/'}), (std::vector<std::uint8_t>{0x35, 0xB5}));
  EXPECT_EQ(host::PressCodes({0x48, 0}), (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
  EXPECT_FALSE(host::PressCodes({0x1E, 'z'})) << "no key gives it";
}

// A key held in the window: its make codes (with the Shift it needs) when it goes down, the
// break codes when it comes up.
TEST(KeyDelivery, AHeldKeySplitsWhereTheKeyIsDown) {
  auto shifted = host::HoldCodes({0x1E, 'A'}, host::KeyRowFor(SDL_SCANCODE_A));
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->down, (std::vector<std::uint8_t>{0x2A, 0x1E}));
  EXPECT_EQ(shifted->up, (std::vector<std::uint8_t>{0x9E, 0xAA}));
  auto arrow = host::HoldCodes({0x4B, 0}, host::KeyRowFor(SDL_SCANCODE_LEFT));
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->down, (std::vector<std::uint8_t>{0xE0, 0x4B}));
  EXPECT_EQ(arrow->up, (std::vector<std::uint8_t>{0xE0, 0xCB}));
  // Held with typematic repeats: one key in the buffer per make, and nothing held afterwards.
  pc::Machine m;
  for (int i = 0; i < 3; ++i) m.keyboardController().send(arrow->down);
  m.keyboardController().send(arrow->up);
  m.advance(pc::kPortAccessCost);
  EXPECT_EQ(TakeBiosKeys(m), (std::vector<pc::KeyStroke>{{0x4B, 0}, {0x4B, 0}, {0x4B, 0}}));
}

}  // namespace
