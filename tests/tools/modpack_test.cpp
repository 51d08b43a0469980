// modpack run as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

#include "outfile/output_file.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/compressed_module.h"
#include "tools/host_files.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

const std::string kModpack = MODPACK_PATH;

// A folder per test, with a random part in its name so that tests running in parallel processes do
// not meet. The destructor removes it even when a fatal assertion ended the test early.
class Modpack : public ::testing::Test {
 protected:
  Modpack() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("modpack_test_" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~Modpack() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    outfile::WriteWhole(path(name), bytes);
  }

  fs::path dir_;
};

// Three order positions over two patterns, with the restart at position 1, so that length, pattern
// count and restart are all different numbers and cannot be mixed up unseen. Sample slot 1, which
// --info numbers 2, is the sole one with data, so its bytes end the serialized file. Its loop,
// 1000 + 2000, ends exactly at its 3000 bytes.
modfile::Module SixChannelSong() {
  modfile::Module m;
  m.title = "six";
  m.channels = 6;
  m.tag = "6CHN";
  m.songLength = 3;
  m.restart = 1;
  m.orders[0] = 0;
  m.orders[1] = 1;
  m.orders[2] = 0;
  m.addPattern();
  m.addPattern();
  // Writes into pattern 1, which exists only after the second addPattern.
  m.setCell(1, 10, 5, {428, 2, 0xA, 0x0F});
  m.samples[1].name = "lead";
  m.samples[1].data.assign(3000, 0x11);
  m.samples[1].loopStart = 1000;
  m.samples[1].loopLength = 2000;
  m.samples[1].finetune = 3;
  m.samples[1].volume = 50;
  return m;
}

TEST_F(Modpack, PacksAndUnpacksToTheSameModule) {
  auto mod = modfile::Serialize(SixChannelSong());
  auto withTrailer = mod;
  withTrailer.resize(mod.size() + 333, 0xAB);  // bytes after the module are not packed
  write("SONG.MOD", withTrailer);
  // With no output named, the packed file lands beside the input with the extension replaced by
  // .cmod.
  auto packed = RunProgram(kModpack, {path("SONG.MOD")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_TRUE(fs::exists(path("SONG.cmod")));
  EXPECT_LT(fs::file_size(path("SONG.cmod")), mod.size());
  auto unpacked = RunProgram(kModpack, {"--unpack", path("SONG.cmod"), path("BACK.MOD")});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  // Compared with the module without its trailer: the 333 extra bytes must not come back.
  EXPECT_EQ(hostfiles::ReadAll(path("BACK.MOD")), mod);
}

TEST_F(Modpack, InfoListsTheModule) {
  modfile::Module song = SixChannelSong();
  // The explicit length covers the control character and the quote. Both must come out as \x
  // escapes, the quote because --info prints names between quotes.
  song.samples[4].name = std::string("odd\x01\"name", 9);  // bytes a terminal must not get raw
  song.samples[4].data.assign(100, 0);
  // The low four bits are 13, and as a signed four-bit number that is 13 - 16 = -3. The upper bits
  // must be ignored.
  song.samples[4].finetune = 0x1D;  // the players use the low four bits: -3
  write("SONG.MOD", modfile::Serialize(song));
  // -k is needed here because the loop below lists the original as well as the packed file.
  ASSERT_EQ(RunProgram(kModpack, {"-k", path("SONG.MOD"), path("SONG.CMP")}).status, 0);
  // The listing must be the same for both forms. The duration follows from 3 positions of 64 rows:
  // 192 * 6 * 20 ms is 23.04 s, shown as 0:23.0. The sample count takes in just the two slots that
  // have data.
  for (const char* name : {"SONG.MOD", "SONG.CMP"}) {
    auto r = RunProgram(kModpack, {"--info", path(name)});
    ASSERT_EQ(r.status, 0) << r.err;
    // Orders 0 1 0, then again from the restart position 1: 192 rows of 6 ticks of 20 ms.
    for (const char* expected :
         {"title:       \"six\"", "channels:    6 (6CHN)", "song length: 3 (restart 1)",
          "duration:    0:23.0 (192 rows, then again from order position 1)", "orders:      0 1 0",
          "patterns:    2", "samples:     2", "   2 \"lead\"", "3000 bytes  loop 1000+2000",
          "finetune +3  volume 50", "   5 \"odd\\x01\\x22name\"", "finetune -3  volume 64"}) {
      EXPECT_NE(r.out.find(expected), std::string::npos) << name << ": " << expected << "\n"
                                                         << r.out;
    }
  }
}

// A module the loader takes is packed, whatever it plays; one with no order positions is
// packed with a word on what the players make of it.
TEST_F(Modpack, PacksASongOfLengthZeroWithAWarning) {
  modfile::Module song = SixChannelSong();
  song.songLength = 0;
  write("EMPTY.MOD", modfile::Serialize(song));
  auto r = RunProgram(kModpack, {"-k", path("EMPTY.MOD")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Compares the whole of standard error, so the warning must be there once and alone, while the
  // status stays 0.
  EXPECT_EQ(r.err, "modpack: " + path("EMPTY.MOD") +
                       ": song length 0: the wavetable card's player repeats the pattern at "
                       "order position 0, the DMA card's plays nothing\n");
  auto info = RunProgram(kModpack, {"--info", path("EMPTY.cmod")});
  ASSERT_EQ(info.status, 0) << info.err;
  // Without an order position there are no rows to add up, and --info must still succeed and give
  // a zero duration with its reason.
  EXPECT_NE(info.out.find("duration:    0:00.0 (song length 0: no order position to play)"),
            std::string::npos)
      << info.out;
}

std::vector<std::uint8_t> WithSignature(std::size_t at, std::string_view signature) {
  // 2000 bytes reach past the MOD tag at byte 1080, so such a file is long enough to be examined
  // as a MOD and is told apart by its signature. The signature must fit behind the given position.
  std::vector<std::uint8_t> bytes(2000, 0);
  std::copy(signature.begin(), signature.end(), bytes.begin() + long(at));
  return bytes;
}

// What is not the module the command asks for is named as what it is, in one line that starts
// with the tool and the file and holds no raw bytes of the file; nothing is written.
TEST_F(Modpack, RefusesWhatIsNotAModuleWithoutWritingAnything) {
  const auto mod = modfile::Serialize(SixChannelSong());
  auto notMod = std::vector<std::uint8_t>(2000, 0x20);
  auto flt8 = mod;
  // The tag stands after a 20 byte title, 31 sample headers of 30 bytes, the length and restart
  // bytes and 128 orders: 20 + 930 + 2 + 128 = 1080.
  std::copy_n("FLT8", 4, flt8.begin() + 1080);
  auto binaryTag = mod;
  std::copy_n("\x04\x80\x80\x1B", 4, binaryTag.begin() + 1080);
  auto pattern64 = mod;
  // The orders start at 952, so this is the last of the 128. The song plays 3 positions, yet an
  // entry far behind them counts too. Pattern numbers end at 63.
  pattern64[952 + 127] = 64;
  const auto xm = WithSignature(0, "Extended Module: tune");
  const auto s3m = WithSignature(44, "SCRM");
  const auto it = WithSignature(0, "IMPM");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> args;
    const char* message;
  };
  // A compressed module starts with its compressed length in four bytes, low byte first. E has
  // fewer bytes than that, F announces 100 and has 1, and O has a matching length of 2 but the
  // bytes 7 and 9 do not begin a DCL stream. M and N are properly packed, so what they hold shows
  // only after unpacking.
  for (const Case& c : {
           Case{"A.MOD", notMod, {}, "not a 4, 6 or 8 channel module"},
           Case{"B.MOD", flt8, {}, "(tag at byte 1080 is \"FLT8\";"},
           Case{"C.MOD", binaryTag, {"--info"}, "(tag at byte 1080 is \"\\x04\\x80\\x80\\x1B\";"},
           Case{"D.MOD", pattern64, {}, "names pattern 64"},
           Case{"E.MOD", {1, 2, 3}, {"--unpack"}, "too short for a compressed module"},
           Case{"F.MOD", {100, 0, 0, 0, 1}, {"--unpack"}, "says 100 compressed bytes"},
           Case{"G.MOD", mod, {"--unpack"}, ": a MOD file, not a compressed module"},
           Case{"H.XM", xm, {}, ": an XM module, not a MOD"},
           Case{"I.S3M", s3m, {"--info"}, ": an S3M module, not a MOD"},
           Case{"J.IT", it, {"-k"}, ": an IT module, not a MOD"},
           Case{"K.XM", xm, {"-u"}, ": an XM module, not a compressed module"},
           Case{"L.CMOD", cmod::Pack(mod), {"-k"}, ": a compressed module already, not a MOD"},
           Case{"M.CMOD", cmod::Pack(xm), {"-u"}, ": the compressed module holds an XM module"},
           Case{"N.CMOD", cmod::Pack(s3m), {"-i"}, ": the compressed module holds an S3M module"},
           Case{"O.CMOD", {2, 0, 0, 0, 7, 9}, {"-u"}, "not a compressed module (no DCL stream"},
       }) {
    SCOPED_TRACE(c.name);
    write(c.name, c.bytes);
    std::vector<std::string> args = c.args;
    args.push_back(path(c.name));
    // The listing commands take no output name. All the others get OUT, so that a file written in
    // error would be found.
    bool info = !c.args.empty() && (c.args[0] == "--info" || c.args[0] == "-i");
    if (!info) args.push_back(path("OUT"));
    auto r = RunProgram(kModpack, args);
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("modpack: " + path(c.name) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Together with the check of each character below, this keeps a message to one printable line,
    // even for case C, whose tag has control and high bytes.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](char ch) {
      return ch == '\n' || (ch >= 0x20 && ch < 0x7F);
    })) << r.err;
    EXPECT_FALSE(fs::exists(path("OUT")));
  }
  auto missing = RunProgram(kModpack, {path("NOSUCH.MOD")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "modpack: " + path("NOSUCH.MOD") + ": No such file or directory\n");
  for (const char* option : {"-k", "-u", "-i"}) {
    auto folder = RunProgram(kModpack, {option, dir_.string()});
    EXPECT_EQ(folder.status, 1) << option;
    EXPECT_EQ(folder.err, "modpack: " + dir_.string() + ": is a directory, not a file\n") << option;
  }
  // The 15 are the inputs A to O. None was removed either, although most runs had no -k: a refused
  // input stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 15)
      << "no temporary files left behind";
}

// No module is longer than 64 patterns of 8 channels and 31 samples of the largest length. The
// largest is read as any other; a file beyond it, or a device without end (one of our own), is
// refused by its size, or after one byte too many, without being read whole.
TEST_F(Modpack, ReadsNoMoreThanAModuleCanBe) {
  // Each limit of the format at once: 64 patterns of 64 rows by 8 channels by 4 bytes are 131072
  // bytes, on top of the 1084 byte header and 31 full samples.
  modfile::Module largest;
  largest.channels = 8;
  largest.tag = "8CHN";
  largest.songLength = 64;
  for (int p = 0; p < 64; ++p) {
    largest.orders[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
    largest.addPattern();
  }
  // A fixed seed gives the same bytes on every run. Noise hardly compresses, so the packed file is
  // about as long as one can get, and --unpack must still accept it.
  std::mt19937 noise(5);
  for (auto& sample : largest.samples) {
    sample.data.resize(modformat::kLargestSampleBytes);
    for (auto& b : sample.data) b = static_cast<std::uint8_t>(noise());
  }
  const auto mod = modfile::Serialize(largest);
  // Ties the limit used by the tool to a module really built. If the two drift apart, the messages
  // expected below would be wrong as well.
  ASSERT_EQ(mod.size(), modfile::kLargestModuleBytes);
  write("LARGEST.MOD", mod);
  auto tooLong = mod;
  tooLong.push_back(0);
  write("LONGER.MOD", tooLong);
  {
    // The temporary stream closes at the end of this statement, so the byte is in the file before
    // resize_file extends it with zeros to 64 << 20 = 67108864 bytes.
    std::ofstream(path("SPARSE.MOD")).put('x');
    fs::resize_file(path("SPARSE.MOD"), 64u << 20);
  }
  auto info = RunProgram(kModpack, {"--info", path("LARGEST.MOD")});
  EXPECT_EQ(info.status, 0) << info.err;
  auto packed = RunProgram(kModpack, {"-k", "--quick", path("LARGEST.MOD")});
  ASSERT_EQ(packed.status, 0) << packed.err;
  auto unpacked = RunProgram(kModpack, {"-u", path("LARGEST.cmod"), path("BACK.MOD")});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(hostfiles::ReadAll(path("BACK.MOD")), mod);

  // Device 1, 5 is the zero device on Linux, whose reads never end. Making a node takes a
  // privilege, so the cases that use it depend on this result.
  const bool device = ::mknod(path("ZERO").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  const std::string mods = "a MOD file has at most " + std::to_string(mod.size()) + " bytes";
  const std::string packs =
      "a compressed module has at most " + std::to_string(cmod::kLargestFileBytes) + " bytes";
  const std::string either =
      mods + ", a compressed module " + std::to_string(cmod::kLargestFileBytes);
  struct Case {
    std::vector<std::string> args;
    const char* file;
    std::string message;  // after "modpack: FILE: "
  };
  // For a regular file the message starts with its size. A device has no size to give, so the ZERO
  // messages lack that part.
  const std::string longer = std::to_string(tooLong.size()) + " bytes, ";
  // Each mode quotes the limit of what it accepts: -k that of a MOD, -u that of a compressed
  // module, and -i both, as it takes either. With --offset the limit counts from that byte.
  const Case cases[] = {
      {{"-k"}, "LONGER.MOD", longer + "more than a module can be (" + mods + ")"},
      {{"-k"}, "SPARSE.MOD", "67108864 bytes, more than a module can be (" + mods + ")"},
      {{"-i"}, "SPARSE.MOD", "67108864 bytes, more than a module can be (" + either + ")"},
      {{"-u"}, "SPARSE.MOD", "67108864 bytes, more than a module can be (" + packs + ")"},
      {{"-u", "--offset", "1000"},
       "SPARSE.MOD",
       "67108864 bytes, more than a module can be (" + packs + " from byte 1000)"},
      {{"-k"}, "ZERO", "more than a module can be (" + mods + ")"},
      {{"-i"}, "ZERO", "more than a module can be (" + either + ")"},
      {{"-u"}, "ZERO", "more than a module can be (" + packs + ")"},
  };
  for (const Case& c : cases) {
    if (std::string(c.file) == "ZERO" && !device) continue;
    SCOPED_TRACE(c.args[0] + " " + c.file);
    std::vector<std::string> args = c.args;
    args.push_back(path(c.file));
    if (c.args[0] != "-i") args.push_back(path("OUT"));
    auto r = RunProgram(kModpack, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "modpack: " + path(c.file) + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(path("OUT")));
  }
  // The same file that -k refuses above is listed here, because --info has to read up to the limit
  // for compressed modules before it knows which kind it has.
  auto listed = RunProgram(kModpack, {"--info", path("LONGER.MOD")});
  EXPECT_EQ(listed.status, 0) << "a MOD with a byte after it, within what --info reads: "
                              << listed.err;
  // Comes last so that every check that needs no device has run by then. A failure before it still
  // counts as a failure and not as a skip.
  if (!device) GTEST_SKIP() << "cannot make a device node (needs CAP_MKNOD)";
}

TEST_F(Modpack, ShortLastSampleIsPaddedWithSilence) {
  auto mod = modfile::Serialize(SixChannelSong());
  // The cut falls within the one sample with data, which is at the end of the file: 2900 of its
  // 3000 bytes are left.
  auto cut = std::vector<std::uint8_t>(mod.begin(), mod.end() - 100);
  write("CUT.MOD", cut);
  auto r = RunProgram(kModpack, {path("CUT.MOD")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ends 100 bytes before"), std::string::npos) << r.err;
  // With no output named, --unpack writes CUT.mod beside its input, in lower case, unlike the
  // original CUT.MOD.
  ASSERT_EQ(RunProgram(kModpack, {"--unpack", path("CUT.cmod")}).status, 0);
  auto back = hostfiles::ReadAll(path("CUT.mod"));
  ASSERT_EQ(back.size(), mod.size());
  // The sample was filled with 0x11, so zeros here can come only from the padding. The size check
  // above makes the range valid.
  EXPECT_TRUE(std::all_of(back.end() - 100, back.end(), [](std::uint8_t b) { return b == 0; }));
}

// gzip's habits: nothing existing is replaced without -f, the input is never its own output
// (by any name), -c writes to standard output, and the input goes unless -k keeps it.
TEST_F(Modpack, ReplacesNothingWithoutBeingToldAndNeverItsInput) {
  const auto mod = modfile::Serialize(SixChannelSong());
  // These are the bytes the tool is expected to write when --quick is not given, so outputs can be
  // compared exactly.
  const auto packed = cmod::Pack(mod, false);
  const std::vector<std::uint8_t> edited = {'e', 'd', 'i', 't', 'e', 'd'};
  // EXISTS is not an argument: it puts an edited file at the output path before the run. CMOD,
  // LINK and OTHERPATH also stand for paths. An empty output means that nothing is compared.
  struct Case {
    const char* what;
    std::vector<std::string> args;  // INPUT and OUTPUT are replaced by their paths
    int status;
    std::string message;
    bool inputKept;
    std::vector<std::uint8_t> output;  // what OUTPUT holds afterwards
  };
  const Case cases[] = {
      {"a new output", {"INPUT", "OUTPUT"}, 0, "", false, packed},
      {"-k keeps the input", {"-k", "INPUT", "OUTPUT"}, 0, "", true, packed},
      {"an existing output",
       {"INPUT", "OUTPUT", "EXISTS"},
       1,
       "already exists; not overwritten (use -f)",
       true,
       edited},
      {"-f replaces it", {"-f", "INPUT", "OUTPUT", "EXISTS"}, 0, "", false, packed},
      {"the input as output",
       {"-f", "INPUT", "INPUT"},
       1,
       "the output is the input file itself",
       true,
       {}},
      {"the input through a link",
       {"-f", "INPUT", "LINK"},
       1,
       "the output is the input file itself",
       true,
       {}},
      {"the input by another path",
       {"-f", "INPUT", "OTHERPATH"},
       1,
       "the output is the input file itself",
       true,
       {}},
      {"an edited .mod is not unpacked over",
       {"-u", "CMOD"},
       1,
       "already exists; not overwritten (use -f)",
       true,
       {}},
  };
  // Each case starts from an empty folder, because a successful run without -k removes song.mod
  // and leaves out.cmod for the next.
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write("song.mod", mod);
    write("song.cmod", packed);
    // The relative target is resolved from the folder of the link, so link.mod leads to the
    // song.mod beside it.
    fs::create_symlink("song.mod", dir_ / "link.mod");
    std::vector<std::string> args;
    bool exists = false;
    for (const std::string& a : c.args) {
      if (a == "INPUT")
        args.push_back(path("song.mod"));
      else if (a == "OUTPUT")
        args.push_back(path("out.cmod"));
      else if (a == "LINK")
        args.push_back(path("link.mod"));
      else if (a == "OTHERPATH")
        args.push_back((dir_ / "." / "song.mod").string());
      else if (a == "CMOD")
        args.push_back(path("song.cmod"));
      else if (a == "EXISTS")
        exists = true;
      else
        args.push_back(a);
    }
    if (exists) write("out.cmod", edited);
    // The default output of unpacking song.cmod is song.mod, so an edited file there must stop the
    // command.
    if (c.args[0] == "-u") write("song.mod", edited);
    auto r = RunProgram(kModpack, args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    // The successful cases have an empty message, which find locates at 0 in any text, so for them
    // this check passes whatever was printed.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // Here the input is song.cmod and song.mod is the output at risk, so the checks below, which
    // take song.mod for the input, do not fit.
    if (c.args[0] == "-u") {
      EXPECT_EQ(hostfiles::ReadAll(path("song.mod")), edited) << c.what;
      EXPECT_TRUE(fs::exists(path("song.cmod"))) << c.what;
      continue;
    }
    EXPECT_EQ(fs::exists(path("song.mod")), c.inputKept) << c.what;
    // Existing is not enough after a refusal: with -f and an output that is the input, the file
    // could still be there but truncated.
    if (c.inputKept && c.status != 0) {
      EXPECT_EQ(hostfiles::ReadAll(path("song.mod")), mod) << c.what << ": the input is intact";
    }
    if (!c.output.empty()) {
      EXPECT_EQ(hostfiles::ReadAll(path("out.cmod")), c.output) << c.what;
    }
    // However the run ended, it may leave no file whose name starts with a dot.
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_NE(e.path().filename().string()[0], '.') << c.what << ": " << e.path();
    }
  }
}

TEST_F(Modpack, DashOrDashCWritesStandardOutput) {
  const auto mod = modfile::Serialize(SixChannelSong());
  write("song.mod", mod);
  // Two spellings of one request. Neither has -k, so the second round relies on the first having
  // left song.mod in place.
  for (std::vector<std::string> args : {std::vector<std::string>{"-c", path("song.mod")},
                                        std::vector<std::string>{path("song.mod"), "-"}}) {
    auto r = RunProgram(kModpack, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), cmod::Pack(mod, false));
    EXPECT_TRUE(fs::exists(path("song.mod"))) << "standard output keeps the input";
  }
  auto unpacked = RunProgram(kModpack, {"-c", "-u", path("song.mod")});  // a .mod is no .cmod
  EXPECT_EQ(unpacked.status, 1);
  // One entry, song.mod: neither the runs to standard output nor the refused one made a file in
  // the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Standard output appended to the input (`modpack -c song.mod >> song.mod`) would write into the
// file being read: refused before anything is written, in every mode that writes.
TEST_F(Modpack, StandardOutputIntoTheInputIsRefused) {
  const auto mod = modfile::Serialize(SixChannelSong());
  const auto packed = cmod::Pack(mod, false);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> args;  // the input's path follows
  };
  // In the second case "-" is the output operand and has to follow the input's path, so the loop
  // below drops both words and the "-" is added again at the end.
  for (const Case& c : {Case{"song.mod", mod, {"-c"}}, Case{"song.mod", mod, {"-", "OUTPUT"}},
                        Case{"song.cmod", packed, {"-u", "-c"}}}) {
    SCOPED_TRACE(c.args[0]);
    write(c.name, c.bytes);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
      if (a != "-" && a != "OUTPUT") args.push_back(a);
    args.push_back(path(c.name));
    if (c.args[0] == "-") args.push_back("-");
    // Opened as the shell does for >>, without truncating, so the input is still whole when the
    // tool starts and any write would lengthen it.
    const int out = ::open(path(c.name).c_str(), O_WRONLY | O_APPEND);
    const int err = ::open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    // Started directly and not through RunProgram, because the child's standard output has to be
    // this very file. Its messages go to err.txt, and the parent closes its own copies of both
    // descriptors.
    const pid_t pid = testsupport::StartChild(kModpack, args, {}, out, err);
    ::close(out);
    ::close(err);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1) << wstatus;
    // The message names standard output in place of a path, since the output has none on the
    // command line.
    EXPECT_EQ(testsupport::ReadText(path("err.txt")),
              "modpack: standard output: the output is the input file itself; nothing written\n");
    EXPECT_EQ(hostfiles::ReadAll(path(c.name)), c.bytes) << "the input is untouched";
    fs::remove(path("err.txt"));
  }
}

// Devices and FIFOs are written in place, links to files have their target replaced, a replaced
// file keeps its permissions and a new one gets them from the umask.
TEST_F(Modpack, OutputsFollowThePlaceTheyName) {
  const auto mod = modfile::Serialize(SixChannelSong());
  write("song.mod", mod);
  // Device 1, 3 is the null device on Linux. The node is made in the test's own folder, so a tool
  // that replaced it would harm nothing outside. Without the privilege the whole test is skipped.
  if (::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node (needs CAP_MKNOD)";
  auto r = RunProgram(kModpack, {path("song.mod"), path("null")});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(path("null").c_str(), &st), 0);
  // Writing a new file and renaming it over the name would have turned the node into a regular
  // file.
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still there";
  EXPECT_TRUE(fs::exists(path("song.mod"))) << "written to a device: the input stays";

  write("target.cmod", {1, 2, 3});
  // Set with chmod because the mode a file gets at creation is reduced by the umask, while chmod's
  // is not.
  ASSERT_EQ(::chmod(path("target.cmod").c_str(), 0664), 0);
  fs::create_symlink("target.cmod", dir_ / "link.cmod");
  // The child inherits this mask. Under 077 a new file gets 0666 & ~077 = 0600, which differs from
  // the 0664 of the replaced one, so the two rules can be told apart. The old mask returns before
  // any assertion could leave the test.
  mode_t old = ::umask(077);
  // -f is needed because the target exists, and -k because the next command reads song.mod again.
  r = RunProgram(kModpack, {"-k", "-f", path("song.mod"), path("link.cmod")});
  auto fresh = RunProgram(kModpack, {"-k", path("song.mod"), path("new.cmod")});
  ::umask(old);
  EXPECT_EQ(r.status, 0) << r.err;
  // The link must survive and the new bytes must be in the file it points to. Replacing the link
  // itself would leave target.cmod with its three old bytes.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.cmod"));
  EXPECT_EQ(hostfiles::ReadAll(path("target.cmod")), cmod::Pack(mod, false));
  ASSERT_EQ(::stat(path("target.cmod").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u) << "the replaced file's permissions";
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  ASSERT_EQ(::stat(path("new.cmod").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file's from the umask";
}

}  // namespace
