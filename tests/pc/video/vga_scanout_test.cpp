/*
 * Checks the picture the emulated VGA sends out, pixel by pixel, and when a change to memory or
 * registers becomes visible in it. Tests set up a Scanned machine, change what it displays, and
 * let frameOf run the clock until the wanted frame has reached the sink. Frames are numbered from
 * power-on, and tests mostly start from the current one plus two, which begins after the setup is
 * done. The later tests look at the colour indices and at the serial that tells a repeated frame
 * from a changed one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/video/video_bios.h"

namespace {

namespace vt = pc::vga_timing;
using Rgb = std::array<std::uint8_t, 3>;

// A machine in the unchained 256-colour mode that keeps every frame the VGA finishes.
struct Scanned {
  pc::Machine m;
  std::vector<pc::Frame> frames;

  explicit Scanned(bool graphics = true) {
    if (graphics) {
      pc::Registers r;
      r.ax = 0x0013;
      m.interrupt(0x10, r);
      m.outw(0x3C4, 0x0604);
    }
    // The sink copies every finished frame and holds this object's address, so the object must
    // stay where it was built.
    m.vga().setFrameSink([this](const pc::Frame& f) { frames.push_back(f); });
  }
  Rgb pixel(const pc::Frame& f, int x, int y) const {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Reads the DAC as it is at the time of the call, not as it was when the frame was scanned, so
  // it fits only entries left unchanged since.
  Rgb shown(std::uint8_t colour) const {
    auto e = const_cast<pc::Machine&>(m).vga().dacEntry(colour);
    return {pc::Widen6(e[0]), pc::Widen6(e[1]), pc::Widen6(e[2])};
  }
  // Runs until the frame with this number (counted from power-on) is out.
  const pc::Frame& frameOf(std::int64_t frame) {
    // A frame is complete when the beam passes the last displayed line, and that time identifies
    // it. The reference returned points into frames, which grows as the clock runs: a later call
    // can move the storage, so a test that still needs an earlier frame must copy it first.
    m.advanceTo(vt::TimeOfLine(frame, vt::kDisplayLines));
    for (const pc::Frame& f : frames)
      if (f.completedAt == vt::TimeOfLine(frame, vt::kDisplayLines)) return f;
    ADD_FAILURE() << "frame " << frame << " was not delivered";
    return frames.back();
  }
  // Addresses count bytes of one plane and each covers four pixels, so 80 make a row of 320 and
  // 16000 a screen of 200 rows. The planes are set directly, whatever the Map Mask holds.
  void fillRows(std::uint32_t firstAddress, std::uint32_t bytes, std::uint8_t colour) {
    for (std::uint32_t a = firstAddress; a < firstAddress + bytes; ++a)
      for (int p = 0; p < 4; ++p) m.vga().planes().setPlaneByte(p, a, colour);
  }
};

TEST(VgaScanout, KnownPlanePatternGivesExactPixels) {
  Scanned s;
  // Colour (x + 3y) mod 256 at every pixel: plane x mod 4, address 80y + x div 4.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      s.m.vga().planes().setPlaneByte(x % 4, static_cast<std::uint32_t>(80 * y + x / 4),
                                      static_cast<std::uint8_t>(x + 3 * y));
  const pc::Frame& f = s.frameOf(vt::BeamAt(s.m.now()).frame + 2);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_FALSE(f.text);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      wrong += s.pixel(f, x, y) != s.shown(static_cast<std::uint8_t>(x + 3 * y));
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(s.pixel(f, 1, 0), (Rgb{0, 0, 170})) << "entry 1 (0, 0, 42) widened";
  EXPECT_EQ(s.pixel(f, 15, 0), (Rgb{255, 255, 255}));
}

TEST(VgaScanout, StartAddressWrittenMidFrameShowsFromTheNextFrame) {
  Scanned s;
  s.fillRows(0, 16000, 1);
  s.fillRows(16000, 16000, 2);
  std::int64_t frame = vt::BeamAt(s.m.now()).frame + 2;
  s.m.advanceTo(vt::TimeOfLine(frame, 200));
  // The low byte of each word is the CRTC index, the high byte its value. Both halves are in place
  // well before the retrace that picks up the start address.
  s.m.outw(0x3D4, 0x3E0C);  // 16000 = 3E80h
  s.m.outw(0x3D4, 0x800D);
  const pc::Frame& same = s.frameOf(frame);
  EXPECT_EQ(s.pixel(same, 0, 0), s.shown(1));
  EXPECT_EQ(s.pixel(same, 0, 199), s.shown(1)) << "no tearing: the start is latched";
  const pc::Frame& next = s.frameOf(frame + 1);
  EXPECT_EQ(s.pixel(next, 0, 0), s.shown(2));
  EXPECT_EQ(s.pixel(next, 319, 199), s.shown(2));
  // Written just after a retrace start: the frame that follows still has the old start, the
  // one after it the new.
  s.m.advanceTo(vt::TimeOfLine(frame + 2, 420));
  s.m.outw(0x3D4, 0x000C);
  s.m.outw(0x3D4, 0x000D);
  EXPECT_EQ(s.pixel(s.frameOf(frame + 3), 0, 0), s.shown(2));
  EXPECT_EQ(s.pixel(s.frameOf(frame + 4), 0, 0), s.shown(1));
}

TEST(VgaScanout, PanningOffsetAndDacTakeEffectFromTheLineBeingScanned) {
  Scanned s;
  // Address a holds colour a mod 4 + 4 in plane 0..3 order: 4 5 6 7 4 5 6 7 ...
  for (std::uint32_t a = 0; a < 0x10000; ++a)
    for (int p = 0; p < 4; ++p)
      s.m.vga().planes().setPlaneByte(p, a, static_cast<std::uint8_t>(4 + p));
  std::int64_t frame = vt::BeamAt(s.m.now()).frame + 2;
  s.m.advanceTo(vt::TimeOfLine(frame, 100));  // row 50 is being shown
  s.m.in(0x3DA);
  s.m.out(0x3C0, 0x33);
  s.m.out(0x3C0, 0x02);  // one pixel
  s.m.out(0x3C8, 5);
  for (int i = 0; i < 3; ++i) s.m.out(0x3C9, 63);
  const pc::Frame& f = s.frameOf(frame);
  Rgb white{255, 255, 255};
  EXPECT_EQ(s.pixel(f, 0, 49), s.shown(4)) << "rows above: as before";
  EXPECT_NE(s.pixel(f, 1, 49), white) << "rows above: old DAC entry 5";
  // Pixel 0 now shows what was pixel 1, colour 5, and pixel 3 the former pixel 4, colour 4. Row 50
  // itself is not checked, because the writes fall while it is scanned.
  EXPECT_EQ(s.pixel(f, 0, 51), white) << "rows below: shifted by one, new entry 5";
  EXPECT_EQ(s.pixel(f, 3, 51), s.shown(4));
}

TEST(VgaScanout, EveryPixelOfARowAtEachPanningAndPelMaskAcrossTheEndOfThePlanes) {
  struct Case {
    int panning;  // pixels
    std::uint8_t pelMask;
  };
  const Case cases[] = {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {0, 0x0F}, {3, 0xF0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "panning " << c.panning << ", mask " << +c.pelMask);
    Scanned s;
    auto colourAt = [](std::uint32_t address, int plane) {
      return static_cast<std::uint8_t>(address * 7 + static_cast<std::uint32_t>(plane) * 61 + 3);
    };
    for (std::uint32_t a = 0; a < 0x10000; ++a)
      for (int p = 0; p < 4; ++p) s.m.vga().planes().setPlaneByte(p, a, colourAt(a, p));
    // Every entry its own colour, so that a pixel from the wrong entry shows.
    for (int i = 0; i < 256; ++i) {
      // Red carries the low six bits and green the high six, so no two entries share a colour.
      auto e = static_cast<std::uint8_t>(i);
      s.m.vga().setDacEntry(e, e & 0x3F, static_cast<std::uint8_t>(e >> 2),
                            static_cast<std::uint8_t>((e * 5) & 0x3F));
    }
    // Rows start 40 bytes before the planes' end: the first wraps to address 0.
    constexpr std::uint32_t kStart = 0xFFD8;
    s.m.outw(0x3D4, static_cast<std::uint16_t>((kStart & 0xFF00) | 0x0C));
    s.m.outw(0x3D4, static_cast<std::uint16_t>((kStart & 0xFF) << 8 | 0x0D));
    s.m.in(0x3DA);
    s.m.out(0x3C0, 0x33);
    s.m.out(0x3C0, static_cast<std::uint8_t>(2 * c.panning));
    s.m.out(0x3C6, c.pelMask);
    s.m.vga().setFrameIndices(true);
    const pc::Frame& f = s.frameOf(vt::BeamAt(s.m.now()).frame + 2);
    ASSERT_EQ(f.index.size(), 320u * 200u);
    int wrong = 0;
    for (int y : {0, 1, 199}) {
      for (int x = 0; x < 320; ++x) {
        // Panning can run past the row's 80 bytes: at panning 3, pixel 319 is position 322, which
        // is byte 80, plane 2. The address wraps at 64K: without panning, pixel 160 of row 0 is at
        // FFD8h + 40, which is address 0.
        int at = x + c.panning;
        std::uint32_t address = (kStart + 80u * static_cast<std::uint32_t>(y) + at / 4) & 0xFFFF;
        auto colour = static_cast<std::uint8_t>(colourAt(address, at % 4) & c.pelMask);
        // The increment is reached only on a mismatch, so wrong counts them all while just the
        // first five are reported one by one.
        if (s.pixel(f, x, y) != s.shown(colour) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
        if (f.index[f.offset(x, y)] != colour && ++wrong <= 5)
          ADD_FAILURE() << "index of pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(VgaScanout, OffsetSetsTheDistanceBetweenRows) {
  Scanned s;
  // The register counts in units of two bytes. If the distance stayed at 80, row 100 would begin
  // at address 8000 and show colour 50.
  s.m.outw(0x3D4, 0x5013);  // Offset 50h: 160 bytes a row
  for (std::uint32_t row = 0; row < 200; ++row)
    s.fillRows(row * 160, 160, static_cast<std::uint8_t>(row));
  const pc::Frame& f = s.frameOf(vt::BeamAt(s.m.now()).frame + 2);
  for (int y : {0, 1, 100, 199}) EXPECT_EQ(s.pixel(f, 5, y), s.shown(static_cast<std::uint8_t>(y)));
}

TEST(VgaScanout, TextScreenGoesThroughTheAttributePaletteAndTheDac) {
  Scanned s(false);
  // The two cells are the first and last of 80 by 25, each 8 by 16 pixels, so the second reaches
  // the picture's last pixel, 639,399. The attribute's low digit is the character's colour and the
  // high one the background's: 1Eh is 14 on 1.
  s.m.videoBios().putCell(0, 0, 0xDB, 0x1E);   // full block, yellow on blue
  s.m.videoBios().putCell(24, 79, ' ', 0x40);  // red background
  const pc::Frame& f = s.frameOf(vt::BeamAt(s.m.now()).frame + 2);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  EXPECT_TRUE(f.text);
  EXPECT_EQ(s.pixel(f, 0, 0), (Rgb{255, 255, 85})) << "colour 14 -> DAC 3Eh";
  EXPECT_EQ(s.pixel(f, 7, 15), (Rgb{255, 255, 85}));
  EXPECT_EQ(s.pixel(f, 8, 0), (Rgb{0, 0, 0})) << "blank cell, attribute 07h";
  EXPECT_EQ(s.pixel(f, 639, 399), (Rgb{170, 0, 0})) << "colour 4 -> DAC 04h";
}

// Colour indices come only when asked for, only in the 256-colour modes, and follow a frame
// that repeats the last one.
TEST(VgaScanout, ColourIndicesOnlyWhenAskedFor) {
  for (bool graphics : {true, false}) {
    Scanned s(graphics);
    s.m.vga().planes().setPlaneByte(2, 0, 9);  // pixel 2 of row 0
    std::int64_t frame = vt::BeamAt(s.m.now()).frame + 2;
    EXPECT_TRUE(s.frameOf(frame).index.empty());
    s.m.vga().setFrameIndices(true);
    // Copied, since the next frameOf may move the stored frames. Nothing changes between these
    // two, so the second is a repeat that must still carry its indices.
    const pc::Frame asked = s.frameOf(frame + 1);
    const pc::Frame again = s.frameOf(frame + 2);
    if (!graphics) {
      EXPECT_TRUE(asked.index.empty());
      continue;
    }
    ASSERT_EQ(asked.index.size(), 320u * 200u);
    EXPECT_EQ(asked.index[2], 9);
    EXPECT_EQ(asked.index[1], 0);
    EXPECT_EQ(again.index, asked.index);
    s.m.vga().setFrameIndices(false);
    EXPECT_TRUE(s.frameOf(frame + 3).index.empty());
  }
}

TEST(VgaScanoutReuse, UnchangedFramesRepeatAndAnyChangeShowsInTheNextFrame) {
  for (bool graphics : {true, false}) {
    Scanned s(graphics);
    std::int64_t frame = vt::BeamAt(s.m.now()).frame + 2;
    const pc::Frame first = s.frameOf(frame);
    const pc::Frame second = s.frameOf(frame + 1);
    EXPECT_EQ(first.rgb, second.rgb);
    if (graphics) {
      s.m.vga().planes().setPlaneByte(1, 0, 15);  // pixel 1 of row 0 white
    } else {
      // Offset 1 is the first cell's attribute byte. The store goes straight to memory, so the
      // change must be noticed without a BIOS call or a port write.
      s.m.memory().write8(pc::Linear(0xB800, 1), 0x70);  // cell 0: black on grey, directly
    }
    const pc::Frame third = s.frameOf(frame + 2);
    Rgb changed = graphics ? Rgb{255, 255, 255} : Rgb{170, 170, 170};
    EXPECT_EQ(s.pixel(third, 1, 0), changed) << (graphics ? "graphics" : "text");
    EXPECT_EQ(s.pixel(second, 1, 0), (Rgb{0, 0, 0}));
    // The serial says so, and a consumer need not compare the pixels.
    EXPECT_EQ(second.serial, first.serial);
    EXPECT_NE(third.serial, second.serial);
  }
}

// Each kind of change gives the next frame a new serial; the frame after it, unchanged, keeps it.
TEST(VgaScanoutReuse, AnyChangeGivesTheNextFrameANewSerialAndOnlyThen) {
  struct Case {
    const char* what;
    bool graphics;
    void (*change)(pc::Machine&);
  };
  const Case cases[] = {
      {"a plane byte", true, [](pc::Machine& m) { m.vga().planes().setPlaneByte(2, 40, 9); }},
      {"a DAC entry", true,
       [](pc::Machine& m) {
         m.out(0x3C8, 0);
         for (int i = 0; i < 3; ++i) m.out(0x3C9, 20);
       }},
      {"the start address", true, [](pc::Machine& m) { m.outw(0x3D4, 0x500C); }},  // high byte 50h
      {"a text cell", false, [](pc::Machine& m) { m.memory().write8(pc::Linear(0xB800, 0), 'A'); }},
  };
  for (const Case& c : cases) {
    Scanned s(c.graphics);
    std::int64_t frame = vt::BeamAt(s.m.now()).frame + 2;
    std::uint64_t before = s.frameOf(frame).serial;
    EXPECT_EQ(s.frameOf(frame + 1).serial, before) << c.what;
    // frameOf leaves the clock at the end of the displayed lines of frame + 1, so the change
    // belongs to frame + 2. That holds for the start address too, because its latch comes later,
    // at the retrace.
    c.change(s.m);
    std::uint64_t changed = s.frameOf(frame + 2).serial;
    EXPECT_NE(changed, before) << c.what;
    EXPECT_EQ(s.frameOf(frame + 3).serial, changed) << c.what;
  }
}

}  // namespace
