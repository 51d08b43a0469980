// The eight programs' DOS executables in DOSBox against the same programs on the emulated PC:
// the same keys, the same exit status, the same pictures wherever the pictures do not show
// the BIOS font (the two PCs' ROM fonts differ) — pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "dos/dosbox.h"
#include "dos/emulated_pc.h"
#include "dos/fixtures.h"
#include "dos/pictures.h"
#include "pc/video/vga_palettes.h"
#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace dostest {
namespace {

using progtest::PngImage;
using progtest::ReadPng;

// The DOS build's names for the programs.
constexpr const char* kScroll640 = "SCROL640.COM";
constexpr const char* kBlockScroll = "BLKSCROL.COM";
constexpr const char* kShapes = "SHAPES.COM";
constexpr const char* kMouseDemo = "MOUSEDMO.COM";
constexpr const char* kPalFade = "PALFADE.COM";
constexpr const char* kScrState = "SCRSTATE.COM";
constexpr const char* kBlitto = "BLITTO.COM";
constexpr const char* kTuneplay = "TUNEPLAY.EXE";

std::string BaseName(const std::string& dosName) {
  return dosName.substr(0, dosName.find('.'));
}

class DosPrograms : public DosBuildTest {
 protected:
  // A DOSBox run of `dosName` with the DOS clock at midnight (as the emulated PC starts).
  DosRun Run(const std::string& dosName, const std::string& args = "") {
    DosRun run = RunAtDosBoxsTime(dosName, args);
    run.files.push_back(tmp_.Write("MIDNIGHT.COM", kClockToMidnight));
    run.before = {"MIDNIGHT"};
    return run;
  }
  // The same with the clock left as DOSBox sets it: DOSBox's video capture does not start
  // once the BIOS tick count has been set back.
  DosRun RunAtDosBoxsTime(const std::string& dosName, const std::string& args = "") {
    DosRun run;
    run.files = {DosExecutable(dosName)};
    run.command = BaseName(dosName) + (args.empty() ? "" : " " + args);
    return run;
  }
  std::string File(const std::string& name) const { return tmp_.File(name); }
  std::string Dir() const { return tmp_.path().string(); }
  std::string Shot(double t, const std::string& name) const {
    return std::to_string(t) + ":" + File(name);
  }
  // `dosName` in DOSBox and `nativePath` on the emulated PC, given the same keys, each ending
  // with status 0: their pictures at `seconds`, the emulated PC's first.
  std::pair<PngImage, PngImage> PicturesAt(const std::string& dosName,
                                           const std::string& nativePath, const std::string& keys,
                                           double seconds) {
    DosRun run = Run(dosName);
    run.keys = keys;
    run.screenshots = {Shot(seconds, "dos.png")};
    auto r = RunInDosBox(run);
    EXPECT_EQ(r.status, 0) << r.err;
    auto ours = testsupport::RunOnEmulatedPc(
        nativePath, {"--headless", "--keys", keys, "--screenshot", Shot(seconds, "ours.png")});
    EXPECT_EQ(ours.status, 0) << ours.err;
    return {ReadPng(File("ours.png")), ReadPng(File("dos.png"))};
  }

 private:
  testsupport::TempDir tmp_{"dos_programs"};
};

// Each DOSBox picture must be one of the emulated PC's frames of the same stretch, in order
// (the earliest match after the one before, since a picture can recur).
void ExpectAmongFrames(const std::vector<PngImage>& theirs, const OurFrames& ours) {
  int last = -1;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    ASSERT_GT(theirs[i].width, 0) << "DOSBox's picture " << i << " was not read";
    EXPECT_GT(ColourCount(theirs[i]), 16) << "DOSBox's picture " << i << " shows hardly anything";
    int at = MatchingPicture(ours.pictures, theirs[i], static_cast<std::size_t>(last + 1));
    if (at < 0 && MatchingPicture(ours.pictures, theirs[i]) >= 0) {
      ADD_FAILURE() << "DOSBox's pictures came in another order";
      continue;
    }
    EXPECT_GE(at, 0) << "DOSBox's picture " << i << " is none of the emulated PC's "
                     << ours.pictures.size() << " frames from " << ours.times.front() << " to "
                     << ours.times.back() << " s; against the nearest in time: "
                     << Compare(ours.pictures[ours.pictures.size() / 2], theirs[i])
                            .describe(ours.pictures[ours.pictures.size() / 2], theirs[i]);
    if (at >= 0) last = at;
  }
}

// The visible window over the 640x400 pattern, some way into its diagonal path.
TEST_F(DosPrograms, Scroll640ShowsThePatternAtTheSamePlacesAndEndsWithEsc) {
  DosRun run = Run(kScroll640);
  run.keys = "4:esc";
  run.screenshots = {Shot(2.5, "dos1.png"), Shot(3.2, "dos2.png")};
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;

  testsupport::RunResult ourRun;
  OurFrames ours =
      RunWithFrames(SCROLL640_PATH, {"--headless", "--keys", "4:esc"}, Dir(), 1.0, 3.99, &ourRun);
  ASSERT_EQ(ourRun.status, 0) << ourRun.err;
  ExpectAmongFrames({ReadPng(File("dos1.png")), ReadPng(File("dos2.png"))}, ours);
}

// The four strips once they have risen, while the program waits for its key.
TEST_F(DosPrograms, BlockScrollLetsTheSameStripsRiseAndEndsByItself) {
  auto [a, b] = PicturesAt(kBlockScroll, BLOCKSCROLL_PATH, "3:space", 2.5);
  PictureDiff d = Compare(a, b);
  EXPECT_TRUE(d.sameSize && d.differing == 0) << d.describe(a, b);
  EXPECT_GT(ColourCount(a), 200);
}

// After the key the strips scroll up a row a frame and the program goes back to text mode by
// itself: the last picture DOSBox showed in graphics (the last frame of its video capture) is
// the emulated PC's last, or one of the frames just before it.
TEST_F(DosPrograms, BlockScrollEndsOnTheSameScrolledPicture) {
  DosRun run = RunAtDosBoxsTime(kBlockScroll);
  run.keys = "3:space";
  run.video = File("dos.avi");
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  auto last = testsupport::RunProgram(
      "python3", {DOSBOX_VIDEO_SCRIPT, "--last", File("dos.avi"), File("dos_last.png")});
  ASSERT_EQ(last.status, 0) << last.err;

  testsupport::RunResult ourRun;
  // 199 frames of scrolling after the key at 3 s end at 5.84 s.
  OurFrames ours =
      RunWithFrames(BLOCKSCROLL_PATH,
                    {"--headless", "--keys", "3:space", "--screenshot", "exit:" + File("end.png")},
                    Dir(), 5.6, 5.83, &ourRun);
  ASSERT_EQ(ourRun.status, 0) << ourRun.err;
  ours.times.push_back(9999);
  ours.pictures.push_back(ReadPng(File("end.png")));
  ExpectAmongFrames({ReadPng(File("dos_last.png"))}, ours);
  PictureDiff d = Compare(ours.pictures.back(), ReadPng(File("dos_last.png")));
  EXPECT_TRUE(d.sameSize && d.differing == 0)
      << "DOSBox's last picture against the emulated PC's last: "
      << d.describe(ours.pictures.back(), ReadPng(File("dos_last.png")));
}

// 255 lines through fades and morphs: the still moments between them show the band and the
// ramp palettes, which must come out of both DACs alike.
TEST_F(DosPrograms, PalFadeShowsTheSamePalettesBetweenItsEffects) {
  const std::string keys = "3:space,6:space,9:space,10:space,11:space,15:space";
  const double still[] = {2.5, 5.6, 8.6, 14.0};  // band, ramp, band, ramp
  DosRun run = Run(kPalFade);
  run.keys = keys;
  std::vector<std::string> ourArgs{"--headless", "--keys", keys};
  for (int i = 0; i < 4; ++i) {
    run.screenshots.push_back(Shot(still[i], "dos" + std::to_string(i) + ".png"));
    ourArgs.insert(ourArgs.end(),
                   {"--screenshot", Shot(still[i], "ours" + std::to_string(i) + ".png")});
  }
  run.timeout = 90;
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;
  auto ours = testsupport::RunOnEmulatedPc(PALFADE_PATH, ourArgs);
  ASSERT_EQ(ours.status, 0) << ours.err;
  for (int i = 0; i < 4; ++i) {
    PngImage a = ReadPng(File("ours" + std::to_string(i) + ".png"));
    PngImage b = ReadPng(File("dos" + std::to_string(i) + ".png"));
    PictureDiff d = Compare(a, b);
    EXPECT_TRUE(d.sameSize && d.differing == 0) << "at " << still[i] << " s: " << d.describe(a, b);
    EXPECT_GT(ColourCount(a), 100);
  }
}

// 100 triangles from the generator's unseeded start, and the library's cursor over them at
// the place the driver's reset puts it.
TEST_F(DosPrograms, MouseDemoDrawsTheSameTrianglesAndCursorAndEndsWithAKey) {
  auto [a, b] = PicturesAt(kMouseDemo, MOUSEDEMO_PATH, "2.5:space", 1.5);
  PictureDiff d = Compare(a, b);
  EXPECT_TRUE(d.sameSize && d.differing == 0) << d.describe(a, b);
}

// The picture of BLITTO.DAT across the clip edges: each DOSBox picture of a run is one of the
// emulated PC's frames of that run, but for the status line in the BIOS font.
TEST_F(DosPrograms, BlittoMovesThePictureThroughTheSameFramesAndEndsAfterSixRuns) {
  const std::string keys = "2:space,4:space,6:space,9:space,11:space,13:space";
  DosRun run = Run(kBlitto);
  run.files.push_back(std::string(ASSETS_DIR) + "/BLITTO.DAT");
  run.keys = keys;
  const double at[] = {1.2, 3.2, 5.2, 10.2, 12.2};
  for (int i = 0; i < 5; ++i)
    run.screenshots.push_back(Shot(at[i], "dos" + std::to_string(i) + ".png"));
  auto r = RunInDosBox(run);
  ASSERT_EQ(r.status, 0) << r.err;

  std::filesystem::copy_file(std::string(ASSETS_DIR) + "/BLITTO.DAT", File("BLITTO.DAT"));
  for (int i = 0; i < 5; ++i) {
    testsupport::RunResult ourRun;
    std::filesystem::create_directory(File("run" + std::to_string(i)));
    OurFrames ours =
        RunWithFrames(BLITTO_PATH, {"--headless", "--dir", Dir(), "--keys", keys},
                      File("run" + std::to_string(i)), at[i] - 0.8, at[i] + 0.7, &ourRun);
    ASSERT_EQ(ourRun.status, 0) << ourRun.err;
    for (auto& p : ours.pictures) p = TopRows(p, 192);
    SCOPED_TRACE("DOSBox's picture at " + std::to_string(at[i]) + " s");
    ExpectAmongFrames({TopRows(ReadPng(File("dos" + std::to_string(i) + ".png")), 192)}, ours);
  }
}

// A program that cannot find its data says so and returns 1, in DOS as on the emulated PC.
TEST_F(DosPrograms, BlittoWithoutItsDataSaysSoWithStatus1) {
  DosRun run = Run(kBlitto);
  run.out = File("out.txt");
  auto r = RunInDosBox(run);
  EXPECT_EQ(r.status, 1) << r.err;
  auto ours = testsupport::RunOnEmulatedPc(BLITTO_PATH, {"--headless", "--dir", Dir()});
  EXPECT_EQ(ours.status, 1);
  std::string text = testsupport::ReadText(File("out.txt"));
  EXPECT_NE(text.find("BLITTO: cannot load the palette from BLITTO.DAT"), std::string::npos)
      << text;
}

// The random pixels of shapes' first kind, in the order the runtime's generator gives them
// from the seed that midnight gives (00:00:00.00: 0): x, y, colour for each.
std::vector<DrawnPixel> ShapesFirstPixels(std::size_t count) {
  const auto& dac = pc::Default256ColourPalette();
  std::uint32_t seed = 0;
  auto random = [&seed](std::uint32_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<int>((std::uint64_t{seed} * n) >> 32);
  };
  std::vector<DrawnPixel> pixels(count);
  for (auto& p : pixels) {
    p.x = random(320);
    p.y = random(200);
    int c = random(256);
    for (int k = 0; k < 3; ++k) p.rgb[k] = pc::Widen6(dac[static_cast<std::size_t>(c * 3 + k)]);
  }
  return pixels;
}

// Shapes seeds its generator from the clock; with both clocks at midnight both PCs draw the
// same random pixels first (each picture is that sequence drawn so far, as the beam caught
// it), the kinds follow each other on the same seven keys and the seventh ends the program.
TEST_F(DosPrograms, ShapesDrawsTheSameRandomPixelsAndEndsWithTheSeventhKey) {
  const std::string keys = "1:space,1.6:space,2.2:space,2.8:space,3.4:space,4:space,4.6:space";
  auto [ours, dos] = PicturesAt(kShapes, SHAPES_PATH, keys, 0.6);

  const auto pixels = ShapesFirstPixels(3'000'000);
  const std::uint8_t black[3] = {0, 0, 0};
  for (const auto& [name, p] : {std::pair{"ours", ours}, std::pair{"DOSBox's", dos}}) {
    ASSERT_EQ(p.width, 320) << name;
    EXPECT_GT(ColourCount(p), 100) << name << ": hardly any pixels drawn yet";
    std::string why = IsDrawingInProgress(p, pixels, black);
    EXPECT_TRUE(why.empty()) << name << ": " << why;
  }
}

// The screen state drawn in the BIOS font: the two pictures differ only inside the text.
TEST_F(DosPrograms, ScrStateDrawsTheSameStateDifferingOnlyInTheFontsGlyphs) {
  auto [a, b] = PicturesAt(kScrState, SCRSTATE_PATH, "2:space", 1.2);
  ASSERT_TRUE(a.width == 320 && b.width == 320 && a.height == b.height);
  TextBands bands = FindTextBands(a);
  ASSERT_EQ(bands.size(), 16u) << "a title and 15 lines";
  std::string where = DifferencesOutside(a, b, bands);
  EXPECT_TRUE(where.empty()) << where;
  EXPECT_EQ(FindTextBands(b).size(), bands.size());
}

// What TUNEPLAY prints: the same lines, and the status for each way it ends.
TEST_F(DosPrograms, TuneplayPrintsTheSameLinesAndStatuses) {
  std::filesystem::copy_file(std::string(ASSETS_DIR) + "/demo.cmod", File("DEMO.CMO"));
  struct Case {
    const char* sound;  // DOSBox's cards
    const char* ours;   // --sound
    const char* args;
    const char* keys;
    int status;
  };
  const Case cases[] = {
      {"gus", "gus=240", "DEMO.CMO", "1.5:space", 0},
      {"sb", "sb=220:7", "DEMO.CMO", "1.5:space", 0},
      {"none", "none", "DEMO.CMO", "", 1},
      {"both", "gus=240,sb=220:7", "", "", 0},
      {"both", "gus=240,sb=220:7", "MISSING.CMO", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sound) + " " + c.args);
    DosRun run = Run(kTuneplay, c.args);
    run.files.push_back(File("DEMO.CMO"));
    run.keys = c.keys;
    run.sound = c.sound;
    run.out = File("dos.txt");
    auto r = RunInDosBox(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::vector<std::string> args{"--headless", "--sound", c.ours, "--dir", Dir()};
    if (*c.keys) args.insert(args.end(), {"--keys", c.keys});
    args.push_back("--");
    if (*c.args) args.push_back(c.args);
    auto ours = testsupport::RunOnEmulatedPc(TUNEPLAY_PATH, args);
    EXPECT_EQ(ours.status, c.status) << ours.err;
    EXPECT_EQ(Lines(testsupport::ReadText(File("dos.txt"))), Lines(ours.out));
  }
}

}  // namespace
}  // namespace dostest
