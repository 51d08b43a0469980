// Each program's --help: the binary's own name (lower case) in the usage line and the examples,
// examples that fit the program (sound or pictures), and headless examples that, run as given,
// take the program to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_dir.h"
#include "support/run_on_emulated_pc.h"

namespace progtest {
namespace {

namespace fs = std::filesystem;

struct Program {
  const char* path;
  bool sound;     // plays sound
  bool pictures;  // shows graphics
};

const Program kPrograms[] = {
    {SCROLL640_PATH, false, true}, {BLOCKSCROLL_PATH, false, true}, {SHAPES_PATH, false, true},
    {MOUSEDEMO_PATH, false, true}, {PALFADE_PATH, false, true},     {SCRSTATE_PATH, false, true},
    {BLITTO_PATH, false, true},    {TUNEPLAY_PATH, true, false},    {PLAYMOD_PATH, true, false},
};

std::string Name(const Program& p) {
  return fs::path(p.path).filename().string();
}

// The command lines of the help's examples, each as its words.
std::vector<std::vector<std::string>> Examples(const std::string& help, const std::string& name) {
  std::vector<std::vector<std::string>> examples;
  std::size_t from = help.find("\nExamples:\n");
  std::size_t to = help.find("\n\n", from + 1);
  if (from == std::string::npos || to == std::string::npos) return examples;
  std::istringstream lines(help.substr(from, to - from));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + name, 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> example;
    for (std::string word; words >> word;) example.push_back(word);
    examples.push_back(example);
  }
  return examples;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(ProgramHelp, NamesTheLowerCaseBinaryAndShowsExamplesThatFit) {
  for (const Program& p : kPrograms) {
    const std::string name = Name(p);
    SCOPED_TRACE(name);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(name, lower);
    testsupport::RunResult r = testsupport::RunOnEmulatedPc(p.path, {"--help"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nUsage: " + name + " [HOST OPTIONS]"), std::string::npos) << r.out;
    auto examples = Examples(r.out, name);
    ASSERT_GE(examples.size(), 3u) << r.out;
    bool audio = false, cards = false, shots = false, video = false;
    for (const auto& e : examples) {
      EXPECT_EQ(e.front(), name);
      audio = audio || Has(e, "--record-audio");
      cards = cards || Has(e, "--sound");
      shots = shots || Has(e, "--screenshot");
      video = video || Has(e, "--record-video");
    }
    EXPECT_EQ(audio, p.sound);
    EXPECT_EQ(cards, p.sound);
    EXPECT_EQ(shots, p.pictures);
    EXPECT_EQ(video, p.pictures);
  }
}

// Run from a folder that holds nothing of the build: the examples name the data folder by its
// real path. An example that ends by --max-time ends with its status; the others by their
// input, before a limit put in front of them.
TEST_F(ProgramTest, HeadlessExamplesRunAsGivenFromAnyFolderEndTheProgram) {
  for (const Program& p : kPrograms) {
    const std::string name = Name(p);
    testsupport::RunResult help = testsupport::RunOnEmulatedPc(p.path, {"--help"});
    int run = 0;
    for (const auto& e : Examples(help.out, name)) {
      if (!Has(e, "--headless") || Has(e, "|")) continue;
      SCOPED_TRACE(::testing::PrintToString(e));
      const bool limited = Has(e, "--max-time");
      std::vector<std::string> args;
      if (!limited) args = {"--max-time", "60"};
      args.insert(args.end(), e.begin() + 1, e.end());
      testsupport::RunResult r = testsupport::RunOnEmulatedPc(p.path, args, Dir().string());
      EXPECT_EQ(r.status, limited ? 124 : 0) << r.err;
      for (std::size_t i = 1; i + 1 < e.size(); ++i) {
        std::string file = e[i] == "--screenshot"     ? e[i + 1].substr(e[i + 1].find(':') + 1)
                           : e[i] == "--record-audio" ? e[i + 1]
                                                      : "";
        if (!file.empty()) {
          EXPECT_TRUE(fs::is_regular_file(Dir() / file)) << file;
          fs::remove(Dir() / file);
        }
      }
      ++run;
    }
    EXPECT_GE(run, 1) << name;
  }
}

}  // namespace
}  // namespace progtest
