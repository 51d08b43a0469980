#include "graphics/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/modex.h"
#include "graphics_fixture.h"
#include "pc/video/rom_fonts.h"
#include "runtime/heap.h"

namespace gfxtest {
namespace {

constexpr std::uint8_t kInk = 0xEE;

class TextTest : public GraphicsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetModeX(320, 200), 4);
    FillPlanesWithPattern();
    original.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) original[Index(x, y)] = Pixel(0, x, y);
  }
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * 320 + x); }
  // Whether (x, y) now holds the ink while it held something else before; every other pixel
  // must be unchanged.
  bool Inked(int x, int y) {
    std::uint8_t now = Pixel(0, x, y);
    if (now != original[Index(x, y)]) {
      EXPECT_EQ(now, kInk) << "(" << x << ", " << y << ")";
      return true;
    }
    return false;
  }
  // The pixels a glyph should set: row bytes with the leftmost pixel in the given bit.
  void ExpectGlyph(int x0, int y0, const std::uint8_t* rows, int height, bool leftInBit7) {
    for (int y = y0 - 1; y <= y0 + height; ++y)
      for (int x = x0 - 4; x < x0 + 12; ++x) {
        bool set = false;
        if (y >= y0 && y < y0 + height && x >= x0 && x < x0 + 8) {
          int bit = leftInBit7 ? 7 - (x - x0) : x - x0;
          set = (rows[y - y0] >> bit) & 1;
        }
        EXPECT_EQ(Inked(x, y), set) << "(" << x << ", " << y << ")";
      }
  }
  const std::uint8_t* RomGlyph(std::uint8_t code) const {
    return pc::rom_fonts::kFont8x8.data() + code * 8;
  }

  std::vector<std::uint8_t> original;
};

TEST_F(TextTest, RomGlyphMasksDependOnXMod4) {
  // Code DBh is the full block: all 8 pixels of every row.
  struct Case {
    std::uint16_t x;
    std::vector<int> masksPerRow;
  };
  const Case cases[] = {{40, {0x0F, 0x0F}}, {41, {0x0E, 0x0F, 0x01}}, {43, {0x08, 0x0F, 0x07}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SetUp();
    StartTrace();
    EXPECT_EQ(DrawChar(c.x, 20, 0xDB, kInk), 8);
    std::vector<int> expected;
    for (int row = 0; row < 8; ++row)
      expected.insert(expected.end(), c.masksPerRow.begin(), c.masksPerRow.end());
    EXPECT_EQ(MapMaskWrites(), expected);
    EXPECT_EQ(video.writes, expected.size());
    ExpectGlyph(c.x, 20, RomGlyph(0xDB), 8, true);
  }
}

TEST_F(TextTest, RomGlyphsComeOutAsTheRomDrawsThemAtEveryPlane) {
  for (int x : {100, 101, 102, 103}) {
    for (std::uint8_t code : {'A', 'g', '7', '\x01'}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " code " << int(code));
      SetUp();
      StartTrace();
      DrawChar(static_cast<std::uint16_t>(x), 60, code, kInk);
      ExpectGlyph(x, 60, RomGlyph(code), 8, true);
      // Rows without pixels cost nothing; a row never takes more than three writes.
      EXPECT_LE(video.writes, 3u * 8u);
    }
  }
}

TEST_F(TextTest, CopyOfTheRomTableIsDrawnMirrored) {
  std::uint8_t* copy = rt::GetMem(256 * 8);
  std::memcpy(copy, Font8x8.Glyphs, 256 * 8);
  FontDescriptor font = Font8x8;
  font.Glyphs = copy;
  SetFont(font);
  font.Glyphs = nullptr;  // CurrentFont is a copy
  DrawChar(101, 30, 'F', kInk);
  ExpectGlyph(101, 30, RomGlyph('F'), 8, false);
}

TEST_F(TextTest, ProportionalFontAdvancesByEachGlyphsOwnByte) {
  // Two rows and an advance byte per glyph; bit 0 is the leftmost pixel.
  std::uint8_t* glyphs = rt::GetMem(9);
  const std::uint8_t table[9] = {0x01, 0x03, 3, 0x81, 0xFF, 5, 0x10, 0x00, 2};
  std::memcpy(glyphs, table, sizeof table);
  SetFont(FontDescriptor{'a', 0, 2, 0, glyphs});
  EXPECT_EQ(DrawChar(10, 150, 'b', kInk), 5);
  DrawText(10, 100, "aba", kInk);
  // 'a' at 10, 'b' at 13, 'a' at 18: the union of their pixels.
  for (int y = 99; y <= 102; ++y)
    for (int x = 6; x < 32; ++x) {
      bool set = false;
      if (y == 100) set = x == 10 || x == 13 || x == 20 || x == 18;
      if (y == 101) set = x == 10 || x == 11 || (x >= 13 && x < 21) || x == 19;
      EXPECT_EQ(Inked(x, y), set) << "(" << x << ", " << y << ")";
    }
}

TEST_F(TextTest, DrawTextCoversEightPixelsACharacterAndNothingWhenEmpty) {
  StartTrace();
  DrawText(50, 70, "", kInk);
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(video.writes + video.wordWrites, 0u);

  DrawText(50, 70, std::string(6, '\xDB'), kInk);
  for (int x = 46; x < 102; ++x) EXPECT_EQ(Inked(x, 70), x >= 50 && x < 98) << x;
}

TEST_F(TextTest, TextRunsOnIntoTheNextRowPastTheRightEdge) {
  DrawChar(316, 10, 0xDB, kInk);
  for (int x = 312; x < 320; ++x) EXPECT_EQ(Inked(x, 10), x >= 316) << x;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Inked(x, 11), x < 4) << x;
}

}  // namespace
}  // namespace gfxtest
