// TUNEPLAY's sound through each card as DOSBox captures it against the emulated PC's
// recording: the same notes at the same times (onsets), the same sound (spectra).
//
// Tolerances, from what differs between the two on purpose:
// - Onsets are found on a 5 ms grid (spectral flux of 1024-sample frames). DOSBox renders its
//   cards in 1 ms blocks of its own clock, so a register write shows up to 1 ms late there;
//   the grid adds one step either way. A note is where it should be within 10 ms; the
//   sequencer's tick is 20 ms, so a note one tick early or late fails.
// - Spectra over half-second stretches, in semitone bands: the two emulators' cards
//   interpolate, ramp and resample differently, which measured at a similarity of 0.994 or
//   more (wavetable) and 0.999 or more (DMA card); the other card of the same PC, with the
//   same notes, gives 0.98 or less. So 0.99, and the loudest band of each within 3 dB of the
//   other's loudest: a note a semitone off moves its energy a band away.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dos/dosbox.h"
#include "dos/sound.h"
#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

constexpr double kHop = 0.005;
constexpr int kOnsetSteps = 2;  // 10 ms
constexpr double kFrom = 0.5, kTo = 10.5;

struct Card {
  const char* dosbox;
  const char* ours;
};

void PrintTo(const Card& c, std::ostream* os) {
  *os << c.dosbox;
}

using TuneplaySound = DosBuildTestWithParam<Card>;

std::vector<double> Normalised(std::vector<double> v) {
  double scale = Quantile(v, 0.98);
  for (double& x : v) x /= scale;
  return v;
}

// Strong onsets of `a` (peaks above half its 98th percentile) each with at least a moderate
// one of `b` (above a quarter of its own) within the tolerance, `b` shifted by `lag` steps:
// what lies near the line in one recording may fall on either side in the other, not both.
// Empty when all have one.
std::string MissingOnsets(const std::vector<double>& a, const std::vector<double>& b, int lag,
                          const char* aName, const char* bName, int* checked) {
  std::string missing;
  double level = Quantile(a, 0.98) / 2;
  *checked = 0;
  for (int p : PickPeaks(a, level, 10)) {
    double t = p * kHop;
    if (t < kFrom || t > kTo) continue;
    ++*checked;
    double best = 0;
    for (int d = -kOnsetSteps; d <= kOnsetSteps; ++d) {
      long j = p + lag + d;
      if (j >= 0 && j < static_cast<long>(b.size()))
        best = std::max(best, b[static_cast<std::size_t>(j)]);
    }
    if (best < level / 2) missing += fmt::format(" {:.3f} s", t);
  }
  return missing.empty()
             ? missing
             : std::string(aName) + "'s notes without one of " + bName + "'s at" + missing;
}

TEST_P(TuneplaySound, SameNotesAtTheSameTimes) {
  testsupport::TempDir tmp("dos_tuneplay");
  std::filesystem::copy_file(std::string(ASSETS_DIR) + "/demo.cmod", tmp.File("DEMO.CMO"));
  DosRun run;
  run.files = {DosExecutable("TUNEPLAY.EXE"), tmp.File("DEMO.CMO")};
  run.command = "TUNEPLAY DEMO.CMO";
  run.keys = "12:space";
  run.sound = GetParam().dosbox;
  run.audio = tmp.File("dosbox.wav");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  auto ours = testsupport::RunOnEmulatedPc(
      TUNEPLAY_PATH,
      {"--headless", "--sound", GetParam().ours, "--keys", "12:space", "--record-audio",
       tmp.File("ours.wav"), "--dir", tmp.path().string(), "--", "DEMO.CMO"});
  ASSERT_EQ(ours.status, 0) << ours.err;

  Sound a = ReadWav(tmp.File("ours.wav")), b = ReadWav(tmp.File("dosbox.wav"));
  ASSERT_GT(a.seconds(), kTo + 1);
  ASSERT_GT(b.seconds(), kTo + 1) << "DOSBox's capture is short";
  // Each in units of its own 98th percentile: the two PCs' levels and noise floors differ.
  auto sa = Normalised(OnsetStrength(a, kHop)), sb = Normalised(OnsetStrength(b, kHop));
  // DOSBox's capture starts when its key gets there: one shift for the whole recording.
  int lag = BestLag(sa, sb, static_cast<int>(1.0 / kHop));

  int oursChecked = 0, theirsChecked = 0;
  std::string m1 = MissingOnsets(sa, sb, lag, "ours", "DOSBox", &oursChecked);
  std::string m2 = MissingOnsets(sb, sa, -lag, "DOSBox", "ours", &theirsChecked);
  EXPECT_TRUE(m1.empty()) << m1;
  EXPECT_TRUE(m2.empty()) << m2;
  EXPECT_GT(oursChecked, 20) << "the demo module has notes all through";

  for (double t = kFrom; t + 0.5 <= kTo; t += 0.5) {
    auto x = BandSpectrum(a, t, t + 0.5), y = BandSpectrum(b, t + lag * kHop, t + lag * kHop + 0.5);
    EXPECT_GE(Similarity(x, y), 0.99) << "at " << t << " s";
    // The loudest band of each is within 3 dB of the loudest of the other (two notes of
    // nearly the same level may come out in either order).
    auto xi = static_cast<std::size_t>(std::max_element(x.begin(), x.end()) - x.begin());
    auto yi = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    EXPECT_GE(y[xi], y[yi] / std::sqrt(2.0)) << "our loudest semitone band at " << t << " s";
    EXPECT_GE(x[yi], x[xi] / std::sqrt(2.0)) << "DOSBox's loudest semitone band at " << t << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, TuneplaySound,
                         ::testing::Values(Card{"gus", "gus=240"}, Card{"sb", "sb=220:7"}),
                         [](const ::testing::TestParamInfo<Card>& c) {
                           return std::string(c.param.dosbox) == "gus" ? "Wavetable" : "DmaCard";
                         });

}  // namespace
}  // namespace dostest
