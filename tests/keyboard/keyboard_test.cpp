// The keyboard library on the emulated PC, driven by scripts: held keys, the last make code,
// the BIOS buffer still filling behind it, and the vector given back.
#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "host/input/input_script.h"
#include "host/input/script_player.h"
#include "pc/machine.h"
#include "runtime/session.h"
#include "support/bios_keys.h"

namespace {

class KeyboardLibrary : public ::testing::Test {
 protected:
  KeyboardLibrary() : session_(machine_) {}
  // The body runs before the members are destroyed, so the handler a test left installed comes out
  // while the session and machine still exist.
  ~KeyboardLibrary() override { RemoveKeyboard(); }

  void play(const char* script) {
    std::istringstream in(script);
    events_ = host::ParseScript(in, "test");
    player_.emplace(machine_, events_);
  }
  // Takes an absolute machine time, not a step, so the calls within a test must go upwards.
  void runTo(double seconds) {
    machine_.advanceTo(static_cast<pc::Nanos>(seconds * pc::kNanosPerSecond));
  }
  std::vector<pc::KeyStroke> biosKeys() { return testsupport::TakeBiosKeys(machine_); }

  // Order matters: members are destroyed from the last up, so the player goes before the events
  // and the machine it was built from.
  pc::Machine machine_;
  rt::Session session_;
  std::vector<host::ScriptEvent> events_;
  std::optional<host::ScriptPlayer> player_;
};

TEST_F(KeyboardLibrary, HeldKeysFollowTheScriptAndTheBiosBufferStillFills) {
  InstallKeyboard();
  play("1 down up\n2 down space\n3 up up\n4 up space\n5 a\n");
  // Each look falls half a second away from the script's events, so no check depends on the exact
  // moment of a key. Releases leave the last make code alone: at 3.5 Up has been let go, yet Space
  // stays the last. The bare "a" is a tap, already released by 5.5, so only the last code shows
  // it.
  struct Look {
    double at;
    bool up, space, a;
    std::uint8_t last;
  } looks[] = {
      {0.5, false, false, false, 0},
      {1.5, true, false, false, scan::kUp},
      {2.5, true, true, false, scan::kSpace},
      {3.5, false, true, false, scan::kSpace},
      {4.5, false, false, false, scan::kSpace},
      {5.5, false, false, false, scan::kA},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.at);
    runTo(l.at);
    EXPECT_EQ(KeyDown(scan::kUp), l.up);
    EXPECT_EQ(KeyDown(scan::kSpace), l.space);
    EXPECT_EQ(KeyDown(scan::kA), l.a);
    EXPECT_EQ(LastMakeCode(), l.last);
  }
  // One stroke per press and none for releases; the arrow has no character, hence its 0.
  EXPECT_EQ(biosKeys(), (std::vector<pc::KeyStroke>{{0x48, 0}, {0x39, ' '}, {0x1E, 'a'}}));
}

TEST_F(KeyboardLibrary, ShiftedGreyKeysHoldNoShift) {
  InstallKeyboard();
  // The keyboard itself wraps grey keys in a made-up Shift, E0 2A, before the real code E0 4B.
  // Only the E0 prefix tells it from the left Shift key, whose plain 2A is sent below.
  machine_.keyboardController().send(std::vector<std::uint8_t>{0xE0, 0x2A, 0xE0, 0x4B});
  runTo(0.1);
  EXPECT_TRUE(KeyDown(scan::kLeft));
  EXPECT_FALSE(KeyDown(scan::kLeftShift));
  machine_.keyboardController().send(std::vector<std::uint8_t>{0x2A});
  runTo(0.95);
  EXPECT_TRUE(KeyDown(scan::kLeftShift)) << "a real Shift is held";
}

TEST_F(KeyboardLibrary, RemovingGivesTheVectorBack) {
  InstallKeyboard();
  play("1 down left\n3 up left\n");
  runTo(2);
  EXPECT_TRUE(KeyDown(scan::kLeft));
  RemoveKeyboard();
  EXPECT_FALSE(KeyDown(scan::kLeft)) << "nothing held without the handler";
  runTo(4);
  EXPECT_EQ(LastMakeCode(), scan::kLeft) << "the handler is gone: the release went past it";
  EXPECT_EQ(biosKeys(), (std::vector<pc::KeyStroke>{{0x4B, 0}}));
  // Removal kept the last make code; only a new install sets it back to 0.
  InstallKeyboard();
  EXPECT_FALSE(KeyDown(scan::kLeft));
  EXPECT_EQ(LastMakeCode(), 0);
}

}  // namespace
