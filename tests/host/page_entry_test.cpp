// A program's entry in the page's list: the page reads it as JSON, so what a guide says must
// arrive as written, whatever characters it holds.
#include <gtest/gtest.h>

#include "host/program_guide.h"
#include "support/run_program.h"

namespace {

TEST(PageEntry, CarriesTheGuideAsJson) {
  struct Case {
    std::string name;
    host::ProgramGuide guide;
    std::string entry;
  };
  const Case cases[] = {
      {"SCROLL640",
       {.shows = "A 640×400 screen.", .keysTaken = "+ and -: speed"},
       R"({"name": "scroll640", "args": [], "what": "A 640×400 screen.", "keys": "+ and -: speed"})"},
      // The examples' arguments one each; spaces around them are not arguments.
      {"TUNEPLAY",
       {.arguments = " demo.cmod  two ", .shows = "", .keysTaken = ""},
       R"({"name": "tuneplay", "args": ["demo.cmod", "two"], "what": "", "keys": ""})"},
      {"Q",
       {.shows = "say \"hi\"\\now", .keysTaken = "line\nnext\ttab"},
       R"({"name": "q", "args": [], "what": "say \"hi\"\\now", "keys": "line\u000anext\u0009tab"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::PageEntry(rt::ProgramInfo{.name = c.name}, c.guide), c.entry) << c.name;
  }
}

// The web build asks each native program for its entry: one line on standard output, status
// 0, nothing run; the option is the build's, not in --help.
TEST(PageEntry, ProgramPrintsItsOwnAndRunsNothing) {
  auto r = testsupport::RunProgram(TESTPROG_PATH, {"--page-entry"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"({"name": "testprog", "args": [], "what": "", "keys": ""})"
                   "\n");
  EXPECT_EQ(r.err, "");
  auto help = testsupport::RunProgram(TESTPROG_PATH, {"--help"});
  EXPECT_EQ(help.out.find("page-entry"), std::string::npos) << help.out;
}

}  // namespace
