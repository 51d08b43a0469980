// scripts/play_module.sh, the playing half of run.sh, on the built tree: headless it renders the
// module named into DIR/NAME.wav, a MOD file packed into a temporary folder that goes at the
// end; a missing file or one that is no module gives one line and exit status 2.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/compressed_module.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;

// One pattern of 64 rows at speed 1, tempo 255 (0.6 s: rendered for 2 s), a note at its start.
std::vector<std::uint8_t> TinyMod() {
  modfile::Module m;
  m.title = "tiny";
  m.addPattern();
  // In a MOD, effect F sets the ticks per row for a parameter below 32 and the tempo from 32 up,
  // so these two cells set both. A tick lasts 2.5 / 255 s and a row is one tick, which makes 64
  // rows 0.627 s.
  m.setCell(0, 0, 0, {428, 1, 0xF, 1});
  m.setCell(0, 0, 1, {0, 0, 0xF, 255});
  m.samples[0].data.resize(2000);
  // A square wave with a cycle of 16 bytes: eight of 0xC0 (-64 as a signed sample), then eight of
  // 0x40 (+64), 125 cycles in all. No byte is zero, so the note cannot be mistaken for silence.
  for (std::size_t i = 0; i < m.samples[0].data.size(); ++i)
    m.samples[0].data[i] = static_cast<std::uint8_t>((i / 8) % 2 ? 0x40 : 0xC0);
  return modfile::Serialize(m);
}

// The defaults stand for a file that did not open, so a caller must check `opened` before it
// divides by `rate`.
struct Wav {
  bool opened = false;
  // A frame holds one sample for each channel, so frames / rate is the length in seconds whatever
  // the number of channels.
  long frames = 0;
  int rate = 0;
  bool sounds = false;
};

Wav ReadWav(const fs::path& file) {
  // libsndfile wants `format` to be zero when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  Wav w;
  if (!f) return w;
  // The mask keeps the container and drops the sample encoding: a WAV of any encoding counts,
  // while another container that libsndfile can read leaves `opened` false.
  w.opened = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
  w.frames = static_cast<long>(info.frames);
  w.rate = info.samplerate;
  // sf_read_short counts single values, not frames, hence frames times channels. The buffer starts
  // as zeros, so a short read cannot make a silent file seem to sound.
  std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  w.sounds = std::any_of(samples.begin(), samples.end(), [](short s) { return s != 0; });
  return w;
}

class PlayModule : public ::testing::Test {
 protected:
  PlayModule() {
    // Only the temporary folder is made here. `out_` stays absent, so that a test can see whether
    // a refused run has created it.
    fs::create_directories(tmp_);
    ::setenv("DEMO_HEADLESS", "1", 1);
    ::setenv("TOOLKIT_BIN", TOOLKIT_BIN_DIR, 1);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    ::unsetenv("DEMO_SECONDS");
  }
  // The environment belongs to the process and outlives the fixture, so these settings are taken
  // out again for whatever test runs next in it.
  ~PlayModule() override {
    ::unsetenv("DEMO_HEADLESS");
    ::unsetenv("TOOLKIT_BIN");
    ::unsetenv("TMPDIR");
  }
  testsupport::RunResult play(const std::string& file) {
    return testsupport::RunProgram(PLAY_MODULE_SCRIPT, {"--out", out_.string(), file});
  }

  // Must stay ahead of `tmp_` and `out_`: members are initialised in the order of their
  // declaration, and both paths are built from this one.
  testsupport::TempDir dir_{"play_module_test"};
  fs::path tmp_ = dir_.path() / "tmp";
  fs::path out_ = dir_.path() / "out";
};

TEST_F(PlayModule, RendersTheModuleNamedIntoItsWav) {
  const auto mod = TinyMod();
  // The space in the first name would expose a script that lets the shell split it into words. The
  // WAV takes the module's name with the extension replaced.
  for (auto [name, bytes, wav] : {std::tuple{"Tiny Song.mod", mod, "Tiny Song.wav"},
                                  std::tuple{"packed.cmod", cmod::Pack(mod, true), "packed.wav"}}) {
    SCOPED_TRACE(name);
    auto r = play(dir_.Write(name, bytes));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("(a key after 2 s)")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("run.sh: wrote " + (out_ / wav).string()), std::string::npos) << r.out;
    Wav w = ReadWav(out_ / wav);
    // Stops the test here, as an unopened file has rate 0 and the length below would be 0 / 0.
    ASSERT_TRUE(w.opened) << (out_ / wav);
    EXPECT_NEAR(double(w.frames) / w.rate, 2.0, 0.05);
    EXPECT_TRUE(w.sounds);
    // Looked at after each run, so that a leftover is charged to the module that caused it.
    EXPECT_TRUE(testsupport::FolderEntries(tmp_).empty()) << "the temporary folder is gone";
  }
}

// Without a file: the demo, for one pass through it (65.2 s by its order list, whole seconds and
// a little more).
TEST_F(PlayModule, RendersOnePassOfTheDemo) {
  // play() always passes a file, so the run without one is spelled out.
  auto r = testsupport::RunProgram(PLAY_MODULE_SCRIPT, {"--out", out_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(a key after 67 s)"), std::string::npos) << r.out;
  Wav w = ReadWav(out_ / "demo.wav");
  ASSERT_TRUE(w.opened);
  EXPECT_NEAR(double(w.frames) / w.rate, 67.0, 0.05);
  EXPECT_TRUE(w.sounds);
}

// A module that modpack takes but that does not fit the machine's memory: TUNEPLAY's run-time
// error and its status, the host's hint, and nothing written; an earlier recording stays.
TEST_F(PlayModule, AFailedRunLeavesNothingAndEndsWithTheProgramsStatus) {
  modfile::Module m;
  m.addPattern();
  m.setCell(0, 0, 0, {428, 1, 0, 0});
  // 12 samples of 60000 bytes make 720000 bytes, more than the 655360 of 640 KiB before anything
  // else is loaded.
  for (int i = 0; i < 12; ++i) m.samples[i].data.assign(60000, 0x20);
  const std::string big = dir_.Write("big.mod", modfile::Serialize(m));
  fs::create_directories(out_);
  // Bears the name that a successful run would write, so a run that opened its output too early
  // would change or remove it.
  const std::string earlier = dir_.Write("out/big.wav", "an earlier recording");
  auto r = play(big);
  EXPECT_EQ(r.status, 203) << r.err;
  EXPECT_NE(r.out.find("Runtime error 203 at "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("needs more memory than the machine's 640 KiB leave free"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("run.sh: " + big + " did not play (TUNEPLAY's status 203"),
            std::string::npos)
      << r.err;
  // The whole listing is compared, so a partial file under another name fails the test too.
  EXPECT_EQ(testsupport::FolderEntries(out_), std::vector<std::string>{"big.wav"});
  EXPECT_EQ(testsupport::ReadText(earlier), "an earlier recording");
  EXPECT_TRUE(testsupport::FolderEntries(tmp_).empty());
}

TEST_F(PlayModule, RefusesWhatIsNoModuleInOneLine) {
  // The zeros behind the 17-byte signature make the file long enough to reach byte 1080, where a
  // MOD has its tag.
  std::vector<std::uint8_t> xm(2000, 0);
  std::copy_n("Extended Module: ", 17, xm.begin());
  const std::string song = dir_.Write("song.xm", xm);
  const std::string missing = dir_.File("missing.mod");
  for (auto [file, message] :
       {std::pair{song, song + ": an XM module, not a MOD"},
        std::pair{missing, missing + ": no such file"},
        std::pair{dir_.path().string(), dir_.path().string() + ": is a directory, not a module"}}) {
    auto r = play(file);
    EXPECT_EQ(r.status, 2) << file;
    // Comparing the whole of standard error is what holds the script to a single line.
    EXPECT_EQ(r.err, "run.sh: " + message + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(out_)) << "refused before the output folder is made";
  EXPECT_TRUE(testsupport::FolderEntries(tmp_).empty());
}

// What run.sh checks before it installs or builds anything: the one file named, by its size and
// signature, and DEMO_SECONDS; with no built program to call (TOOLKIT_BIN names no folder).
TEST_F(PlayModule, CheckRefusesWhatIsNoModuleWithoutTheBuild) {
  ::setenv("TOOLKIT_BIN", dir_.File("nothing-built").c_str(), 1);
  const std::vector<std::uint8_t> mod = TinyMod();
  const std::vector<std::uint8_t> packed = cmod::Pack(mod, true);
  // An S3M file has its signature at byte 44, not at the start, so 60 bytes are enough to show it.
  std::vector<std::uint8_t> s3m(60, 0);
  std::copy_n("SCRM", 4, s3m.begin() + 44);
  // Opening a FIFO for reading waits for a writer, and none comes here. The script has to look at
  // the file type first, or this case would hang.
  const std::string fifo = dir_.File("fifo.mod");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // `bytes` as the start of a file of `size` bytes, the rest a hole.
  auto Sparse = [&](const std::string& name, const std::vector<std::uint8_t>& bytes,
                    std::uintmax_t size) {
    // Growing the file adds bytes that read as zeros and, where the file system supports holes,
    // take no disk space, so even the 3 GB case is cheap.
    const std::string file = dir_.Write(name, bytes);
    fs::resize_file(file, size);
    return file;
  };
  const std::string notModule =
      ": neither a MOD (M.K., FLT4, 6CHN, 8CHN or OCTA at byte 1080) "
      "nor a compressed module (a 4-byte length, then a DCL stream)";
  // `file` is a full path or "" for no argument, but `message` starts at the bare file name; the
  // loop below puts the folder in front.
  struct Case {
    std::string file;
    std::string seconds;  // DEMO_SECONDS, "" for none
    std::string message;  // "" when accepted
  } cases[] = {
      {dir_.Write("song.mod", mod), "", ""},
      {dir_.Write("song.cmod", packed), "", ""},
      {"", "12.5", ""},
      {"", "86400", ""},
      {dir_.Write("hello.mod", "hello\n"), "", "hello.mod: not a module (6 bytes)" + notModule},
      {dir_.Write("empty.cmod", ""), "", "empty.cmod: not a module (0 bytes)" + notModule},
      {dir_.Write("three.cmod", "abc"), "", "three.cmod: not a module (3 bytes)" + notModule},
      {dir_.Write("zeros.mod", std::vector<std::uint8_t>(5000, 0)), "",
       "zeros.mod: not a module (5000 bytes)" + notModule},
      {dir_.Write("cut.cmod", std::vector<std::uint8_t>(packed.begin(), packed.begin() + 20)), "",
       fmt::format(
           "cut.cmod: cut short: its length field says {} compressed bytes, the file has 16",
           packed.size() - 4)},
      {dir_.Write("song.xm", "Extended Module: x"), "", "song.xm: an XM module, not a MOD"},
      {dir_.Write("song.s3m", s3m), "", "song.s3m: an S3M module, not a MOD"},
      {dir_.Write("song.it", "IMPM...."), "", "song.it: an IT module, not a MOD"},
      {fifo, "", "fifo.mod: not a regular file"},
      {Sparse("huge.mod", mod, 3'000'000'000), "",
       "huge.mod: 3000000000 bytes, larger than a MOD can be (2163710 bytes)"},
      {Sparse("big.mod", mod, 2'163'711), "",
       "big.mod: 2163711 bytes, larger than a MOD can be (2163710 bytes)"},
      {Sparse("largest.mod", mod, 2'163'710), "", ""},
      {Sparse("big.cmod", packed, 3'786'502), "",
       "big.cmod: 3786502 bytes, larger than a compressed module can be (3786501 bytes)"},
      {Sparse("largest.cmod", packed, 3'786'501), "", ""},
      {"", "abc", "DEMO_SECONDS=abc is not a number of seconds (0 to 86400, decimals allowed)"},
      {"", "86400.5",
       "DEMO_SECONDS=86400.5 is not a number of seconds (0 to 86400, decimals allowed)"},
      {"", "-3", "DEMO_SECONDS=-3 is not a number of seconds (0 to 86400, decimals allowed)"},
      {"", "1e3", "DEMO_SECONDS=1e3 is not a number of seconds (0 to 86400, decimals allowed)"},
  };
  // The size cases sit on each limit and one byte past it: 2163710 passes and 2163711 fails for a
  // MOD, 3786501 and 3786502 for a compressed module. The second limit agrees with
  // cmod::kLargestFileBytes when the longest literal code has 13 bits: 4 + 2 + (2163710 * 14 + 16
  // + 7) / 8 = 3786501. The 3000000000 case is also past what a signed 32-bit number holds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.seconds);
    // Set or cleared for every case, or the value of the case before would still apply.
    if (c.seconds.empty()) {
      ::unsetenv("DEMO_SECONDS");
    } else {
      ::setenv("DEMO_SECONDS", c.seconds.c_str(), 1);
    }
    std::vector<std::string> args = {"--check"};
    if (!c.file.empty()) args.push_back(c.file);
    auto r = testsupport::RunProgram(PLAY_MODULE_SCRIPT, args);
    // Only a message about a file begins with a path. "song.xm: an XM module, not a MOD" gets the
    // folder in front, a DEMO_SECONDS message does not.
    const std::string shown = c.message.empty() || c.file.empty() ? "" : dir_.path().string() + "/";
    EXPECT_EQ(r.err, c.message.empty() ? "" : "run.sh: " + shown + c.message + "\n");
    EXPECT_EQ(r.status, c.message.empty() ? 0 : 2);
    EXPECT_EQ(r.out, "");
  }
  ::unsetenv("DEMO_SECONDS");
}

}  // namespace
