// The DMA card's DSP through its ports, with DMA channel 1 and the interrupt controller.
#include "pc/sound/sb_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pc/machine.h"
#include "tests/pc/sound/sound_capture.h"
#include "tests/support/audio_analysis.h"

namespace {

using pc::Nanos;
constexpr Nanos kMicro = pc::kNanosPerMicro;

struct Sb {
  pc::Machine& m;
  std::uint16_t b = 0x220;

  void write(std::uint8_t v) {
    // Bit 7 of the status port means that the DSP cannot take a byte yet. The assertion leaves
    // only this function: after 100 busy polls the byte is not sent, the test counts as failed,
    // and its next statement still runs.
    int polls = 0;
    while (m.in(b + 0x0C) & 0x80) ASSERT_LT(++polls, 100) << "DSP stays busy";
    m.out(b + 0x0C, v);
  }
  // The reset handshake; returns when AAh was read, or false after 100 polls.
  bool reset() {
    m.out(b + 6, 1);
    // The four reads serve as the delay: port accesses move the clock, so the reset bit stays set
    // longer than the single access that proves too short in the first test.
    for (int i = 0; i < 4; ++i) m.in(b + 6);
    m.out(b + 6, 0);
    for (int i = 0; i < 100; ++i)
      if ((m.in(b + 0x0E) & 0x80) && m.in(b + 0x0A) == 0xAA) return true;
    return false;
  }
};

// Records the times at which line `irq`'s handler ran; acknowledges like a driver does.
struct IrqLog {
  std::vector<Nanos> times;
  IrqLog(pc::Machine& m, int irq, bool acknowledge = true) {
    m.setVector(static_cast<std::uint8_t>(8 + irq), [this, &m, acknowledge](pc::Registers&) {
      times.push_back(m.now());
      if (acknowledge) m.in(0x22E);
      m.out(0x20, 0x20);
    });
    m.out(0x21, static_cast<std::uint8_t>(m.in(0x21) & ~(1u << irq)));
  }
};

// The channel stays masked while it is half programmed. Clearing the flip-flop makes the next byte
// the low one, and address and count each take two writes. The count register holds one less than
// the number of bytes: 2048 goes out as 7FFh, first FFh and then 07h.
void ProgramDma(pc::Machine& m, std::uint32_t physical, std::uint16_t bytes, bool autoInit) {
  m.out(0x0A, 0x05);
  m.out(0x0C, 0);
  m.out(0x02, static_cast<std::uint8_t>(physical));
  m.out(0x02, static_cast<std::uint8_t>(physical >> 8));
  m.out(0x83, static_cast<std::uint8_t>(physical >> 16));
  m.out(0x03, static_cast<std::uint8_t>(bytes - 1));
  m.out(0x03, static_cast<std::uint8_t>((bytes - 1) >> 8));
  m.out(0x0B, autoInit ? 0x59 : 0x49);
  m.out(0x0A, 0x01);
}

std::uint16_t DmaCount(pc::Machine& m) {
  m.out(0x0C, 0);
  // The low byte is read in a statement of its own, because the order of two reads within one
  // expression is not fixed. The count is the bytes still to go minus one.
  std::uint8_t lo = m.in(0x03);
  return static_cast<std::uint16_t>(lo | m.in(0x03) << 8);
}

// Starts a transfer of `length` bytes: returns the time the last command byte was written.
Nanos Play(Sb& sb, std::uint8_t tc, std::uint32_t length) {
  sb.write(0x40);
  sb.write(tc);
  sb.write(0x14);
  sb.write(static_cast<std::uint8_t>(length - 1));
  // Polled here instead of through write(), so that the clock can be read between the last busy
  // poll and the byte that starts the transfer. For 1000 bytes that is 03h, the high byte of 3E7h.
  while (sb.m.in(sb.b + 0x0C) & 0x80) {
  }
  Nanos t = sb.m.now();
  sb.m.out(sb.b + 0x0C, static_cast<std::uint8_t>((length - 1) >> 8));
  return t;
}

TEST(SbDsp, ResetAnswersAAhSoonAfterAProperPulse) {
  pc::Machine m;
  Sb sb{m};
  m.out(0x226, 1);
  m.advance(4 * kMicro);
  m.out(0x226, 0);
  Nanos released = m.now() - pc::kPortAccessCost;
  EXPECT_FALSE(m.in(0x22E) & 0x80) << "not at once";
  while (!(m.in(0x22E) & 0x80)) ASSERT_LT(m.now() - released, 100 * kMicro);
  EXPECT_GE(m.now() - released, pc::SbDsp::kResetAnswer);
  EXPECT_EQ(m.in(0x22A), 0xAA);
  EXPECT_FALSE(m.in(0x22E) & 0x80) << "nothing more to read";

  EXPECT_TRUE(sb.reset()) << "the driver's own sequence";

  pc::Machine m2;
  m2.out(0x226, 1);
  m2.out(0x226, 0);  // held 1 µs only
  m2.advance(pc::kNanosPerMilli);
  EXPECT_FALSE(m2.in(0x22E) & 0x80) << "too short a pulse is no reset";
}

TEST(SbDsp, NoCardAnswersElsewhere) {
  pc::Machine m;
  Sb other{m, 0x230};
  EXPECT_FALSE(other.reset());
  pc::Machine none(pc::MachineConfig{.sound = {.wavetablePort = {}, .dmaCard = {}}});
  Sb absent{none};
  EXPECT_FALSE(absent.reset());
}

TEST(SbDsp, WriteBusyClearsByItself) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  m.out(0x22C, 0xD1);
  EXPECT_TRUE(m.in(0x22C) & 0x80);
  int polls = 0;
  while (m.in(0x22C) & 0x80) ++polls;
  EXPECT_LE(polls, 3);
  EXPECT_TRUE(m.dmaCard()->speakerOn());
}

TEST(SbDsp, TimeConstantSetsTheRate) {
  for (int tc : {0, 131, 211, 233}) {
    pc::Machine m;
    Sb sb{m};
    ASSERT_TRUE(sb.reset());
    sb.write(0x40);
    sb.write(static_cast<std::uint8_t>(tc));
    m.advance(10 * kMicro);
    // With 131 a byte lasts 125 µs, which makes 8000 Hz; 0 gives the slowest rate, 3906.25 Hz.
    EXPECT_DOUBLE_EQ(m.dmaCard()->outputRate(), 1e6 / (256 - tc));
  }
}

TEST(SbDsp, InterruptAfterTheLengthAndCountReadBackWhilePlaying) {
  pc::Machine m;
  Sb sb{m};
  IrqLog log(m, 7);
  ASSERT_TRUE(sb.reset());
  ProgramDma(m, 0x30000, 2048, true);
  Nanos start = Play(sb, 211, 1000);  // 45 µs a byte
  Nanos period = 45 * kMicro;
  // Half way through byte 100: bytes 0-100 have gone.
  m.advanceTo(start + 100 * period + period / 2);
  // The first byte goes at the start itself, so after 100.5 periods 101 bytes are gone, and the
  // counter that began at 2047 stands at 1946.
  EXPECT_EQ(DmaCount(m), 2047 - 101);
  m.advanceTo(start + 1000 * period - kMicro);
  EXPECT_TRUE(log.times.empty());
  m.advanceTo(start + 1000 * period + 10 * kMicro);
  ASSERT_EQ(log.times.size(), 1u);
  EXPECT_EQ(log.times[0], start + 1000 * period) << "exactly after 1000 periods";
  EXPECT_EQ(DmaCount(m), 2047 - 1000);
  m.advance(pc::kNanosPerMilli);
  EXPECT_EQ(DmaCount(m), 2047 - 1000) << "the DSP stops fetching";
}

TEST(SbDsp, ChainedTransfersOverAnAutoInitBufferWrap) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  int transfers = 0;
  // The driver's handler: acknowledge, start the next transfer, end of interrupt.
  m.setVector(0x0F, [&](pc::Registers&) {
    m.in(0x22E);
    if (++transfers < 3) {
      // Only the command and the length, 99 for 100 bytes, are sent again. The time constant
      // holds, and the DMA channel goes on from where the last transfer ended.
      sb.write(0x14);
      sb.write(99);
      sb.write(0);
    }
    m.out(0x20, 0x20);
  });
  m.out(0x21, static_cast<std::uint8_t>(m.in(0x21) & 0x7F));
  ProgramDma(m, 0x40000, 64, true);
  Play(sb, 156, 100);
  // At 100 µs a byte the three transfers take 30 ms; the 40 ms leave room to see that no fourth
  // one follows.
  m.advance(400 * 100 * kMicro);
  EXPECT_EQ(transfers, 3);
  // 300 bytes through a 64-byte buffer: 300 mod 64 = 44 into the fifth round.
  EXPECT_EQ(DmaCount(m), 63 - 44);
  EXPECT_EQ(m.dma().physicalAddress(1), 0x40000u + 44);
}

TEST(SbDsp, F2hRaisesTheLineOnceUntilAcknowledged) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  // This handler still sends its end of interrupt, so the controller is ready for more. The second
  // F2h goes unseen because the line has not dropped; the read of 22Eh drops it, and the third
  // makes a new edge.
  IrqLog quiet(m, 7, /*acknowledge=*/false);
  sb.write(0xF2);
  EXPECT_EQ(quiet.times.size(), 1u) << "at once";
  sb.write(0xF2);
  m.advance(100 * kMicro);
  EXPECT_EQ(quiet.times.size(), 1u) << "the line is still high";
  m.in(0x22E);
  sb.write(0xF2);
  EXPECT_EQ(quiet.times.size(), 2u);
}

TEST(SbDsp, InterruptLineFollowsTheConfiguration) {
  pc::Machine m(pc::MachineConfig{.sound = {.wavetablePort = {}, .dmaCard = {{0x260, 5}}}});
  Sb sb{m, 0x260};
  ASSERT_TRUE(sb.reset());
  IrqLog log(m, 5, false);
  sb.write(0xF2);
  EXPECT_EQ(log.times.size(), 1u);
}

// A square wave of `period` bytes in a 2048-byte auto-init buffer at 0x50000.
void FillSquare(pc::Machine& m, int period) {
  // Samples are unsigned around 80h, so C0h and 40h lie equally far above and below silence. The
  // period must divide 2048, as 32 does, or the wave would jump where the buffer wraps.
  for (int i = 0; i < 2048; ++i)
    *m.memory().at(0x50000 + i) = (i % period) < period / 2 ? 0xC0 : 0x40;
}

TEST(SbDsp, PlaysTheBufferAtItsRate) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  FillSquare(m, 32);  // 22222 / 32 = 694.4 Hz at TC 211
  ProgramDma(m, 0x50000, 2048, true);
  sb.write(0xD1);
  // 65536 bytes at 45 µs last almost three seconds, so the transfer outlives the half second
  // captured while the buffer goes round.
  Play(sb, 211, 65536);
  std::vector<float> out = audiotest::Capture(m, pc::kNanosPerSecond / 2);
  std::vector<float> left = audiotest::Channel(out, 2, 0);
  std::span<const float> steady(left.begin() + 2000, left.end() - 1000);
  EXPECT_NEAR(audiotest::ZeroCrossingFrequency(steady, 48000), 1e6 / 45 / 32, 694.4 * 0.005);
  EXPECT_NEAR(audiotest::Rms(steady), 0.5, 0.05) << "C0h and 40h are half scale";
}

TEST(SbDsp, SpeakerOffIsSilentWhileDmaRuns) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  FillSquare(m, 32);
  ProgramDma(m, 0x50000, 2048, true);
  Play(sb, 211, 65536);
  std::uint16_t before = DmaCount(m);
  std::vector<float> out = audiotest::Capture(m, 100 * pc::kNanosPerMilli);
  // An empty capture would pass the peak check; 100 ms should give about 9600 values.
  ASSERT_GT(out.size(), 2u * 4000);
  EXPECT_LT(audiotest::Peak(out), 1e-6f);
  EXPECT_NE(DmaCount(m), before);
}

// After a single-cycle transfer the DAC holds the last byte it was given, and the speaker
// plays that level until something else comes.
TEST(SbDsp, LastByteHoldsAfterTheTransferEnds) {
  pc::Machine m;
  Sb sb{m};
  ASSERT_TRUE(sb.reset());
  for (int i = 0; i < 2048; ++i) *m.memory().at(0x50000 + i) = 0xC0;  // +0.5
  ProgramDma(m, 0x50000, 2048, false);
  sb.write(0xD1);
  Play(sb, 211, 441);  // about 20 ms
  std::vector<float> left =
      audiotest::Channel(audiotest::Capture(m, 300 * pc::kNanosPerMilli), 2, 0);
  ASSERT_GT(left.size(), 12000u);
  // From well after the transfer's end to before the closing fade.
  std::span<const float> held(left.begin() + 4800, left.begin() + 12000);
  EXPECT_NEAR(*std::min_element(held.begin(), held.end()), 0.5f, 0.001f);
  EXPECT_NEAR(*std::max_element(held.begin(), held.end()), 0.5f, 0.001f);
}

}  // namespace
