// The lock build: the refresh rate measured at the mode set and DisplayLock holding back the
// display start.
#include <gtest/gtest.h>

#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics_fixture.h"
#include "pc/video/vga_timing.h"
#include "runtime/system.h"

namespace gfxtest {
namespace {

class LockBuildTest : public GraphicsTest {};

TEST_F(LockBuildTest, ModeSetMeasuresSeventyFramesASecond) {
  StartTrace();
  ASSERT_EQ(SetModeX(320, 200), 4);
  EXPECT_EQ(RefreshRate, 70);
  std::vector<std::string> timer;
  for (const auto& w : PortWrites())
    if (w.starts_with("043=") || w.starts_with("040=")) timer.push_back(w);
  EXPECT_EQ(timer, (std::vector<std::string>{"043=34", "040=00", "040=00", "043=00", "043=00"}));
  // Each latch is followed by two reads of the count.
  int countReads = 0;
  for (const auto& a : ports) countReads += !a.write && a.port == 0x40;
  EXPECT_EQ(countReads, 4);
}

TEST_F(LockBuildTest, RefusedSizeMeasuresNothing) {
  StartTrace();
  EXPECT_EQ(SetModeX(320, 100), 0);
  EXPECT_EQ(RefreshRate, 0);
  EXPECT_TRUE(ports.empty());
}

TEST_F(LockBuildTest, DisplayLockHoldsBackTheDisplayStartUntilCleared) {
  ASSERT_EQ(SetModeX(320, 200), 4);
  DisplayLock = 1;
  pc::Nanos release = machine.now() + 40'000'000;
  pc::Registration unlock = machine.schedule(release, [](pc::Nanos) { DisplayLock = 0; });
  StartTrace();
  SetDisplayStart(0, 0, 2);
  pc::Nanos retrace = pc::vga_timing::NextRetraceStart(release);
  // Seen less than one poll after it began; that read and two register writes follow.
  EXPECT_GE(machine.now(), retrace);
  EXPECT_LT(machine.now(), retrace + 4'000);
  EXPECT_EQ(machine.vga().startAddressRegister(), 32000);
  // No VGA register was touched while the lock was held (the BIOS tick still ran).
  const pc::PortAccess* firstVga = nullptr;
  for (const auto& a : ports)
    if (a.port >= 0x3C0 && a.port <= 0x3DF) {
      firstVga = &a;
      break;
    }
  ASSERT_NE(firstVga, nullptr);
  EXPECT_EQ(firstVga->port, 0x3DA);
  EXPECT_FALSE(firstVga->write);
}

TEST_F(LockBuildTest, InitialiserClearsTheLock) {
  DisplayLock = 5;
  GraphicsInit();
  EXPECT_EQ(DisplayLock, 0);
  rt::ExitProc();
}

}  // namespace
}  // namespace gfxtest
