// The lock build's differences: GetPalette reads at once, and DAC block writes wait for
// DisplayLock to be released.
#include <gtest/gtest.h>

#include <vector>

#include "dac_trace.h"
#include "graphics/palette.h"
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using LockPaletteTest = GraphicsTest;

TEST_F(LockPaletteTest, GetPaletteReadsWithoutWaitingForARetrace) {
  machine.vga().setDacEntry(3, 10, 20, 30);
  StartTrace();
  pc::Nanos before = machine.now();
  std::vector<std::uint8_t> got(6);
  GetPalette(3, 4, got.data());
  EXPECT_EQ(got[0], 10);
  EXPECT_EQ(got[2], 30);
  EXPECT_EQ(PortReads(), 6u);  // the DAC only: no status polls
  EXPECT_EQ(machine.now() - before, 7 * pc::kPortAccessCost);
}

TEST_F(LockPaletteTest, SetPaletteWaitsForTheLockToBeReleased) {
  const pc::Nanos releaseAt = machine.now() + 100'000'000;  // about 7 frames on
  DisplayLock = 1;
  pc::Registration release = machine.schedule(releaseAt, [](pc::Nanos) { DisplayLock = 0; });
  DacTrace trace(machine);
  std::vector<std::uint8_t> pal = {1, 2, 3};
  SetPalette(5, 5, pal.data());
  ASSERT_EQ(trace.chunks.size(), 1u);
  EXPECT_EQ(trace.chunks[0].retrace, RetracesBy(releaseAt) + 1);
  EXPECT_EQ(machine.vga().dacEntry(5), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace gfxtest
