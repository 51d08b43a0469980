// TUNEPLAY as a headless program on the emulated PC with its real cards: messages, exit codes,
// and recordings of the demo module through each card.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/run_on_emulated_pc.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"
#include "tests/music/module_files.h"
#include "tests/music/sb_harness.h"
#include "tests/music/song_harness.h"
#include "tools/compressed_module.h"
#include "tools/demo_song.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kBanner =
    "\nZOR Module Player\nPlays compressed MODules through GUS or Sound Blaster.\n\n";

testsupport::RunResult Tuneplay(const std::vector<std::string>& args) {
  return testsupport::RunOnEmulatedPc(TUNEPLAY_PATH, args);
}

std::string FromBanner(const std::string& out) {
  std::size_t at = out.find(kBanner);
  return at == std::string::npos ? out : out.substr(at);
}

TEST(TuneplayRun, MessagesAndExitCodes) {
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string tail;
  } cases[] = {
      {{"--headless"}, 0, "Sytax: TUNEPLAY filename\n"},
      {{"--headless", "--", "A", "B"}, 0, "Sytax: TUNEPLAY filename\n"},
      {{"--headless", "--sound", "none", "--", "X"}, 1, "No GUS & No SB.\n"},
      {{"--headless", "--sound", "sb=240:5", "--", "NOSUCH.MOD"}, 2, "Error loading file.\n"},
      {{"--headless", "--sound", "sb=240:5", "--dir", dir, "--keys", "1:space", "--", demo},
       0,
       "Soundcard at: 240h.\nSuccess!\n"},
      {{"--headless", "--sound", "gus=220", "--dir", dir, "--keys", "1:space", "--", demo},
       0,
       "Soundcard at: 220h.\nSuccess!\n"},
  };
  for (const Case& c : cases) {
    testsupport::RunResult r = Tuneplay(c.args);
    std::string all = fmt::format("{}", fmt::join(c.args, " "));
    EXPECT_EQ(r.status, c.status) << all << "\n" << r.err;
    EXPECT_EQ(FromBanner(r.out), kBanner + c.tail) << all;
  }
}

// After "Error loading file." the host adds, on standard error, what it can see and the program
// cannot: a name that leads outside --dir (or is a host path), or a plain MOD. The program's
// own lines stay as they are and come first.
TEST(TuneplayRun, LoadFailureHintsFollowTheProgramsOwnLine) {
  testsupport::TempDir dir("tuneplay_hints");
  const std::string top = dir.path().string();
  ASSERT_EQ(top.find_first_of(" '\"\\"), std::string::npos) << "a name the hints need not quote";
  fs::create_directory(dir.path() / "music");
  const std::vector<std::uint8_t> mod = modfile::Serialize(musictest::TinySong());
  dir.Write("music/song.mod", mod);
  dir.Write("music/it's a song.mod", mod);
  dir.Write("music/damaged.cmod", "not a module at all");
  fs::copy_file(DEMO_MODULE_PATH, dir.path() / "outside.cmod");
  const std::string inside = "TUNEPLAY: DOS names resolve inside --dir FOLDER (here music)";
  struct Case {
    std::string name;
    std::string hint;  // "" for none
  } cases[] = {
      {top + "/outside.cmod", inside + "; to load the host file " + top +
                                  "/outside.cmod, give --dir " + top + " outside.cmod"},
      {"../outside.cmod",
       inside + "; to load the host file outside.cmod, give --dir . outside.cmod"},
      {"music/song.mod",
       inside + "; to load the host file music/song.mod, give --dir music song.mod"},
      {"/no/such/folder/x.cmod", inside + ", so /no/such/folder/x.cmod is not a host path; give "
                                          "the file's folder as --dir and its name alone"},
      {"SONG.MOD",
       "TUNEPLAY: music/song.mod is a plain MOD, not a compressed module; pack it with modpack "
       "first: modpack -k music/song.mod (writes music/song.cmod), then play SONG.cmod"},
      {"IT'S A SONG.MOD",
       "TUNEPLAY: 'music/it'\\''s a song.mod' is a plain MOD, not a compressed module; pack it "
       "with modpack first: modpack -k 'music/it'\\''s a song.mod' (writes 'music/it'\\''s a "
       "song.cmod'), then play 'IT'\\''S A SONG.cmod'"},
      {"NOSUCH.CMOD", ""},
      {"DAMAGED.CMOD", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> args = {"--headless", "--max-time", "5",   "--dir",
                                           "music",      "--",         c.name};
    testsupport::RunResult r = testsupport::RunOnEmulatedPc(TUNEPLAY_PATH, args, top);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(FromBanner(r.out), kBanner + "Error loading file.\n");
    EXPECT_EQ(r.err, c.hint.empty() ? "" : c.hint + "\n");
    // Both streams into one: the hint comes after the program's line.
    std::vector<std::string> merged = {"-c", "exec \"$0\" \"$@\" 2>&1", TUNEPLAY_PATH};
    merged.insert(merged.end(), args.begin(), args.end());
    r = testsupport::RunProgram("/bin/sh", merged, top);
    EXPECT_EQ(FromBanner(r.out),
              kBanner + "Error loading file.\n" + (c.hint.empty() ? "" : c.hint + "\n"));
  }
}

// A module too large for the heap, or a file too short to hold the length field, ends TUNEPLAY
// with the runtime's error, its number the status; the host's hint line says why. A file cut
// short after its length field fails to load and gets a hint too.
TEST(TuneplayRun, RunTimeErrorsOfTheLoadKeepTheProgramsLineAndGetAHint) {
  testsupport::TempDir dir("tuneplay_runtime_errors");
  modfile::Module big = musictest::TinySong();
  for (int i = 0; i < 12; ++i) big.samples[i].data.assign(60000, 0x20);  // 705 KiB with the pattern
  dir.Write("big.cmod", cmod::Pack(modfile::Serialize(big), /*quick=*/true));
  const std::vector<std::uint8_t> small =
      cmod::Pack(modfile::Serialize(musictest::TinySong()), /*quick=*/true);
  dir.Write("cut.cmod", std::vector<std::uint8_t>(small.begin(), small.begin() + 40));
  dir.Write("empty.cmod", std::vector<std::uint8_t>{});
  dir.Write("three.cmod", std::vector<std::uint8_t>{1, 2, 3});
  struct Case {
    std::string name;
    int status;
    std::string line;  // the program's last line, up to the error's address
    std::string hint;
  } cases[] = {
      {"BIG.CMOD", 203, "Runtime error 203 at ",
       "big.cmod needs more memory than the machine's 640 KiB leave free: its patterns and "
       "samples take 705 KiB"},
      {"EMPTY.CMOD", 100, "Runtime error 100 at ",
       "empty.cmod is cut short: 0 bytes, less than the 4-byte length a compressed module "
       "starts with"},
      {"THREE.CMOD", 100, "Runtime error 100 at ",
       "three.cmod is cut short: 3 bytes, less than the 4-byte length a compressed module "
       "starts with"},
      {"CUT.CMOD", 2, "Error loading file.",
       fmt::format("cut.cmod is cut short: its length field says {} compressed bytes follow, "
                   "the file has 36",
                   small.size() - 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RunResult r = testsupport::RunOnEmulatedPc(
        TUNEPLAY_PATH, {"--headless", "--max-time", "5", "--dir", ".", "--", c.name},
        dir.path().string());
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string out = FromBanner(r.out);
    ASSERT_TRUE(out.starts_with(kBanner)) << out;
    EXPECT_EQ(out.substr(kBanner.size(), c.line.size()), c.line) << out;
    EXPECT_EQ(std::count(out.begin() + long(kBanner.size()), out.end(), '\n'), 1) << out;
    EXPECT_EQ(r.err, "TUNEPLAY: " + c.hint + "\n");
  }
}

// Seconds of one pass through the demo's order list on the DMA card's timing.
double DemoPassSeconds() {
  modfile::Module song = demo::Song();
  musictest::SbHarness h;
  h.install(song);
  double seconds = 0;
  int lastOrder = 0;
  for (int tick = 0; tick < 100000; ++tick) {
    seconds += static_cast<double>(sb::SamplesPerTick) / MixRate;
    SbTick();
    if (OrderPos < lastOrder) break;  // back at the jump target
    lastOrder = OrderPos;
  }
  return seconds;
}

TEST(TuneplayRun, DemoRecordingsThroughEachCardLastTheSongAndAreNotSilent) {
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  double pass = DemoPassSeconds();
  ASSERT_GT(pass, 30.0);
  testsupport::TempDir out;
  for (const char* card : {"sb=220:7", "gus=240"}) {
    fs::path wav = out.path() / (std::string(card).substr(0, 2) + ".wav");
    testsupport::RunResult r =
        Tuneplay({"--headless", "--sound", card, "--dir", dir, "--record-audio", wav.string(),
                  "--keys", fmt::format("{:.1f}:space", pass), "--", demo});
    ASSERT_EQ(r.status, 0) << card << "\n" << r.err;
    testsupport::SoundFile sound = testsupport::ReadSoundFile(wav);
    ASSERT_TRUE(sound.opened) << card;
    ASSERT_EQ(sound.rate, 48000) << card;
    EXPECT_NEAR(sound.seconds(), pass, 2.0) << card;
    // Sound in every tenth of the song, up to its last rows.
    for (int part = 0; part < 10; ++part) {
      double from = pass * part / 10 + (part == 0 ? 0.5 : 0);
      EXPECT_GT(audiotest::Rms(sound.between(from, pass * (part + 1) / 10)), 0.005)
          << card << " part " << part;
    }
  }
}

// FNV-1a, 64 bits.
std::uint64_t Fingerprint(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  return h;
}

// The first 12 s of the demo through each card, byte for byte as the per-sample card models
// (one DMA transfer, one voice step and one rounding at a time) recorded them. The block-wise
// paths must not change a bit; a change meant to alter the sound updates these on purpose.
TEST(TuneplayRun, DemoRecordingsAreThoseOfThePerSampleModels) {
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  struct Case {
    const char* card;
    std::size_t size;
    std::uint64_t fingerprint;
  } cases[] = {
      {"gus=240", 2304068, 0x16bebb9f9299a5fa},
      {"sb=220:7", 2304048, 0x1e6d5065347aaf92},
  };
  testsupport::TempDir out;
  for (const Case& c : cases) {
    fs::path wav = out.path() / (std::string(c.card).substr(0, 2) + ".wav");
    testsupport::RunResult r =
        Tuneplay({"--headless", "--sound", c.card, "--dir", dir, "--record-audio", wav.string(),
                  "--keys", "12:space", "--", demo});
    ASSERT_EQ(r.status, 0) << c.card << "\n" << r.err;
    std::string bytes = testsupport::ReadText(wav.string());
    EXPECT_EQ(bytes.size(), c.size) << c.card;
    EXPECT_EQ(Fingerprint(bytes), c.fingerprint) << c.card;
  }
}

// --start-at in a terminal run: the run goes unseen to the moment, then plays on; what it
// records and prints is what a headless run records and prints, at the wall clock's pace or fast.
TEST(TuneplayRun, StartAtGoesOnFromTheMomentAsAHeadlessRunDoes) {
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  const testsupport::TempDir temp("tuneplay_start_at");
  const std::string reference = temp.File("reference.wav");
  testsupport::RunResult headless = Tuneplay(
      {"--headless", "--dir", dir, "--max-time", "3", "--record-audio", reference, "--", demo});
  ASSERT_EQ(headless.status, 124) << headless.err;
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "at the wall clock's pace");
    const std::string wav = temp.File(fast ? "fast.wav" : "paced.wav");
    std::vector<std::string> args{"--start-at", "2", "--dir",          dir,
                                  "--max-time", "3", "--record-audio", wav};
    if (fast) args.push_back("--fast");
    args.insert(args.end(), {"--", demo});
    testsupport::ChildSetup setup{.env = {"SDL_AUDIODRIVER=dummy"}};
    testsupport::RunResult r = testsupport::RunProgram(TUNEPLAY_PATH, args, setup);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("TUNEPLAY: started at 2.0"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, headless.out);
    EXPECT_TRUE(testsupport::ReadText(wav) == testsupport::ReadText(reference))
        << "the recordings differ";
  }
}

}  // namespace
