/*
 * Checks the two ways of looking inside a machine: a dump of its state as text and pictures, and a
 * trace of its port accesses. The dump tests set registers through the ports as a program would,
 * then look for the values in the named sections of the text, or for single pixels in the pictures
 * of pages, planes and palette. The trace tests compare the file's lines with ones made by the
 * line formatter, whose own output is pinned by a test at the end. Option parsing and whole
 * program runs are covered for the dump as well.
 */
#include "host/capture/state_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/port_trace.h"
#include "pc/core/dma_controller.h"
#include "pc/sound/gus_card.h"
#include "pc/video/video_bios.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The lines of the section titled `title` (a section runs to the next line that does not
// start with a space).
std::vector<std::string> SectionLines(const std::string& text, const std::string& title) {
  // The title is matched as a prefix and its own line is left out. Asking for "DAC" therefore also
  // returns the lines of "DAC palette", and sections with the same start are joined.
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // An empty line doesn't end a section; inside one it is kept as a line.
    if (!line.empty() && line[0] != ' ')
      inside = line.rfind(title, 0) == 0;
    else if (inside)
      lines.push_back(line);
  }
  return lines;
}

// The value at the end of the line that starts with `key` inside the section titled `title`;
// "" when not found.
std::string Field(const std::string& text, const std::string& title, const std::string& key) {
  // `key` has to include the line's indent, as it is compared from the first column. The first
  // match wins, and the value is what follows the last space, so a value of several words comes
  // back as its last word.
  for (const std::string& line : SectionLines(text, title))
    if (line.rfind(key, 0) == 0) return line.substr(line.find_last_of(' ') + 1);
  return "";
}

// A line of a section containing `needle`.
bool SectionHas(const std::string& text, const std::string& title, const std::string& needle) {
  // Finds the text anywhere in a line, for values that don't stand at its end.
  for (const std::string& line : SectionLines(text, title))
    if (line.find(needle) != std::string::npos) return true;
  return false;
}

class StateDumpTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.File(name); }
  testsupport::TempDir dir_{"state_dump_test"};
};

// Writes a different value to each register where it can, so that a mix-up of two registers shows
// in the text. The machine is never advanced, so the DMA channel still stands at its base address
// and count.
TEST(StateDump, RegistersSetThroughPortsAreReportedByName) {
  pc::Machine m;
  m.out(0x3C4, 0x02);  // map mask
  m.out(0x3C5, 0x0A);
  // A word write does index and data in one go: 04h to 3C4h, 06h to 3C5h.
  m.outw(0x3C4, 0x0604);  // memory mode: chain-4 off
  m.out(0x3CE, 0x08);     // bit mask
  m.out(0x3CF, 0x5A);
  m.outw(0x3CE, 0x0304);  // read map select
  m.outw(0x3D4, 0x2813);  // offset
  m.outw(0x3D4, 0x120C);  // start address high
  m.outw(0x3D4, 0x340D);  // start address low
  // Port 3C0h takes index and data in turn. This read makes the next write an index, whatever came
  // before.
  m.in(0x3DA);            // the attribute flip-flop to its index state
  // 33h is index 13h with bit 5 set, the bit that keeps the screen on.
  m.out(0x3C0, 0x33);     // panning, screen on
  m.out(0x3C0, 0x04);
  m.out(0x3C6, 0x7F);  // pel mask
  // Three data writes fill the entry, after which the index moves on by itself: the dump is
  // expected to show write index 06.
  m.out(0x3C8, 0x05);  // DAC entry 5
  m.out(0x3C9, 0x11);
  m.out(0x3C9, 0x22);
  m.out(0x3C9, 0x33);
  // 34h asks for the low byte and then the high one; 1234h is the 4660 looked for below.
  m.out(0x43, 0x34);  // timer channel 0, mode 2, divisor 1234h
  m.out(0x40, 0x34);
  m.out(0x40, 0x12);
  m.out(0x21, 0xFA);  // master mask
  m.out(0x0A, 0x05);  // DMA channel 1 masked
  m.out(0x0B, 0x59);  // channel 1: auto-initialise, out of memory
  // Address and count each go through one 8-bit port in two halves. Clearing the flip-flop makes
  // the next byte a low one; without that 1234h could end up as 3412h.
  m.out(0x0C, 0x00);  // flip-flop clear
  m.out(0x02, 0x34);  // channel 1 address 1234h
  m.out(0x02, 0x12);
  m.out(0x03, 0xFF);  // count 01FFh
  m.out(0x03, 0x01);
  m.out(0x83, 0x07);   // page
  m.out(0x0A, 0x01);   // unmasked
  // The card's ports: 342h picks the voice, 343h the register, 344h takes a word and 345h a byte.
  // The voice stays selected for the three registers that follow.
  m.out(0x342, 3);     // wavetable voice 3
  m.out(0x343, 0x0C);  // pan 11
  m.out(0x345, 11);
  m.out(0x343, 0x01);  // frequency 0400h
  m.outw(0x344, 0x0400);
  m.out(0x343, 0x00);  // voice control: running, looping
  m.out(0x345, 0x08);
  m.out(0x22C, 0x40);  // DSP time constant
  m.out(0x22C, 0xA5);
  // An empty handler is enough, since the dump reports only that the vector was set and how often.
  m.setVector(0x1C, [](pc::Registers&) {});

  std::string text = host::DescribeMachine(m);
  EXPECT_EQ(Field(text, "sequencer", "  02 map mask"), "0a") << text;
  EXPECT_EQ(Field(text, "sequencer", "  04 memory mode"), "06");
  EXPECT_EQ(Field(text, "graphics controller", "  08 bit mask"), "5a");
  EXPECT_EQ(Field(text, "graphics controller", "  04 read map select"), "03");
  EXPECT_EQ(Field(text, "CRTC", "  13 offset"), "28");
  EXPECT_EQ(Field(text, "CRTC", "  0c start address high"), "12");
  EXPECT_EQ(Field(text, "CRTC", "  0d start address low"), "34");
  EXPECT_EQ(Field(text, "attribute controller", "  13 horizontal pixel panning"), "04");
  EXPECT_EQ(Field(text, "DAC", "  pel mask"), "7f");
  EXPECT_TRUE(SectionHas(text, "DAC palette", "  05 11 22 33"));
  EXPECT_TRUE(SectionHas(text, "DAC", "write index 06"));
  EXPECT_EQ(Field(text, "display", "  start address register"), "1234");
  EXPECT_EQ(Field(text, "display", "  chain-4"), "no");
  // The register holds 4, which the dump gives as 2 pixels: two steps to a pixel.
  EXPECT_TRUE(SectionHas(text, "display", "panning 2 pixels"));
  // Offset 28h is 40, which makes 80 addresses a row, and with four planes 320 pixels.
  EXPECT_TRUE(SectionHas(text, "display", "row 80 addresses (320 pixels)"));
  EXPECT_EQ(Field(text, "interval timer", "  mode"), "2");
  EXPECT_TRUE(SectionHas(text, "interval timer", "divisor 4660 "));
  EXPECT_TRUE(SectionHas(text, "interrupt controllers", "master mask fa"));
  // The next address joins page and offset: page 07h and 1234h give 71234h.
  EXPECT_TRUE(SectionHas(text, "DMA channels",
                         "  1 unmasked mode 59 (out of memory, auto-initialise) page 07 address "
                         "1234 (base 1234) count 01ff (base 01ff) next at 71234"));
  EXPECT_TRUE(SectionHas(text, "DMA channels", "  0 masked"));
  EXPECT_TRUE(SectionHas(text, "wavetable card at 240", "voice  3 running control 08 8-bit loop"));
  EXPECT_TRUE(SectionHas(text, "wavetable card at 240", "frequency 0400"));
  EXPECT_EQ(Field(text, "wavetable card at 240", "  voice  3"), "11");  // pan ends the line
  EXPECT_TRUE(SectionHas(text, "DMA card's DSP at 220", "time constant a5"));
  EXPECT_TRUE(SectionHas(text, "interrupt vectors set since power-on", "  1c set 1 time"));
  // A vector nobody set must not be listed.
  EXPECT_FALSE(SectionHas(text, "interrupt vectors set since power-on", "  08 set"));
}

TEST(StateDump, APowerOnMachineSetsNoVectors) {
  pc::Machine m;
  std::string text = host::DescribeMachine(m);
  // Whatever vectors the machine has from the start don't count as set.
  EXPECT_TRUE(SectionHas(text, "interrupt vectors set since power-on", "  none")) << text;
  EXPECT_NE(text.find("virtual time 0.000000000 s\nframe 0\n"), std::string::npos);
}

TEST(StateDump, PagesFollowTheOffsetRegisterAndPlanesShowTheirBytes) {
  pc::Machine m;
  m.videoBios().setMode(pc::VideoBios::kGraphicsMode);
  m.outw(0x3D4, 0x2813);  // 80 addresses a row: 320 pixels
  m.out(0x3C8, 0x07);
  m.out(0x3C9, 0x3F);
  m.out(0x3C9, 0x00);
  m.out(0x3C9, 0x00);
  // Page 1, row 3, pixel 5: address 16000 + 3 * 80 + 1, plane 1.
  m.vga().planes().setPlaneByte(1, 16000 + 3 * 80 + 1, 7);
  const pc::Vga& vga = m.vga();
  // A page takes 80 * 200 = 16,000 addresses, so the 65,536 of a plane hold four whole pages and
  // page 1 starts at 16,000.
  EXPECT_EQ(host::PageCount(vga), 4);
  pc::Frame page = host::PagePicture(vga, 1);
  ASSERT_EQ(page.width, 320);
  ASSERT_EQ(page.height, 200);
  // Pixel 5 is address 1 of its row, plane 1. Its neighbour, pixel 4, has the same address in
  // plane 0, so a mix-up of planes would colour the wrong one.
  EXPECT_EQ(page.pixel(5, 3)[0], 0xFF);
  EXPECT_EQ(page.pixel(5, 3)[1], 0);
  EXPECT_EQ(page.pixel(4, 3)[0], 0);
  EXPECT_EQ(host::PagePicture(vga, 0).pixel(5, 3)[0], 0);
  pc::Frame plane = host::PlanePicture(vga, 1);
  ASSERT_EQ(plane.width, 256);
  // Plane pictures show one byte a pixel, 256 to a row: address 16,241 is column 113 of row 63.
  int a = 16000 + 3 * 80 + 1;
  EXPECT_EQ(plane.pixel(a % 256, a / 256)[0], 0xFF);
  EXPECT_EQ(host::PlanePicture(vga, 0).pixel(a % 256, a / 256)[0], 0);
  pc::Frame palette = host::PalettePicture(vga);
  // Each entry is four pixels wide, so entry 7 covers columns 28 to 31 and column 32 already
  // belongs to entry 8. Row 31 is checked for the height of the block.
  EXPECT_EQ(palette.pixel(7 * 4, 0)[0], 0xFF);
  EXPECT_EQ(palette.pixel(7 * 4 + 3, 31)[0], 0xFF);
  EXPECT_EQ(palette.pixel(8 * 4, 0)[0], vga.state().dacRgb[8 * 3]);
}

TEST_F(StateDumpTest, WritesTheTextAndThePicturesIntoANewFolder) {
  pc::Machine m;
  m.videoBios().setMode(pc::VideoBios::kGraphicsMode);
  // Neither `a` nor `b` exists yet, so the dump has to make both.
  std::string folder = path("a/b");
  host::WriteStateDump(m, folder);
  for (const char* name : {"state.txt", "palette.png", "plane0.png", "plane3.png", "page0.png"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / name)) << name;
  std::ifstream in(fs::path(folder) / "state.txt");
  std::stringstream text;
  text << in.rdbuf();
  // Holds only while writing the dump leaves the machine as it was, since the text is made anew
  // here.
  EXPECT_EQ(text.str(), host::DescribeMachine(m));
  // Nothing else: no temporary file left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
  // Six files come with any dump, state.txt, palette.png and the four planes, and then one picture
  // for each page.
  EXPECT_EQ(files, 6 + host::PageCount(m.vga()));
}

TEST_F(StateDumpTest, OptionParsing) {
  // `time` is compared only where `ok` is set; there nullopt stands for `exit`.
  struct Case {
    std::string text;
    bool ok;
    std::optional<pc::Nanos> time;
  };
  // Makes the path of the fourth case an ordinary file. The text of that option is well formed, so
  // its refusal shows that the parser looks at the disk.
  std::ofstream(path("file")) << "x";
  for (const Case& c : std::vector<Case>{
           {"1.5:" + path("d"), true, pc::kNanosPerSecond * 3 / 2},
           {"exit:" + path("d"), true, std::nullopt},
           {"0:" + path("d"), true, 0},
           {"1.5:" + path("file"), false, {}},
           {"soon:" + path("d"), false, {}},
           {"1.5:", false, {}},
           {"nocolon", false, {}},
       }) {
    if (c.ok) {
      host::StateDumpRequest r = host::ParseStateDump(c.text);
      EXPECT_EQ(r.time, c.time) << c.text;
    } else {
      EXPECT_THROW(host::ParseStateDump(c.text), host::StateDumpError) << c.text;
    }
  }
}

TEST_F(StateDumpTest, AFileInPlaceOfTheFolderIsRefusedBeforeTheRun) {
  std::ofstream(path("file")) << "x";
  auto r = testsupport::RunProgram(TESTPROG_PATH,
                                   {"--headless", "--dump-state", "exit:" + path("file")});
  // Status 2 is also what a screenshot path in a missing folder gives.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("exists and is not a folder"), std::string::npos) << r.err;
}

TEST_F(StateDumpTest, ARunDumpsAtATimeAndAtExit) {
  // The run is cut off at 1 s, so of the three requests the one for 5 s never comes due. Its
  // folder must not appear, and the error output has to say so.
  auto r = testsupport::RunProgram(
      GFXPROG_PATH, {"--headless", "--max-time", "1", "--dump-state", "0.5:" + path("half"),
                     "--dump-state", "exit:" + path("end"), "--dump-state", "5:" + path("late")});
  std::ifstream in(fs::path(path("half")) / "state.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "virtual time 0.500000000 s");
  EXPECT_TRUE(fs::is_regular_file(fs::path(path("end")) / "state.txt"));
  EXPECT_FALSE(fs::exists(path("late")));
  EXPECT_NE(r.err.find("--dump-state: '" + path("late") + "' not written"), std::string::npos)
      << r.err;
}

TEST(PortTraceOption, ParsesListsAndRanges) {
  host::PortTraceRequest r = host::ParsePortTrace("3c0-3c2,3DA,21:t.txt");
  EXPECT_EQ(r.path, "t.txt");
  // Three ports from the range and two single ones. Digits are hex in either case, so 21 is port
  // 21h.
  EXPECT_EQ(r.ports.count(), 5u);
  for (unsigned p : {0x3C0u, 0x3C1u, 0x3C2u, 0x3DAu, 0x21u}) EXPECT_TRUE(r.ports[p]) << p;
  // In turn: no path, no ports, no colon, a range that runs backwards, a port above FFFFh, a
  // letter that is no hex digit, an empty item and a minus sign in front.
  for (const char* bad : {"3c0:", ":t.txt", "3c0", "3c2-3c0:t.txt", "10000:t.txt", "3cg:t.txt",
                          "3c0,,3c1:t.txt", "-3c0:t.txt"})
    EXPECT_THROW(host::ParsePortTrace(bad), host::PortTraceError) << bad;
}

TEST_F(StateDumpTest, TraceOfAKnownSequenceIncludingTheDirectPaths) {
  pc::Machine m;
  std::string file = path("trace.txt");
  {
    host::PortTrace trace(m, host::ParsePortTrace("3c4-3c5,3c8-3c9,3da:" + file));
    // Moves the clock off zero, so that the time in the file's first line can be told from a
    // default.
    m.advanceTo(pc::kNanosPerSecond);
    m.out(0x3C8, 0x10);  // direct write path
    m.out(0x3C9, 0x3F);
    m.out(0x21, 0xFF);                  // not traced
    m.outw(0x3C4, 0x0F02);              // a word access
    // A word at 3C3h also covers 3C4h, which is in the list, so the whole access is recorded under
    // 3C3h.
    m.outw(0x3C3, 0x0102);              // its high byte's port is traced
    std::uint8_t status = m.in(0x3DA);  // direct read path
    // Has to come before the file is read, so that the lines are in it.
    trace.finish();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The fields are: write or read, word or byte, port, value. The write to 21h is absent because
    // that port wasn't asked for.
    pc::PortAccess expected[] = {{true, false, 0x3C8, 0x10},
                                 {true, false, 0x3C9, 0x3F},
                                 {true, true, 0x3C4, 0x0F02},
                                 {true, true, 0x3C3, 0x0102},
                                 {false, false, 0x3DA, status}};
    std::istringstream lines(text.str());
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
      // An ASSERT, because a surplus line would read past the end of `expected`.
      ASSERT_LT(n, std::size(expected)) << text.str();
      // Both lines are compared from the first space on, which leaves out the time: the expected
      // ones are made with time 0. The time is checked once, on the first line, further down.
      std::string tail = line.substr(line.find(' ') + 1);
      std::string want = host::PortTraceLine(0, expected[n]);
      EXPECT_EQ(tail + "\n", want.substr(want.find(' ') + 1)) << line;
      ++n;
    }
    EXPECT_EQ(n, std::size(expected)) << text.str();
    EXPECT_EQ(trace.lines(), std::size(expected));
    EXPECT_EQ(text.str().substr(0, 12), "1.000000000 ");
  }
  // Finished: the bus is no longer watched.
  m.out(0x3C8, 0);
  std::ifstream again(file);
  std::string all((std::istreambuf_iterator<char>(again)), {});
  // Still the five lines from above; the write to 3C8h, a traced port, added none.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);
}

// Seconds have nine decimals, the operation is padded to four characters so that the ports line
// up, and a value has two hex digits for a byte or four for a word.
TEST(PortTrace, LineFormat) {
  EXPECT_EQ(host::PortTraceLine(1'500'000'123, {true, false, 0x3C9, 0x3F}),
            "1.500000123 out  03c9 3f\n");
  EXPECT_EQ(host::PortTraceLine(7, {false, false, 0x3DA, 0x09}), "0.000000007 in   03da 09\n");
  EXPECT_EQ(host::PortTraceLine(0, {true, true, 0x3C4, 0x0F02}), "0.000000000 outw 03c4 0f02\n");
  EXPECT_EQ(host::PortTraceLine(0, {false, true, 0x244, 0x1234}), "0.000000000 inw  0244 1234\n");
}

}  // namespace
