#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "music/gus.h"
#include "music/gus_sequencer.h"
#include "music/player_state.h"
#include "music/tables.h"
#include "pc/machine.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"
#include "runtime/session.h"
#include "tests/music/fake_gus.h"
#include "tests/music/sb_harness.h"
#include "tests/music/song_harness.h"

namespace {

using musictest::C;
using musictest::FakeGus;
using Log = std::vector<std::string>;

// A machine without sound cards: the tests put their own stand-in in.
pc::MachineConfig WithoutCards() {
  pc::MachineConfig config;
  config.sound.wavetablePort.reset();
  config.sound.dmaCard.reset();
  return config;
}

class GusOutput : public ::testing::Test {
 protected:
  GusOutput() : machine_(WithoutCards()), session_(machine_) {}

  // Makes `song` the playing module with its samples in emulated memory, as StartModule would.
  void install(const modfile::Module& song) {
    harness_ = std::make_unique<musictest::SequencerHarness>(song);
    for (int i = 0; i < 31; ++i) {
      const auto& data = song.samples[i].data;
      PlayingModule.GusAddr[i] = 0;
      if (data.empty()) continue;
      // The player finds a sample by segment and offset, so the bytes must lie on the emulated
      // heap, where SegOfs can turn the pointer into such a pair.
      std::uint8_t* block = rt::GetMem(static_cast<std::uint32_t>(data.size()));
      std::copy(data.begin(), data.end(), block);
      pc::SegOff where = rt::SegOfs(block);
      PlayingModule.SampleSeg[i] = where.segment;
      PlayingModule.SampleOfs[i] = where.offset;
    }
  }
  // Calls GusTick until the sequencer tick has run, then returns the writes of the calls that
  // ran phase A and phase B.
  std::pair<Log, Log> nextTick() {
    // Tests the counter after the call, so at least one GusTick runs even if the counter already
    // stands at 0; otherwise a second nextTick could stay on the same tick. Phase A is then the
    // fourth call from there and phase B the fifth, and the log is emptied just before them.
    do {
      GusTick();
    } while (gus::PhaseCounter() != 0);
    card_.takeLog();
    GusTick();
    GusTick();
    GusTick();
    card_.takeLog();
    GusTick();
    Log a = card_.takeLog();
    GusTick();
    return {a, card_.takeLog()};
  }

  pc::Machine machine_{musictest::NoCards()};
  rt::Session session_;
  FakeGus card_{machine_, 0x240};
  std::unique_ptr<musictest::SequencerHarness> harness_;
};

TEST_F(GusOutput, DetectFindsTheCardAndLeavesTwentySilentVoices) {
  std::uint16_t port = 0x1234;
  ASSERT_TRUE(GusDetect(port));
  EXPECT_EQ(port, 0x240);
  EXPECT_EQ(card_.globalRegister(0x4C), 7);
  // The low five bits of D3h are 19, one less than the number of active voices. Voices 0 and 19
  // below are the first and last of those twenty.
  EXPECT_EQ(card_.voiceRegister(0, 0x0E), 0xD3);
  for (int v : {0, 19}) {
    EXPECT_EQ(card_.voiceRegister(v, 0x06), 0x3F);
    EXPECT_EQ(card_.voiceRegister(v, 0x09), 0x4E20);
  }
  EXPECT_EQ(card_.voiceRegister(31, 0x00), 3);
  EXPECT_EQ(card_.voiceRegister(31, 0x0D), 3);
}

// Uses no fixture, since the fixture would plug in a card.
TEST(GusDetectWithoutCard, ReturnsFalseAndLeavesThePort) {
  pc::Machine machine(WithoutCards());
  rt::Session session(machine);
  std::uint16_t port = 0x1234;
  EXPECT_FALSE(GusDetect(port));
  EXPECT_EQ(port, 0x1234);
}

TEST_F(GusOutput, StartUploadsSamplesWithTheirLastByteRepeated) {
  auto song = musictest::TinySong();
  song.samples[0].data.assign(1000, 0);
  for (int i = 0; i < 1000; ++i) song.samples[0].data[i] = static_cast<std::uint8_t>(i * 3);
  song.samples[1].data.assign(4, 0x77);  // 4 bytes or less: not uploaded
  // The song's second sample loops from byte 200, which four bytes could not hold.
  song.samples[1].loopLength = 0;
  song.samples[2].data.assign(2000, 0x99);
  song.samples[2].data.back() = 0x5A;
  install(song);
  std::uint16_t port = 0;
  ASSERT_TRUE(GusDetect(port));
  GusStart(port);
  EXPECT_EQ(PlayingModule.GusAddr[0], 0u);
  EXPECT_EQ(PlayingModule.GusAddr[1], 0u);
  // Sample 1 takes bytes 0 to 999 and its repeated last byte 1000, so sample 3 starts at 1001. It
  // ends at 3000, its repeat sits at 3001, and 3002 is the next free address. The skipped sample 2
  // uses no room and keeps address 0.
  EXPECT_EQ(PlayingModule.GusAddr[2], 1001u);
  EXPECT_EQ(gus::NextFreeAddress(), 3002u);
  EXPECT_EQ(card_.dram(998), static_cast<std::uint8_t>(998 * 3));
  EXPECT_EQ(card_.dram(1000), card_.dram(999));
  EXPECT_EQ(card_.dram(1001), 0x99);
  EXPECT_EQ(card_.dram(3000), 0x5A);
  EXPECT_EQ(card_.dram(3001), 0x5A);
  EXPECT_EQ(MasterVolume, 64);
  // Register 0Ch is the pan position: the outer two channels share one side and the inner two the
  // other.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(card_.voiceRegister(v, 0x0C), (v == 0 || v == 3) ? 6 : 9);
  EXPECT_EQ(card_.mixControl(), 1);
  // Without a slot nothing calls GusTick from the clock, which is why these tests can call it by
  // hand and know which call wrote what.
  EXPECT_EQ(gus::ClockSlot(), 0) << "the clock is not running at 1000 a second";
  GusStop();
  EXPECT_EQ(card_.mixControl(), 3);
}

TEST_F(GusOutput, EightChannelsScaleVolumesByHalf) {
  auto song = musictest::TinySong();
  song.channels = 8;
  song.tag = "8CHN";
  song.patterns.assign(1, std::vector<std::uint8_t>(8 * 256, 0));
  // The note sits in the last channel, so the volume check also shows that all eight are served.
  song.setCell(0, 0, 7, C(428, 1, 0xC, 63));
  install(song);
  GusStart(0x240);
  EXPECT_EQ(MasterVolume, 32);
  for (int v = 0; v < 8; ++v) EXPECT_EQ(card_.voiceRegister(v, 0x0C), (v < 2 || v > 5) ? 6 : 9);
  nextTick();
  // 63 * 32 / 64 is 31.5, and the entry expected is 32, not 31. The ramp registers take only the
  // high byte of a volume.
  EXPECT_EQ(card_.voiceRegister(7, 0x08), GusVolumeTable[32] >> 8);
}

TEST_F(GusOutput, PhasesFadeThenRestartAndRampUp) {
  auto song = musictest::TinySong();
  song.setCell(0, 0, 0, C(428, 2, 0x9, 0x01));  // sample 2 (loops) from offset 256
  song.setCell(0, 1, 0, C(0, 0, 0xA, 0x0F));    // slide down 15 a tick
  install(song);
  GusStart(0x240);
  std::uint32_t start = PlayingModule.GusAddr[1];
  ASSERT_EQ(start, 4097u) << "after sample 1's 4096 bytes and its repeated last byte";
  auto [a, b] = nextTick();
  std::uint32_t pos = start + 256, end = start + 1000, loop = start + 200;
  // The card splits an address over two registers: the bits from 7 up go in one, the low seven
  // into the top of the other. Position 4097 + 256 = 4353 gives 4353 >> 7 = 22h and (4353 & 7Fh)
  // << 9 = 200h.
  auto hi = [](std::uint32_t x) { return fmt::format("{:X}", x >> 7); };
  auto lo = [](std::uint32_t x) { return fmt::format("{:X}", (x & 0x7F) << 9); };
  // Sample volume 40: V(40) = D550h. Channels 1-3 have nothing to do but their volume.
  EXPECT_EQ(a, (Log{"v0 0D=3", "v0 07=4E", "v0 08=4E", "v0 0D=40"}));
  // The voice is stopped before its addresses change and started by the very last write, after the
  // other voices are done. In between, the volume ramps up from 4Eh to the note's level.
  Log expectedB{"v0 00=3",
                "v0 0A=" + hi(pos),
                "v0 0B=" + lo(pos),
                "v0 04=" + hi(end),
                "v0 05=" + lo(end),
                "v0 02=" + hi(loop),
                "v0 03=" + lo(loop),
                "v0 00=3",
                "v0 0D=3",
                "v0 07=4E",
                "v0 08=D5",
                "v0 0D=0",
                "v0 01=" + fmt::format("{:X}", FrequencyTable[428])};
  for (int v = 1; v < 4; ++v) {
    expectedB.push_back(fmt::format("v{} 0D=3", v));
    expectedB.push_back(fmt::format("v{} 09=4E20", v));
    expectedB.push_back(fmt::format("v{} 01=0", v));
  }
  expectedB.push_back("v0 00=8");  // the voice starts, looping
  EXPECT_EQ(b, expectedB);
  EXPECT_EQ(gus::PhaseCounter(), 16);

  // The first tick after row 1 (volume 40 → 25): phase B ramps down from the old volume.
  for (int t = 0; t < 6; ++t) nextTick();
  auto [a2, b2] = nextTick();
  // A volume change without a new note needs no fade-out, so phase A writes nothing.
  EXPECT_TRUE(a2.empty());
  EXPECT_EQ(b2[0], "v0 0D=3");
  // Registers 07h and 08h take the lower and upper bound whichever way the ramp runs; 0Dh gives
  // the direction, 0 for up and 40h for down.
  EXPECT_EQ(b2[1], fmt::format("v0 07={:X}", GusVolumeTable[25] >> 8));
  EXPECT_EQ(b2[2], fmt::format("v0 08={:X}", GusVolumeTable[40] >> 8));
  EXPECT_EQ(b2[3], "v0 0D=40");
}

TEST_F(GusOutput, SampleChangeWithoutNoteTakesOverThePosition) {
  // Sample 2 ends at 1000: a position past it is taken as its last byte.
  for (auto [played, offset] : {std::pair{600u, 600u}, {1500u, 999u}}) {
    auto song = musictest::TinySong();
    song.setCell(0, 0, 0, C(428, 1));
    song.setCell(0, 1, 0, C(0, 2));
    install(song);
    GusStart(0x240);
    // Plays out row 0, so the next tick is the first of row 1, where the sample number changes.
    for (int t = 0; t < 6; ++t) nextTick();
    card_.setPosition(0, PlayingModule.GusAddr[0] + played);
    auto [a, b] = nextTick();
    std::uint32_t start = PlayingModule.GusAddr[1];
    EXPECT_EQ(a, (Log{"v0 0D=3", "v0 07=4E", "v0 08=DF", "v0 0D=40"}));
    ASSERT_GE(b.size(), 7u);
    // The first write is already the position: unlike with a new note, the voice is not stopped
    // first. With sample 2 at 4097, offset 600 is address 4697, written as 24h and B200h.
    EXPECT_EQ(b[0], fmt::format("v0 0A={:X}", (start + offset) >> 7)) << played;
    EXPECT_EQ(b[1], fmt::format("v0 0B={:X}", ((start + offset) & 0x7F) << 9)) << played;
    EXPECT_EQ(b[6], "v0 00=8") << "the voice goes on, now looping";
  }
}

}  // namespace
