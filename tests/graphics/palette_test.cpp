/*
 * Runs the palette routines against an emulated VGA and checks which bytes reach the DAC and on
 * which vertical retrace. A typical test takes a baseline from RetracesNow, lets a DacTrace
 * collect the DAC writes as chunks, calls one routine and compares the chunks with a formula or
 * table held in the test. The chunks show the intermediate steps of fades and morphs, while Dac
 * gives the state left at the end. Retraces are counted from the baseline, so the expectations
 * don't depend on when a test begins.
 */
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "dac_trace.h"
#include "graphics/modex.h"
#include "graphics_fixture.h"
#include "runtime/heap.h"

namespace gfxtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

class PaletteTest : public GraphicsTest {
 protected:
  // GoogleTest builds a new fixture for each test, so the global PaletteWorkArea points at a fresh
  // block before the test body calls any palette routine.
  PaletteTest() { PaletteWorkArea = rt::GetMem(kPaletteWorkAreaSize); }

  // Both ends are included, giving 3 * (last - first + 1) bytes. The entries come straight from
  // the VGA object, not through the palette routines under test.
  Bytes Dac(int first, int last) {
    Bytes out;
    for (int i = first; i <= last; ++i)
      for (std::uint8_t c : machine.vga().dacEntry(static_cast<std::uint8_t>(i))) out.push_back(c);
    return out;
  }
  // Sets entries directly on the VGA, so GetPalette can be tested on contents that no palette
  // routine wrote. Bytes after the last whole triple are ignored.
  void LoadDac(int first, const Bytes& colours) {
    for (std::size_t i = 0; i < colours.size() / 3; ++i)
      machine.vga().setDacEntry(static_cast<std::uint8_t>(first + i), colours[3 * i],
                                colours[3 * i + 1], colours[3 * i + 2]);
  }
  std::int64_t RetracesNow() const { return RetracesBy(machine.now()); }
};

// Every 6-bit value once per component position, in a range of 64 entries.
Bytes AllValues() {
  Bytes pal(64 * 3);
  for (int i = 0; i < 64; ++i) {
    pal[3 * i] = static_cast<std::uint8_t>(i);
    pal[3 * i + 1] = static_cast<std::uint8_t>(63 - i);
    // 37 shares no factor with 64, so the products modulo 64 reach each value once, in the
    // scrambled order 0, 37, 10, 47 and so on.
    pal[3 * i + 2] = static_cast<std::uint8_t>((i * 37) % 64);
  }
  return pal;
}

struct FadeCase {
  const char* name;
  void (*fade)(std::uint8_t, std::uint8_t, const std::uint8_t*);
  std::function<int(int t, int k)> after;  // value written after step k for target t
};

TEST_F(PaletteTest, FadesWriteTheClosedFormValueAfterEveryStepOneRetraceEach) {
  // The truncating divisions are part of the expected result: FadeIn with t = 63 gives 16 * 63 /
  // 32 = 31 at step 16. FadeInFromWhite truncates the distance already covered, so t = 0 gives 63
  // - 63 / 32 = 62 at step 1. FadeOut moves two units a step and is at 63 - 62 = 1 after step 31,
  // so it needs step 32 to reach 0 from 63.
  const FadeCase cases[] = {
      {"FadeIn", FadeIn, [](int t, int k) { return k * t / 32; }},
      {"FadeInFromWhite", FadeInFromWhite, [](int t, int k) { return 63 - k * (63 - t) / 32; }},
      {"FadeOut", FadeOut, [](int t, int k) { return std::max(t - 2 * k, 0); }},
      {"FadeOutToWhite", FadeOutToWhite, [](int t, int k) { return std::min(t + 2 * k, 63); }},
  };
  const Bytes pal = AllValues();
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DacTrace trace(machine);
    std::int64_t start = RetracesNow();
    c.fade(100, 163, pal.data());
    // The 64 entries fit in one retrace, so 32 steps make 32 chunks. A wrong count has to end the
    // test here, because the loop indexes the chunks by step.
    ASSERT_EQ(trace.chunks.size(), 32u);
    for (int k = 1; k <= 32; ++k) {
      const DacChunk& chunk = trace.chunks[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(chunk.first, 100);
      EXPECT_EQ(chunk.retrace, start + k) << "step " << k;
      ASSERT_EQ(chunk.bytes.size(), pal.size());
      for (std::size_t j = 0; j < pal.size(); ++j)
        ASSERT_EQ(chunk.bytes[j], c.after(pal[j], k)) << "step " << k << " byte " << j;
    }
    EXPECT_EQ(Dac(100, 163), trace.chunks.back().bytes);
  }
  // The caller's buffer is only read.
  EXPECT_EQ(pal, AllValues());
}

TEST_F(PaletteTest, ListedFadeValues) {
  struct Listed {
    void (*fade)(std::uint8_t, std::uint8_t, const std::uint8_t*);
    std::uint8_t target;
    int step;
    std::uint8_t value;
  };
  // Literal values catch an error that the formulas of the previous test might share with the
  // code. They sit where rounding or clamping shows: FadeOutToWhite from 62 would be 64 after step
  // 1 and is held at 63.
  const Listed listed[] = {
      {FadeIn, 63, 1, 1},          {FadeIn, 63, 16, 31},        {FadeIn, 63, 31, 61},
      {FadeIn, 63, 32, 63},        {FadeIn, 1, 31, 0},          {FadeIn, 1, 32, 1},
      {FadeInFromWhite, 0, 1, 62}, {FadeInFromWhite, 0, 32, 0}, {FadeOut, 63, 31, 1},
      {FadeOut, 63, 32, 0},        {FadeOut, 10, 5, 0},         {FadeOutToWhite, 0, 31, 62},
      {FadeOutToWhite, 0, 32, 63}, {FadeOutToWhite, 61, 1, 63}, {FadeOutToWhite, 62, 1, 63},
      {FadeOutToWhite, 53, 5, 63},
  };
  for (const Listed& l : listed) {
    Bytes pal = {l.target, l.target, l.target};
    DacTrace trace(machine);
    l.fade(7, 7, pal.data());
    ASSERT_EQ(trace.chunks.size(), 32u);
    EXPECT_EQ(trace.chunks[static_cast<std::size_t>(l.step - 1)].bytes[0], l.value)
        << "target " << int(l.target) << " step " << l.step;
  }
}

TEST_F(PaletteTest, FullPaletteFadeTakesSixtyFourFrames) {
  Bytes pal(768);
  for (std::size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<std::uint8_t>(i % 64);
  DacTrace trace(machine);
  std::int64_t start = RetracesNow();
  FadeIn(0, 255, pal.data());
  // 256 entries take two retraces a step, and 32 steps * 2 = 64.
  EXPECT_EQ(RetracesNow() - start, 64);
  ASSERT_EQ(trace.chunks.size(), 64u);
  for (std::size_t i = 0; i < trace.chunks.size(); ++i) {
    // Each step sends entries 0..127 and then 128..255, so even chunks start at 0 and odd ones at
    // 128, with 128 * 3 = 384 bytes in each.
    EXPECT_EQ(trace.chunks[i].first, i % 2 ? 128 : 0);
    EXPECT_EQ(trace.chunks[i].bytes.size(), 384u);
    EXPECT_EQ(trace.chunks[i].retrace, start + 1 + static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(Dac(0, 255), pal);
}

TEST_F(PaletteTest, WriteDacBlockSplitsIntoRetraces) {
  struct Expected {
    int first;
    std::size_t entries;
    int retrace;  // counted from the call
  };
  struct Case {
    int first, last;
    std::vector<Expected> chunks;
  };
  // Up to 128 entries go out in one retrace. A longer range is halved, rounding down, and an odd
  // entry left over follows the second half in the same retrace: 0..128 has 129 entries, so 64 go
  // first, then 64 and 1 together. The range 10..9 is empty and must write nothing.
  const Case cases[] = {
      {10, 9, {}},
      {0, 127, {{0, 128, 1}}},
      {0, 128, {{0, 64, 1}, {64, 64, 2}, {128, 1, 2}}},
      {0, 255, {{0, 128, 1}, {128, 128, 2}}},
      {1, 255, {{1, 127, 1}, {128, 127, 2}, {255, 1, 2}}},
  };
  Bytes source(768);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 5 % 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    DacTrace trace(machine);
    std::int64_t start = RetracesNow();
    pc::Nanos before = machine.now();
    SetPalette(static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.last),
               source.data());
    ASSERT_EQ(trace.chunks.size(), c.chunks.size());
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      EXPECT_EQ(trace.chunks[i].first, c.chunks[i].first);
      EXPECT_EQ(trace.chunks[i].bytes.size(), 3 * c.chunks[i].entries);
      EXPECT_EQ(trace.chunks[i].retrace, start + c.chunks[i].retrace);
    }
    if (c.chunks.empty()) {
      EXPECT_EQ(machine.now(), before);  // not even a status read
    } else {
      std::size_t n = static_cast<std::size_t>(c.last - c.first + 1);
      // The source buffer starts with the colour for c.first, not for entry 0, so the comparison
      // begins at its first byte whatever the range.
      EXPECT_EQ(Dac(c.first, c.last), Bytes(source.begin(), source.begin() + 3 * n));
    }
  }
}

TEST_F(PaletteTest, SetColorWritesAtOnceAndGetPaletteReadsAfterARetrace) {
  DacTrace trace(machine);
  pc::Nanos before = machine.now();
  SetColor(42, 1, 2, 3);
  // One index write and three component writes make four port accesses; a single status poll would
  // raise the cost.
  EXPECT_EQ(machine.now() - before, 4 * pc::kPortAccessCost);
  EXPECT_EQ(Dac(42, 42), (Bytes{1, 2, 3}));

  LoadDac(40, {9, 8, 7, 6, 5, 4});
  std::int64_t start = RetracesNow();
  Bytes got(9);
  GetPalette(40, 42, got.data());
  EXPECT_EQ(got, (Bytes{9, 8, 7, 6, 5, 4, 1, 2, 3}));
  EXPECT_EQ(RetracesNow(), start + 1);
}

TEST_F(PaletteTest, MorphStepsTowardsToAndRestoresIt) {
  // from = to - d for every difference d from -63 to 63.
  Bytes from(129 * 3 - 3), to(from.size());
  for (std::size_t j = 0; j < from.size(); ++j) {
    // Entry j / 3 sets the difference, and 64 is cut back to 63, so the last two entries share it.
    // The three components place the pair at the low end, the middle and the high end of what fits
    // in 0..63: d = 10 gives from = 0, 26, 53 and to = 10, 36, 63.
    int d = std::min(static_cast<int>(j / 3) - 63, 63);
    int spread = static_cast<int>(j % 3);
    from[j] =
        static_cast<std::uint8_t>(d >= 0 ? (63 - d) * spread / 2 : 63 - (63 + d) * spread / 2);
    to[j] = static_cast<std::uint8_t>(from[j] + d);
  }
  ASSERT_EQ(from.size() / 3, 128u);  // one retrace a step
  const Bytes originalTo = to, originalFrom = from;
  DacTrace trace(machine);
  std::int64_t start = RetracesNow();
  MorphPalette(0, 127, from.data(), to.data());
  ASSERT_EQ(trace.chunks.size(), 63u);
  EXPECT_EQ(RetracesNow() - start, 63);
  for (int k = 1; k <= 63; ++k)
    for (std::size_t j = 0; j < from.size(); ++j) {
      int d = originalTo[j] - originalFrom[j];
      // The change is truncated towards zero in both directions: at step 32, d = 10 gives 320 / 63
      // = 5 and d = -10 gives -5. At step 63 the change is exactly d, so the morph ends on the
      // target.
      int expected = from[j] + (d >= 0 ? k * d / 63 : -(k * -d / 63));
      ASSERT_EQ(trace.chunks[static_cast<std::size_t>(k - 1)].bytes[j], expected)
          << "step " << k << " d " << d;
    }
  EXPECT_EQ(to, originalTo);
  EXPECT_EQ(from, originalFrom);
  EXPECT_EQ(Dac(0, 127), originalTo);
}

TEST_F(PaletteTest, RotateWritesTwoPartsInTwoRetraces) {
  Bytes pal(768);
  for (std::size_t i = 0; i < pal.size(); ++i)
    pal[i] = static_cast<std::uint8_t>((i / 3 + i % 3) % 64);
  struct Case {
    int first, last, shift;
  };
  for (const Case& c : {Case{1, 255, 1}, Case{1, 255, 0}, Case{10, 20, 4}, Case{0, 255, 100}}) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " by " << c.shift);
    DacTrace trace(machine);
    RotatePalette(static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.last),
                  static_cast<std::uint8_t>(c.shift), pal.data());
    int n = c.last - c.first + 1;
    for (int i = c.first; i <= c.last; ++i) {
      // Each entry takes the colour shift places further on, wrapping inside the range. For 10..20
      // by 4, n is 11: entry 16 takes colour 20 and entry 17 wraps round to colour 10.
      int source = c.first + (i - c.first + c.shift) % n;
      EXPECT_EQ(Dac(i, i), Bytes(pal.begin() + 3 * source, pal.begin() + 3 * source + 3))
          << "entry " << i;
    }
    // The wrapped-around part starts after the first part's last retrace.
    const DacChunk& tail = trace.chunks.back();
    if (c.shift != 0) {
      EXPECT_EQ(tail.first, c.last - c.shift + 1);
      EXPECT_EQ(tail.bytes.size(), 3u * c.shift);
      // A first part of more than 128 entries itself needs two retraces, so the tail must come
      // after the second one. For 1..255 by 1 the first part has 254 entries, and the tail must be
      // more than one retrace after the front chunk.
      EXPECT_GT(tail.retrace, trace.chunks.front().retrace + (n - c.shift > 128 ? 1 : 0));
    } else {
      EXPECT_EQ(trace.chunks.front().first, c.first);
    }
  }
}

}  // namespace
}  // namespace gfxtest
