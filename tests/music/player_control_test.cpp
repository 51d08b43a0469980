// Card selection and the DMA card's output end to end against register-level stand-ins.
#include "music/player_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "music/sb.h"
#include "pc/machine.h"
#include "runtime/cpu.h"
#include "runtime/session.h"
#include "tests/music/fake_gus.h"
#include "tests/music/fake_sb.h"
#include "tests/music/sb_harness.h"
#include "tests/music/song_harness.h"
#include "timer/clock.h"

namespace {

using musictest::C;
using musictest::FakeSb;
using musictest::FakeSbOptions;

struct DetectCase {
  const char* name;
  std::optional<FakeSbOptions> sb;
  bool gus;
  std::uint8_t type;
  std::uint16_t port;
  std::uint16_t irq;
};

TEST(PlayerControl, DetectCardFindsTheCards) {
  const DetectCase cases[] = {
      {"no card", std::nullopt, false, kNoCard, 0x111, 9},
      {"both", FakeSbOptions{.base = 0x220, .irq = 5}, true, kGus, 0x240, 9},
      {"dma card", FakeSbOptions{.base = 0x240, .irq = 5}, false, kSoundBlaster, 0x240, 5},
      {"dma card on line 7", FakeSbOptions{.base = 0x280, .irq = 7}, false, kSoundBlaster, 0x280,
       7},
      {"no probe interrupt", FakeSbOptions{.base = 0x220, .irq = 5, .raisesInterrupts = false},
       false, kNoCard, 0x111, 9},
  };
  for (const auto& c : cases) {
    pc::Machine machine(musictest::NoCards());
    rt::Session session(machine);
    std::optional<FakeSb> sb;
    std::optional<musictest::FakeGus> gus;
    if (c.sb) sb.emplace(machine, *c.sb);
    if (c.gus) gus.emplace(machine, 0x240);
    // Presets that differ from any real result here, so that a row without a usable card shows
    // that port and line were left untouched.
    CardType = 99;
    CardPort = 0x111;
    CardIrq = 9;
    // Probing for the card's interrupt may change the mask, so the value from before is compared
    // with the one afterwards.
    std::uint8_t mask = machine.pic().mask();
    DetectCard();
    EXPECT_EQ(CardType, c.type) << c.name;
    EXPECT_EQ(CardPort, c.port) << c.name;
    EXPECT_EQ(CardIrq, c.irq) << c.name;
    EXPECT_EQ(machine.pic().mask(), mask) << c.name;
    EXPECT_TRUE(machine.interruptFlag()) << c.name;
  }
}

TEST(PlayerControl, WithoutCardStartAndStopDoNothing) {
  pc::Machine machine(musictest::NoCards());
  rt::Session session(machine);
  DetectCard();
  ASSERT_EQ(CardType, kNoCard);
  PlayingModule = ModuleRecord{};
  ModuleRecord song{};
  // Eight channels against the zero in PlayingModule would make a copy of this record visible.
  song.Channels = 8;
  ModuleRecord* handle = &song;
  StartModule(handle);
  EXPECT_EQ(PlayingModule.Channels, 0);
  EXPECT_FALSE(ModulePlaying());
  StopModule();
}

class SbPlayback : public ::testing::Test {
 protected:
  SbPlayback() {
    modfile::Module song = musictest::TinySong();
    for (std::size_t i = 0; i < song.samples[0].data.size(); ++i)
      song.samples[0].data[i] = static_cast<std::uint8_t>(i * 7);
    // Four rows last 4 × 6 × 441 = 10584 output bytes and the 4096-byte sample at step 0x61 about
    // 10810, so a new note starts before the one before it runs out.
    for (int row = 0; row < 64; row += 4) song.setCell(0, row, 0, C(428, 1));
    song.restart = 0;
    harness_.install(song);
    record_ = PlayingModule;
    DetectCard();
    SetClockRate(sb::kPollRate);
  }
  ~SbPlayback() override {
    StopModule();
    RestoreClock();
  }
  void playFor(double seconds) {
    machine().advanceTo(machine().now() + static_cast<pc::Nanos>(seconds * 1e9));
  }
  pc::Machine& machine() { return harness_.machine(); }

  // Must stay ahead of card_, which is built on this machine and has to be destroyed before it.
  musictest::SbHarness harness_;
  FakeSb card_{harness_.machine(), {.base = 0x220, .irq = 5}};
  ModuleRecord record_{};
  ModuleRecord* handle_ = &record_;
};

TEST_F(SbPlayback, StartProgramsDmaAndDspAndThePollKeepsTheCardFed) {
  ASSERT_EQ(CardType, kSoundBlaster);
  StartModule(handle_);
  EXPECT_TRUE(card_.speakerOn());
  // The time constant is 256 less the microseconds per byte: 256 - 45 = 211, about 22222 bytes a
  // second.
  EXPECT_EQ(card_.timeConstant(), 211);
  // The DMA controller counts one less than the bytes to move, so this is a 2048-byte buffer.
  EXPECT_EQ(card_.dmaBaseCount(), 2047);
  EXPECT_EQ(card_.dmaMode(), 0x59);
  EXPECT_FALSE(card_.dmaMasked());
  std::uint32_t address = card_.dmaAddress();
  EXPECT_EQ(address, rt::LinearOf(sb::DmaBuffer()));
  // The controller cannot carry into the page register, so first and last byte must share one 64
  // KB page.
  EXPECT_EQ(address >> 16, (address + 2047) >> 16);
  EXPECT_EQ(machine().pic().mask() & (1 << 5), 0);

  playFor(7.0);
  const auto& played = card_.played();
  EXPECT_NEAR(static_cast<double>(played.size()), 7.0 * 1e6 / 45, 2);
  // Seven seconds play about 155555 bytes, and the third transfer starts after 131072.
  EXPECT_GE(card_.transfersStarted(), 3);  // chained by the card's interrupt every 65536 bytes
  // The first half-buffers are silence; the notes reach the card within the first second.
  EXPECT_EQ(played.front(), 0x80);
  long sounding = std::count_if(played.begin(), played.end(), [](auto b) { return b != 0x80; });
  EXPECT_GT(sounding, static_cast<long>(played.size()) / 2);
  // The pattern lasts 64 × 6 × 441 × 45 µs, about 7.6 seconds, so the first order is still
  // playing; OrderPos stands one past it.
  EXPECT_EQ(OrderPos, 1);

  StopModule();
  EXPECT_FALSE(card_.speakerOn());
  EXPECT_NE(machine().pic().mask() & (1 << 5), 0);
  for (int slot = 1; slot < clock_driver::kSlots; ++slot) EXPECT_EQ(clock_driver::Reload(slot), 0);
}

TEST_F(SbPlayback, SecondStartStopsTheFirst) {
  StartModule(handle_);
  playFor(0.5);
  StartModule(handle_);
  // A poll left over from the first start would still hold a slot and push the second one into
  // slot 2.
  EXPECT_NE(clock_driver::Reload(1), 0);
  EXPECT_EQ(clock_driver::Reload(2), 0);
  EXPECT_EQ(card_.speakerOn(), true);
  StopModule();
  EXPECT_EQ(clock_driver::Reload(1), 0);
}

TEST_F(SbPlayback, PollRunsOnEvery45thInterruptAtTheWavetableRate) {
  RestoreClock();
  SetClockRate(1000);
  StartModule(handle_);
  // 45 interrupts at 1000 Hz are 45 ms, just under the 1024 × 45 µs = 46.08 ms that half of the
  // DMA buffer plays.
  EXPECT_EQ(clock_driver::Reload(sb::ClockSlot()), 45);
  playFor(3.0);
  const auto& played = card_.played();
  long sounding = std::count_if(played.begin(), played.end(), [](auto b) { return b != 0x80; });
  EXPECT_GT(sounding, static_cast<long>(played.size()) / 2);
}

}  // namespace
