// The module player with a view into the hardware: a state dump and a port trace show the card
// at work and leave the run as it was, sound and all.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_on_emulated_pc.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(HardwareView, DumpsAndTracesShowTheCardsAndChangeNothingOfTheRun) {
  const std::string dir = fs::path(DEMO_MODULE_PATH).parent_path().string();
  const std::string demo = fs::path(DEMO_MODULE_PATH).filename().string();
  testsupport::TempDir out("hardware_view");
  struct Card {
    const char* option;
    const char* ports;                                  // the card's own
    const char* atWork;                                 // in the dump while the music plays
    const char* access;                                 // one the player makes
    std::vector<std::pair<unsigned, unsigned>> ranges;  // `ports` as numbers
  } cards[] = {
      {"sb=220:7",
       "0-f,220-22f",
       "  transfer playing\n",
       " out  022c d1\n",  // speaker on
       {{0x0, 0xF}, {0x220, 0x22F}}},
      {"gus=240",
       "240-24f,340-34f",
       " running control 08 8-bit loop position ",
       " out  0343 4c\n",  // the reset register selected
       {{0x240, 0x24F}, {0x340, 0x34F}}},
  };
  for (const Card& card : cards) {
    SCOPED_TRACE(card.option);
    std::string plain = out.File("plain.wav"), watched = out.File("watched.wav");
    std::string trace = out.File("trace.txt"), state = out.File("state");
    std::vector<std::string> common = {"--headless", "--sound",    card.option, "--dir",
                                       dir,          "--max-time", "3"};
    auto run = [&](std::vector<std::string> extra, const std::string& wav) {
      std::vector<std::string> args = common;
      args.insert(args.end(), extra.begin(), extra.end());
      args.insert(args.end(), {"--record-audio", wav, "--", demo});
      return testsupport::RunOnEmulatedPc(TUNEPLAY_PATH, args);
    };
    EXPECT_EQ(run({}, plain).status, 124);
    testsupport::RunResult r = run(
        {"--dump-state", "1.5:" + state, "--trace-ports", std::string(card.ports) + ":" + trace},
        watched);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(testsupport::ReadText(plain), testsupport::ReadText(watched))
        << "the dump or the trace changed the sound";
    std::string text = testsupport::ReadText(state + "/state.txt");
    EXPECT_NE(text.find("virtual time 1.500000000 s\n"), std::string::npos) << text;
    EXPECT_NE(text.find(card.atWork), std::string::npos) << text;
    std::string lines = testsupport::ReadText(trace);
    EXPECT_NE(lines.find(card.access), std::string::npos) << lines.substr(0, 2000);
    // Only the ports asked for (a word access shows at its first port, which may be one before).
    std::istringstream in(lines);
    std::string time, direction, port;
    while (in >> time >> direction >> port && in.ignore(64, '\n')) {
      auto p = static_cast<unsigned>(std::stoul(port, nullptr, 16));
      bool asked = false;
      for (auto [first, last] : card.ranges) asked = asked || (p + 1 >= first && p <= last);
      ASSERT_TRUE(asked) << "a port not asked for: " << time << " " << direction << " " << port;
    }
    fs::remove_all(state);
  }
}

}  // namespace
