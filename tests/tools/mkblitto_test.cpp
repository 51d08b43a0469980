/*
 * Tests mkblitto from its parts up to the finished program. The picture is drawn, split into
 * planes, packed into a bitmap record and joined with the palette into one data file; the first
 * tests check these steps directly. The later ones run the built program in a folder of their own
 * and compare its output with the same steps done in the test, which works because drawing the
 * picture gives the same result each time. They also cover failed writes, links beside the output
 * and the examples in the help text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dcl/explode.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/images/bitmap_record.h"
#include "tools/images/planar.h"
#include "tools/mkblitto/data_file.h"
#include "tools/mkblitto/picture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(BlittoPicture, HasHolesManyEntriesAndKeepsOffTheBackground) {
  const blitto::Picture pic = blitto::DrawPicture();
  ASSERT_EQ(pic.pixels.size(), static_cast<std::size_t>(blitto::kWidth * blitto::kHeight));
  std::set<int> used(pic.pixels.begin(), pic.pixels.end());
  EXPECT_GE(used.size(), 150u);
  // Entry 0 is what the test counts as a hole further down, so it has to occur.
  EXPECT_TRUE(used.count(0));
  EXPECT_FALSE(used.count(blitto::kBackgroundEntry));
  // Holes inside the picture too, not only around its corners.
  int innerHoles = 0;
  // Looks at 80 columns by 60 rows, 4800 pixels well inside the 120 by 100 picture, of which more
  // than 100 must be holes.
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 100; ++x)
      innerHoles += pic.pixels[static_cast<std::size_t>(y * 120 + x)] == 0;
  EXPECT_GT(innerHoles, 100);
  // Palette parts are the 6-bit values of the VGA, 0 to 63, not 0 to 255.
  for (std::uint8_t c : pic.palette) EXPECT_LE(c, 63);
}

TEST(BlittoPicture, PlanarBlocksHoldEveryFourthColumn) {
  // 8x2 pixels numbered row by row.
  Bytes pixels(16);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
  // The first plane has columns 0 and 4 of row 0 (pixels 0, 4), then of row 1 (8, 12); the next
  // plane starts one column further on.
  EXPECT_EQ(images::ToPlanar(pixels, 8, 2),
            (Bytes{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
}

TEST(BlittoData, RecordFitsBeforeThePaletteAndExpandsToThePicture) {
  const blitto::Picture pic = blitto::DrawPicture();
  const Bytes planar = images::ToPlanar(pic.pixels, blitto::kWidth, blitto::kHeight);
  const Bytes record = images::BitmapRecord(blitto::kWidth / 4, blitto::kHeight, planar);
  const Bytes file = blitto::DataFile(record, pic.palette);
  // The palette sits at a fixed offset, 5476, so the record may fill the space before it but not
  // pass it.
  ASSERT_LE(record.size(), 5476u);
  ASSERT_EQ(file.size(), 5476u + 768u);
  // The width is stored as bytes per row of one plane: 120 pixels / 4 = 30.
  EXPECT_EQ(file[0], 30);
  EXPECT_EQ(file[1], 100);
  // The length is stored low byte first: E8h, 03h would be 1000. It counts the compressed data
  // without the four header bytes.
  std::size_t length = file[2] | file[3] << 8;
  EXPECT_EQ(length, record.size() - 4);
  dcl::Status status;
  EXPECT_EQ(dcl::ExplodeBuffer(std::span(file).subspan(4, length), &status), planar);
  EXPECT_EQ(status, dcl::Status::kOk);
  EXPECT_EQ(Bytes(file.begin() + 5476, file.end()), Bytes(pic.palette.begin(), pic.palette.end()));
}

TEST(BlittoData, RefusesWhatTheFileCannotHold) {
  const std::array<std::uint8_t, 768> palette{};
  // One byte more than fits is refused; exactly 5476, on the next line, is accepted.
  EXPECT_THROW(blitto::DataFile(Bytes(5477, 0), palette), blitto::DataError);
  EXPECT_NO_THROW(blitto::DataFile(Bytes(5476, 0), palette));
  EXPECT_THROW(images::BitmapRecord(0, 10, Bytes{}), images::RecordError);
  // Two bytes by two rows in four planes take 16 bytes, so 15 is one short.
  EXPECT_THROW(images::BitmapRecord(2, 2, Bytes(15)), images::RecordError);
}

class MkblittoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("mkblitto-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  // GoogleTest calls this even after a failed ASSERT in the test body, so the folder goes in that
  // case too.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(MkblittoRun, WritesTheWholeFileAndNothingElse) {
  auto run = testsupport::RunProgram(MKBLITTO_PATH, {"--output", (dir / "OUT.DAT").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes bytes = testsupport::ReadBytes((dir / "OUT.DAT").string());
  const blitto::Picture pic = blitto::DrawPicture();
  const Bytes planar = images::ToPlanar(pic.pixels, blitto::kWidth, blitto::kHeight);
  EXPECT_EQ(bytes, blitto::DataFile(images::BitmapRecord(30, 100, planar), pic.palette));
  // The folder was empty before the run, so one entry means the output alone, with no temporary
  // left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(MkblittoRun, NamesTheFileItCannotWriteAndLeavesNoTemporary) {
  // The parent folder does not exist, so the write has to fail; the program must neither create it
  // nor leave anything in `dir`.
  const fs::path target = dir / "missing-folder" / "BLITTO.DAT";
  auto run = testsupport::RunProgram(MKBLITTO_PATH, {"--output", target.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(target.string()), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(dir));
}

// A name planted beside the output (the old fixed temporary name, as a link to another file) is
// neither followed nor used: the temporary file's name is unique and made exclusively.
TEST_F(MkblittoRun, APlantedLinkBesideTheOutputIsNotFollowed) {
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "keep me";
  for (const char* planted : {"BLITTO.DAT.tmp", "BLITTO.DAT.XXXXXX"})
    fs::create_symlink(victim, dir / planted);
  auto run = testsupport::RunProgram(MKBLITTO_PATH, {"--output", (dir / "BLITTO.DAT").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testsupport::ReadText(victim.string()), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir / "BLITTO.DAT"));
  EXPECT_EQ(fs::file_size(dir / "BLITTO.DAT"), blitto::kPaletteOffset + blitto::kPaletteSize);
  // The four are the victim, the two planted links and the output.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

TEST_F(MkblittoRun, DashWritesTheFileToStandardOutputAlone) {
  auto run = testsupport::RunProgram(MKBLITTO_PATH, {"--output", "-"}, dir.string());
  ASSERT_EQ(run.status, 0) << run.err;
  const blitto::Picture pic = blitto::DrawPicture();
  const Bytes planar = images::ToPlanar(pic.pixels, blitto::kWidth, blitto::kHeight);
  // The output is binary, so this also shows that no message is mixed into it.
  EXPECT_EQ(Bytes(run.out.begin(), run.out.end()),
            blitto::DataFile(images::BitmapRecord(30, 100, planar), pic.palette));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(MkblittoHelp, DescribesTheOutputOption) {
  auto run = testsupport::RunProgram(MKBLITTO_PATH, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--output"), std::string::npos);
}

// The help's examples, run in that order from an empty folder as they are given: each names a
// program beside mkblitto, and blitto (headless, keys ending its six runs) shows what mkblitto
// wrote.
TEST_F(MkblittoRun, HelpExamplesRunFromAnyFolder) {
  const std::string help = testsupport::RunProgram(MKBLITTO_PATH, {"--help"}).out;
  const std::size_t from = help.find("\nExamples:\n");
  ASSERT_NE(from, std::string::npos) << help;
  // 11 is the length of the heading with both its newlines, so reading starts at the first
  // example.
  std::istringstream lines(help.substr(from + 11));
  int run = 0;
  // The list ends at the first line not indented by two spaces, or at the end of the help.
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
    // The command, then two spaces or more before what it does.
    std::string command = line.substr(2, line.find("  ", 2) - 2);
    // A line indented deeper continues the description above it and holds no command: with four
    // spaces the search finds its gap at once and the command comes out empty.
    if (command.empty() || command[0] == ' ') continue;
    SCOPED_TRACE(command);
    std::istringstream words(command);
    std::vector<std::string> args;
    // Splits at white space only; quotes in an example would not be understood as a shell does.
    for (std::string word; words >> word;) args.push_back(word);
    const fs::path program = fs::path(MKBLITTO_PATH).parent_path() / args.front();
    ASSERT_TRUE(fs::is_regular_file(program)) << "no program " << program;
    args.erase(args.begin());
    // The example as printed would open a window and wait for keys, so these options go in front
    // of its own arguments.
    if (program.filename() == "blitto")
      args.insert(args.begin(), {"--headless", "--keys", "1:a,2:a,3:a,6:a,8:a,10:a"});
    // The examples share one folder, so a later one finds the file an earlier one wrote.
    auto r = testsupport::RunProgram(program.string(), args, dir.string());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ++run;
  }
  // Without this count, a change in the help's layout could leave the loop with nothing to run and
  // the test would still pass.
  EXPECT_EQ(run, 2) << help;
  EXPECT_TRUE(fs::is_regular_file(dir / "BLITTO.DAT"));
}

}  // namespace
