// --sound: the cards and where they sit; anything else is refused with a reason.
#include "host/run/sound_option.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/run_program.h"

namespace {

using host::ParseSoundOption;

// Ports are read as hex without a prefix, and a trailing h is allowed. A card that isn't named
// stays unset in the result, which is how the tests tell it is absent.
TEST(SoundOption, AcceptsTheDocumentedForms) {
  pc::SoundConfig both = ParseSoundOption("gus=240,sb=220:7");
  EXPECT_EQ(both.wavetablePort, 0x240);
  ASSERT_TRUE(both.dmaCard);
  EXPECT_EQ(both.dmaCard->port, 0x220);
  EXPECT_EQ(both.dmaCard->irq, 7);

  pc::SoundConfig sb = ParseSoundOption("sb=280:2");
  EXPECT_FALSE(sb.wavetablePort);
  EXPECT_EQ(sb.dmaCard->port, 0x280);
  EXPECT_EQ(sb.dmaCard->irq, 2);

  EXPECT_EQ(ParseSoundOption("sb=210").dmaCard->irq, 7) << "line 7 when none is given";
  EXPECT_EQ(ParseSoundOption("gus=210h").wavetablePort, 0x210);
  EXPECT_FALSE(ParseSoundOption("gus=260").dmaCard);

  pc::SoundConfig none = ParseSoundOption("none");
  EXPECT_FALSE(none.wavetablePort);
  EXPECT_FALSE(none.dmaCard);
}

TEST(SoundOption, RefusesWhatNoCardCanBe) {
  // Besides ports and interrupt lines outside the choice, the list has a card named twice, two
  // cards at one port, an unknown card, missing values, stray characters and `none` next to a
  // card.
  for (const char* bad : {"", "gus=270", "gus=200", "gus=245", "sb=290", "sb=220:4",
                          "sb=220:", "sb=220:77", "gus=240,gus=250", "sb", "adlib=388", "gus=24x",
                          "gus=240,", "gus=230,sb=230", "none,gus=240"}) {
    EXPECT_THROW(ParseSoundOption(bad), std::invalid_argument) << bad;
  }
}

TEST(SoundOption, BadValueIsOneLineAndStatus2) {
  auto r = testsupport::RunProgram(TESTPROG_PATH, {"--headless", "--sound", "sb=220:4"});
  EXPECT_EQ(r.status, 2);
  // The whole error output is compared, so one more line, such as a usage text, would fail here
  // too.
  EXPECT_EQ(r.err, "TESTPROG: --sound: sb interrupt line '4' must be 2, 3, 5 or 7\n");
}

}  // namespace
