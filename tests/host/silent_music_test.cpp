// The signs of music that nothing plays, at the machine's ports: when the warning comes, and
// that a card being fed, a voice that runs or a one-off transfer never brings it.
#include "host/run/silent_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gus_ports.h"

namespace {

using pc::kNanosPerMilli;
using pc::kNanosPerSecond;
using pc::Nanos;

// Base ports. The helpers below reach the cards' other registers by adding to them.
constexpr std::uint16_t kGus = 0x240;
constexpr std::uint16_t kSb = 0x220;

// The order of the members matters: the warning is built last because it takes the machine, and
// its callback writes to `said`. The callback holds `this`, so a Watched must stay where it was
// made. Each line is kept with the virtual time it came at.
struct Watched {
  pc::Machine machine;
  std::vector<std::pair<Nanos, std::string>> said;
  host::SilentMusicWarning warning{
      machine, "PROG", [this](const std::string& line) { said.emplace_back(machine.now(), line); }};
};

// The card out of reset with its line output switched on, every voice stopped.
void SwitchGusOn(pc::Machine& m) {
  testsupport::GusPorts gus{m, kGus};
  gus.byteReg(0x4C, 7);
  // Register 00h is the voice's control; 3 sets both of its stop bits.
  for (int v = 0; v < 14; ++v) {
    gus.voice(v);
    gus.byteReg(0x00, 3);
  }
  // Bit 1 of this port turns the line output off. It is clear in 1; a test below writes 3 to set
  // it again.
  m.out(kGus, 1);
}

// Selects voice 0 and its register 1, then writes the frequency 0400h as a low and a high byte.
// For the warning this counts as the program feeding the card.
void ProgramVoiceFrequency(pc::Machine& m) {
  m.out(kGus + 0x102, 0);
  m.out(kGus + 0x103, 0x01);
  m.out(kGus + 0x104, 0x00);
  m.out(kGus + 0x105, 0x04);
}

// Channel 1 reading a 2048-byte buffer at 10000h, auto-initialised or once; the DSP playing it
// at 22 222 bytes a second with the speaker on.
void StartSbTransfer(pc::Machine& m, bool autoInit) {
  // The channel is masked while it is set up, and the flip-flop is cleared so that the next byte
  // counts as a low one. The count is one less than the length: 07FFh for 2048 bytes.
  m.out(0x0A, 0x05);
  m.out(0x0C, 0);
  m.out(0x02, 0x00);
  m.out(0x02, 0x00);
  m.out(0x83, 0x01);
  m.out(0x03, 0xFF);
  m.out(0x03, 0x07);
  // The two modes differ in bit 4, auto-initialise, which makes the channel start its buffer again
  // at the end.
  m.out(0x0B, autoInit ? 0x59 : 0x49);
  m.out(0x0A, 0x01);
  // Resets the DSP: 1, a pause, 0, then time for it to become ready before the first command.
  m.out(kSb + 6, 1);
  m.advance(10 * pc::kNanosPerMicro);
  m.out(kSb + 6, 0);
  m.advance(100 * pc::kNanosPerMicro);
  // D1h turns the speaker on. 40h sets the rate: 1,000,000 / (256 - 211) = 22,222 bytes a second.
  // 14h starts a transfer of FFFFh + 1 = 65,536 bytes, 32 times round the buffer or almost 3 s.
  const std::uint8_t commands[] = {0xD1, 0x40, 211, 0x14, 0xFF, 0xFF};
  for (std::uint8_t b : commands) {
    m.advance(10 * pc::kNanosPerMicro);
    m.out(kSb + 0xC, b);
  }
}

// Reads channel 1's count, low byte then high. The values are dropped; the reading itself is the
// sign that a program follows the position.
void ReadDmaPosition(pc::Machine& m) {
  m.out(0x0C, 0);
  m.in(0x03);
  m.in(0x03);
}

// Runs to `end`, doing `each` every `step`.
template <typename Each>
void RunTo(pc::Machine& m, Nanos end, Nanos step, Each each) {
  // `each` runs only at times before `end`; the last stretch, a whole step at times, passes
  // without it.
  while (m.now() + step < end) {
    m.advance(step);
    each();
  }
  m.advanceTo(end);
}

TEST(SilentMusicSigns, WavetableCardSwitchedOnAndNeverProgrammed) {
  Watched w;
  SwitchGusOn(w.machine);
  Nanos on = w.machine.now();
  w.machine.advanceTo(on + kNanosPerSecond - 10 * kNanosPerMilli);
  EXPECT_TRUE(w.said.empty()) << "not before a whole second";
  w.machine.advanceTo(on + 5 * kNanosPerSecond);
  ASSERT_EQ(w.said.size(), 1u) << "once, however long it stays silent";
  // The warning may come up to one look interval after the full second.
  EXPECT_LE(w.said[0].first, on + kNanosPerSecond + host::SilentMusicWarning::kLookInterval);
  EXPECT_NE(w.said[0].second.find("PROG: warning: the wavetable card at 240h"), std::string::npos);
  EXPECT_NE(w.said[0].second.find("SetClockRate(1000)"), std::string::npos);
}

TEST(SilentMusicSigns, WavetableCardThatIsFedOrNotPlayingIsNotWarnedAbout) {
  {
    SCOPED_TRACE("a voice programmed every 80 ms, the slowest module tick");
    Watched w;
    SwitchGusOn(w.machine);
    RunTo(w.machine, 4 * kNanosPerSecond, 80 * kNanosPerMilli,
          [&] { ProgramVoiceFrequency(w.machine); });
    EXPECT_TRUE(w.said.empty());
  }
  {
    SCOPED_TRACE("detected and left running, the output never switched on by the program");
    Watched w;
    // Only the card's reset register is written, so the output port stays as it was at power-on.
    testsupport::GusPorts{w.machine, kGus}.byteReg(0x4C, 7);
    w.machine.advanceTo(4 * kNanosPerSecond);
    EXPECT_TRUE(w.said.empty());
  }
  {
    SCOPED_TRACE("switched on, then off again");
    Watched w;
    SwitchGusOn(w.machine);
    // Half the second that the warning needs.
    w.machine.advance(500 * kNanosPerMilli);
    w.machine.out(kGus, 3);
    w.machine.advanceTo(4 * kNanosPerSecond);
    EXPECT_TRUE(w.said.empty());
  }
  {
    SCOPED_TRACE("a voice that loops on by itself");
    Watched w;
    SwitchGusOn(w.machine);
    testsupport::GusPorts gus{w.machine, kGus};
    gus.voice(0);
    gus.byteReg(0x00, 0x08);  // running, looped
    w.machine.advanceTo(4 * kNanosPerSecond);
    EXPECT_TRUE(w.said.empty());
  }
}

TEST(SilentMusicSigns, DmaCardPlayingItsBufferRoundWithNobodyRefillingIt) {
  Watched w;
  StartSbTransfer(w.machine, true);
  Nanos start = w.machine.now();
  w.machine.advanceTo(start + kNanosPerSecond - 10 * kNanosPerMilli);
  EXPECT_TRUE(w.said.empty()) << "not before a whole second";
  w.machine.advanceTo(start + 5 * kNanosPerSecond);
  ASSERT_EQ(w.said.size(), 1u);
  EXPECT_LE(w.said[0].first, start + kNanosPerSecond + host::SilentMusicWarning::kLookInterval);
  EXPECT_NE(w.said[0].second.find("PROG: warning: the DMA card at 220h has played its 2048-byte"),
            std::string::npos);
  // The buffer goes round 22,222 / 2048 = 10.85 times a second, and 22 is just over twice that.
  EXPECT_NE(w.said[0].second.find("SetClockRate(22) or more"), std::string::npos);
}

TEST(SilentMusicSigns, DmaCardThatIsRefilledOrPlaysOnceIsNotWarnedAbout) {
  {
    SCOPED_TRACE("its position read 22 times a second");
    Watched w;
    StartSbTransfer(w.machine, true);
    // A read every 45 ms, while one round of the buffer lasts 92 ms.
    RunTo(w.machine, 4 * kNanosPerSecond, kNanosPerSecond / 22,
          [&] { ReadDmaPosition(w.machine); });
    EXPECT_TRUE(w.said.empty());
  }
  {
    SCOPED_TRACE("a single-cycle channel: the sound plays once, nothing to refill");
    Watched w;
    // The channel stops after 2048 bytes although the DSP was told to expect more.
    StartSbTransfer(w.machine, false);
    w.machine.advanceTo(4 * kNanosPerSecond);
    EXPECT_TRUE(w.said.empty());
  }
}

}  // namespace
