// Held keys in scripts and `--keys`: the codes a program's int 09h handler reads at port 60h,
// at their times, and what the BIOS buffer gets from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/input/input_script.h"
#include "host/input/script_player.h"
#include "pc/machine.h"
#include "support/bios_keys.h"

namespace {

using Codes = std::vector<std::pair<double, std::uint8_t>>;  // seconds, byte

// What one playback gave: the bytes seen at port 60h with their times, and the keys left in the
// BIOS buffer afterwards.
struct Played {
  Codes codes;
  std::vector<pc::KeyStroke> keys;
};

// Plays the events on a fresh machine with a hook on int 09h. The hook notes the byte at port 60h
// and then calls the saved BIOS handler, which has to run for the buffer to get its keys. Playback
// stops at 5 s, so a case with a later event would lose it.
Played Play(std::vector<host::ScriptEvent> events) {
  // The sort has to be stable: a down and an up at the same time must stay in the order they were
  // given.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
  pc::Machine m;
  Played out;
  pc::InterruptHandler bios = m.vector(0x09);
  m.setVector(0x09, [&](pc::Registers& regs) {
    // The integer division drops everything below a millisecond before the value becomes seconds,
    // so 1,500,000,000 ns gives 1500 and then 1.5. That lets the tables compare times for exact
    // equality.
    out.codes.emplace_back(static_cast<double>(m.now() / pc::kNanosPerMilli) / 1000, m.in(0x60));
    bios(regs);
  });
  {
    host::ScriptPlayer player(m, events);
    m.advanceTo(5 * pc::kNanosPerSecond);
  }
  out.keys = testsupport::TakeBiosKeys(m);
  return out;
}

// The name "test" is what error messages put before the line number, as in "test:1:".
std::vector<host::ScriptEvent> Script(const char* text) {
  std::istringstream in(text);
  return host::ParseScript(in, "test");
}

// A release is the press code plus 0x80, so 0x48 comes back as 0xC8, and an 0xE0 prefix arrives as
// a byte of its own. "down A" means just the physical key and types 'a', while a plain "A" is
// wrapped in a left shift (0x2A, 0xAA) and types 'A'. An "up" without its "down" sends the release
// code and leaves no key.
TEST(HeldKeys, ScriptLinesGiveTheseCodesAndKeys) {
  struct Case {
    const char* script;
    Codes codes;
    std::vector<pc::KeyStroke> keys;
  } cases[] = {
      {"1 down up\n1.5 up up", {{1, 0xE0}, {1, 0x48}, {1.5, 0xE0}, {1.5, 0xC8}}, {{0x48, 0}}},
      {"1 down a\n2 up a", {{1, 0x1E}, {2, 0x9E}}, {{0x1E, 'a'}}},
      {"1 down A\n1 up A", {{1, 0x1E}, {1, 0x9E}}, {{0x1E, 'a'}}},
      {"1 a", {{1, 0x1E}, {1, 0x9E}}, {{0x1E, 'a'}}},
      {"1 A", {{1, 0x2A}, {1, 0x1E}, {1, 0x9E}, {1, 0xAA}}, {{0x1E, 'A'}}},
      {"1 key plus", {{1, 0x2A}, {1, 0x0D}, {1, 0x8D}, {1, 0xAA}}, {{0x0D, '+'}}},
      {"1 down space\n1 down left\n2 up space\n3 up left",
       {{1, 0x39}, {1, 0xE0}, {1, 0x4B}, {2, 0xB9}, {3, 0xE0}, {3, 0xCB}},
       {{0x39, ' '}, {0x4B, 0}}},
      {"1 down f1\n1 up f1\n2 esc",
       {{1, 0x3B}, {1, 0xBB}, {2, 0x01}, {2, 0x81}},
       {{0x3B, 0}, {0x01, 0x1B}}},
      {"1 up a", {{1, 0x9E}}, {}},
      // The keys that change only the BIOS's shift and lock states, held in a script as a
      // recording holds them.
      {"1 down lshift\n1 down a\n2 up a\n2 up lshift",
       {{1, 0x2A}, {1, 0x1E}, {2, 0x9E}, {2, 0xAA}},
       {{0x1E, 'A'}}},
      {"1 down rctrl\n1 down c\n2 up c\n2 up rctrl",
       {{1, 0xE0}, {1, 0x1D}, {1, 0x2E}, {2, 0xAE}, {2, 0xE0}, {2, 0x9D}},
       {{0x2E, 0x03}}},
      {"1 down capslock\n1 up capslock\n2 a",
       {{1, 0x3A}, {1, 0xBA}, {2, 0x1E}, {2, 0x9E}},
       {{0x1E, 'A'}}},
      {"1 down ralt\n1 down x\n2 up x\n2 up ralt",
       {{1, 0xE0}, {1, 0x38}, {1, 0x2D}, {2, 0xAD}, {2, 0xE0}, {2, 0xB8}},
       {{0x2D, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Played p = Play(Script(c.script));
    EXPECT_EQ(p.codes, c.codes);
    EXPECT_EQ(p.keys, c.keys);
  }
}

TEST(HeldKeys, KeyListHoldsAKeyForItsSeconds) {
  struct Case {
    const char* list;
    Codes codes;
  } cases[] = {
      {"1:up/0.5", {{1, 0xE0}, {1, 0x48}, {1.5, 0xE0}, {1.5, 0xC8}}},
      {"1://0.25", {{1, 0x35}, {1.25, 0xB5}}},
      {"1:/", {{1, 0x35}, {1, 0xB5}}},
      {"1:right/2,2:space", {{1, 0xE0}, {1, 0x4D}, {2, 0x39}, {2, 0xB9}, {3, 0xE0}, {3, 0xCD}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(Play(host::ParseKeyList(c.list)).codes, c.codes);
  }
}

TEST(HeldKeys, MalformedHeldKeysNameTheProblem) {
  struct Case {
    bool keyList;
    const char* text;
    const char* message;
  } cases[] = {
      {false, "1 down", "test:1: 'down' takes one key name"},
      {false, "1 up a b", "test:1: 'up' takes one key name"},
      {false, "1 down nokey", "test:1: unknown key 'nokey'"},
      {true, "1:up/x", "item 1: held for 'x' is not a time"},
      {true, "1:nokey/1", "item 1: unknown key 'nokey'"},
  };
  // One loop serves both parsers. Scripts report a name and line, key lists an item number counted
  // from 1, and the expected text need only occur somewhere in the message.
  for (const Case& c : cases) {
    try {
      if (c.keyList) {
        host::ParseKeyList(c.text);
      } else {
        Script(c.text);
      }
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const host::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
