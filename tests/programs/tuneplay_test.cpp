// TUNEPLAY run in-process on machines with stand-in cards: messages, exit codes, the clock
// rate while playing and after, and what reaches the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "pc/machine.h"
#include "programs/tuneplay_program.h"
#include "support/temp_dir.h"
#include "tests/music/fake_gus.h"
#include "tests/music/fake_sb.h"
#include "tests/music/module_files.h"
#include "tests/music/song_harness.h"
#include "timer/clock.h"
#include "tools/compressed_module.h"

namespace {

using musictest::C;

// Starts with the empty line the program prints first; run() cuts the console text here, so
// whatever comes before the banner stays out of Outcome::out.
const std::string kBanner =
    "\nZOR Module Player\nPlays compressed MODules through GUS or Sound Blaster.\n\n";
// The 16-bit timer's full count, the BIOS's 18.2 Hz; 65536 needs more than 16 bits, hence the
// wider type.
constexpr std::uint32_t kBiosDivisor = 65536;
constexpr pc::Nanos kKeyAt = 3 * pc::kNanosPerSecond;

// rateWhilePlaying stays 0 when the program ends before the look just ahead of the key, so 0 alone
// does not prove that the clock was left as it was.
struct Outcome {
  int code = -1;
  std::string out;  // without carriage returns, from the program's banner on
  std::uint16_t rateWhilePlaying = 0;
  std::uint32_t divisorAfter = 0;
};

// Each test runs the real program on machine_ in emulated time, with a scheduled key press to end
// the music. dir_ must stay declared before machine_: members are built in that order, and the
// machine's configuration takes the directory's path.
class Tuneplay : public ::testing::Test {
 protected:
  // A machine without cards: each test installs the stand-in it needs.
  Tuneplay()
      : machine_(pc::MachineConfig{.dosDirectory = dir_.path().string(),
                                   .sound = {.wavetablePort = {}, .dmaCard = {}}}) {
    modfile::Module song = musictest::TinySong();
    for (int row = 0; row < 64; row += 4) song.setCell(0, row, 0, C(428, 1));
    // A ramp in steps of 5 that wraps at 256 (index 51 gives 255, index 52 gives 4), so the sample
    // is not one constant level.
    for (std::size_t i = 0; i < song.samples[0].data.size(); ++i)
      song.samples[0].data[i] = static_cast<std::uint8_t>(i * 5);
    dir_.Write("SONG.MOD", cmod::Pack(modfile::Serialize(song), /*quick=*/true));
    machine_.setConsoleSink([this](int, std::string_view text) { console_ += text; });
  }

  Outcome run(std::vector<std::string> params, pc::Nanos stopAt = 0) {
    Outcome r;
    // Reads the rate at 2,999 ms, 1 ms before the key, while the music should still be on; after
    // Execute returns it would be too late. The callback writes into r, which must outlive it.
    pc::Registration look = machine_.schedule(kKeyAt - pc::kNanosPerMilli,
                                              [&](pc::Nanos) { r.rateWhilePlaying = ClockRate; });
    pc::Registration key = machine_.schedule(kKeyAt, [this](pc::Nanos) {
      machine_.keyboard().push({0x39, ' '});
    });
    // Declared outside the if so that the registration lives until Execute returns; a stopAt of 0
    // means no forced stop.
    pc::Registration stop;
    if (stopAt) stop = machine_.schedule(stopAt, [](pc::Nanos) { throw pc::MachineStop{124}; });
    rt::SessionOptions options;
    options.params = std::move(params);
    r.code = rt::Execute(machine_, TuneplayProgram(), options);
    // Carriage returns go first, since kBanner has bare newlines and would not be found otherwise.
    // Without a banner the whole console text is returned, which makes a failed comparison
    // readable.
    std::erase(console_, '\r');
    std::size_t start = console_.find(kBanner);
    r.out = start == std::string::npos ? console_ : console_.substr(start);
    r.divisorAfter = machine_.pit().divisor();
    return r;
  }

  testsupport::TempDir dir_;
  pc::Machine machine_;
  std::string console_;
};

TEST_F(Tuneplay, WrongParameterCountShowsTheSyntax) {
  for (auto params : {std::vector<std::string>{}, std::vector<std::string>{"A.MOD", "B.MOD"}}) {
    // Both runs share the fixture's console_; uncleared, the second search would stop at the first
    // run's banner and return both outputs.
    console_.clear();
    Outcome r = run(params);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner + "Sytax: TUNEPLAY filename\n");
    // Looks in console_ because the driver's line is printed ahead of the banner and so is cut
    // from r.out.
    EXPECT_NE(console_.find("QUANTREL Internal Clock Driver v1.0"), std::string::npos);
  }
}

TEST_F(Tuneplay, NoCardEndsWithCode1AndLeavesTheClock) {
  Outcome r = run({"SONG.MOD"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "No GUS & No SB.\n");
  EXPECT_EQ(r.rateWhilePlaying, 0);
  EXPECT_EQ(r.divisorAfter, kBiosDivisor);
}

TEST_F(Tuneplay, MissingFileIsAnErrorWithoutTheCardLine) {
  musictest::FakeSb card(machine_, {.base = 0x240, .irq = 5});
  Outcome r = run({"NOSUCH.MOD"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, kBanner + "Error loading file.\n");
  EXPECT_EQ(r.divisorAfter, kBiosDivisor);
}

TEST_F(Tuneplay, PlaysThroughTheDmaCardUntilAKey) {
  musictest::FakeSb card(machine_, {.base = 0x240, .irq = 5});
  Outcome r = run({"SONG.MOD"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner + "Soundcard at: 240h.\nSuccess!\n");
  EXPECT_EQ(r.rateWhilePlaying, 22);
  EXPECT_EQ(r.divisorAfter, kBiosDivisor);
  EXPECT_FALSE(card.speakerOn());
  const auto& played = card.played();
  // 0x80 is the midpoint of unsigned 8-bit sound, that is silence. More than half the bytes must
  // differ from it, so a run that reports success but plays nothing fails.
  long sounding = std::count_if(played.begin(), played.end(), [](auto b) { return b != 0x80; });
  EXPECT_GT(sounding, static_cast<long>(played.size()) / 2);
}

TEST_F(Tuneplay, PlaysThroughTheWavetableCardAtTheMillisecondRate) {
  musictest::FakeGus card(machine_, 0x220);
  Outcome r = run({"SONG.MOD"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner + "Soundcard at: 220h.\nSuccess!\n");
  EXPECT_EQ(r.rateWhilePlaying, 1000);
  EXPECT_EQ(r.divisorAfter, kBiosDivisor);
}

TEST_F(Tuneplay, ClockAndSoundAreRestoredWhenTheRunIsCutShort) {
  musictest::FakeSb card(machine_, {.base = 0x240, .irq = 5});
  // Stops at 1.5 s, before both the look and the key: no "Success!" is printed, and the clock and
  // speaker must be restored on the way out of the exception.
  Outcome r = run({"SONG.MOD"}, kKeyAt / 2);
  EXPECT_EQ(r.code, 124);
  EXPECT_EQ(r.out, kBanner + "Soundcard at: 240h.\n");
  EXPECT_EQ(r.divisorAfter, kBiosDivisor);
  EXPECT_FALSE(card.speakerOn());
  EXPECT_EQ(ClockRate, 0);
}

}  // namespace
