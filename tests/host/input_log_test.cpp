// The input log written as a script and read back: every event the front ends and scripts can
// hand the machine comes back the same, at the same nanosecond.
#include "host/input/input_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/input/key_names.h"
#include "host/input/key_table.h"
#include "host/input/terminal_keys.h"

namespace {

using host::KeyAction;
using host::ScriptEvent;

// A key going down or up. The event keeps a pointer to the row, so the row must outlive it, as
// those of the key table do; the stroke carries the scan code and no character.
ScriptEvent Held(pc::Nanos t, KeyAction action, const host::KeyRow& row) {
  ScriptEvent e;
  e.time = t;
  e.action = action;
  e.row = &row;
  e.key = {row.scan, 0};
  return e;
}

// A complete keystroke with its scan code and character; no table row is set.
ScriptEvent Press(pc::Nanos t, pc::KeyStroke stroke) {
  ScriptEvent e;
  e.time = t;
  e.key = stroke;
  return e;
}

// A mouse event. The position counts for the two kinds of move, the button for press and release.
ScriptEvent Mouse(pc::Nanos t, pc::MouseInput::Kind kind, int x, int y, int button = 0) {
  ScriptEvent e;
  e.time = t;
  e.isKey = false;
  e.mouse = {kind, x, y, button};
  return e;
}

// Compares only the fields that mean something for the kind of event, since the others are not
// part of the written line. Rows are compared by address: reading back must find the very same
// table entry, not one like it.
void ExpectSame(const ScriptEvent& a, const ScriptEvent& b, const std::string& line) {
  EXPECT_EQ(a.time, b.time) << line;
  EXPECT_EQ(a.isKey, b.isKey) << line;
  if (a.isKey) {
    EXPECT_EQ(a.action, b.action) << line;
    EXPECT_EQ(a.key, b.key) << line;
    if (a.action != KeyAction::kPress) {
      EXPECT_EQ(a.row, b.row) << line;
    }
  } else {
    EXPECT_EQ(a.mouse.kind, b.mouse.kind) << line;
    if (a.mouse.kind == pc::MouseInput::Kind::MoveTo ||
        a.mouse.kind == pc::MouseInput::Kind::MoveBy) {
      EXPECT_EQ(a.mouse.x, b.mouse.x) << line;
      EXPECT_EQ(a.mouse.y, b.mouse.y) << line;
    } else {
      EXPECT_EQ(a.mouse.button, b.mouse.button) << line;
    }
  }
}

// Every key the front ends can hold, every key a terminal can type or a script name, every
// kind of mouse event, at times that need all nine decimals.
std::vector<ScriptEvent> EverythingTheHostCanGive() {
  std::vector<ScriptEvent> events;
  pc::Nanos t = 1;
  // Steps the clock by 123,456,789 ns and returns the new time, so the first event falls at
  // 123,456,790 ns. Using t alone afterwards puts a second event at the same moment, which checks
  // that equal times keep their order.
  auto next = [&] { return t += 123'456'789; };
  for (const host::KeyRow& row : host::kKeyTable) {
    if (row.scan == 0) continue;  // no code to send: no front end gives it
    events.push_back(Held(next(), KeyAction::kDown, row));
    events.push_back(Held(t, KeyAction::kUp, row));
    // What the window and the page make of it with each modifier.
    for (int mod :
         {0, int{KMOD_LSHIFT}, int{KMOD_CTRL}, int{KMOD_ALT}, int{KMOD_CAPS}, int{KMOD_NUM}}) {
      // Not every key gives the BIOS a keystroke under every modifier; such a pair adds no event.
      if (auto stroke = host::BiosKeyFor(row, static_cast<Uint16>(mod)))
        events.push_back(Press(next(), *stroke));
    }
  }
  // Each of the 256 byte values is decoded as terminal input of its own; one that decodes to no
  // key adds nothing.
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    for (const pc::KeyStroke& k : host::DecodeTerminalInput(std::string(1, c)).keys)
      events.push_back(Press(next(), k));
  }
  for (const host::KeyRow& row : host::kKeyTable) {
    // The terminal field lists escape sequences separated by spaces, without their leading ESC. A
    // field of "[A OA" would be decoded as ESC [ A and then as ESC O A; the last piece has no
    // space after it and ends the loop.
    for (std::string_view rest = row.terminal; !rest.empty();) {
      std::size_t space = rest.find(' ');
      std::string bytes = "\x1b" + std::string(rest.substr(0, space));
      for (const pc::KeyStroke& k : host::DecodeTerminalInput(bytes).keys)
        events.push_back(Press(next(), k));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  using Kind = pc::MouseInput::Kind;
  events.push_back(Mouse(next(), Kind::MoveTo, 319, 0));
  events.push_back(Mouse(t + 1, Kind::MoveBy, -7, 100000));
  for (int button : {pc::MouseInput::kLeft, pc::MouseInput::kRight, pc::MouseInput::kMiddle}) {
    events.push_back(Mouse(next(), Kind::Press, 0, 0, button));
    events.push_back(Mouse(t, Kind::Release, 0, 0, button));
  }
  // Exactly one day, the same moment the test passes as the end of the run, so an event at the
  // very end must be written too.
  events.push_back(Press(86'400'000'000'000, {0x01, 0x1B}));
  return events;
}

// Each event must take exactly one line after the opening comment, for the loop pairs line and
// event by index to name the culprit when a comparison fails.
TEST(InputLog, WrittenAsAScriptItReadsBackAsTheSameEvents) {
  const std::vector<ScriptEvent> events = EverythingTheHostCanGive();
  std::string text;
  ASSERT_NO_THROW(text = host::ScriptText(events, "PROG", 86'400'000'000'000));
  std::istringstream in(text);
  std::vector<ScriptEvent> back = host::ParseScript(in, "recorded");
  ASSERT_EQ(back.size(), events.size()) << text;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the comment
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::getline(lines, line);
    ExpectSame(events[i], back[i], line);
  }
  // Finding the text at position 0 makes this a test of how the script begins.
  EXPECT_EQ(text.rfind("# The input of a run of PROG", 0), 0u);
  EXPECT_NE(text.find("\n# the run ended at 86400 s of virtual time\n"), std::string::npos);
}

// Times are written in seconds without trailing zeros, yet to the nanosecond: 12'345'678'900
// becomes 12.3456789 and 1 becomes 0.000000001. Each line is also parsed again, so a readable form
// that loses something fails.
TEST(InputLog, LinesAreReadableAndExact) {
  struct Case {
    ScriptEvent event;
    const char* line;
  };
  const host::KeyRow& shift = *host::KeyRowByName("lshift");
  const host::KeyRow& kp7 = *host::KeyRowByName("kp7");
  using Kind = pc::MouseInput::Kind;
  const Case cases[] = {
      {Held(1'500'000'000, KeyAction::kDown, shift), "1.5 down lshift"},
      {Held(2'000'000'001, KeyAction::kUp, kp7), "2.000000001 up kp7"},
      {Held(0, KeyAction::kDown, *host::KeyRowByName("=")), "0 down ="},
      {Press(3'000'000'000, {0x2E, 0x03}), "3 key ctrl+c"},
      {Press(3'000'000'000, {0x2D, 0}), "3 key alt+x"},
      {Press(3'000'000'000, {0x54, 0}), "3 key shift+f1"},
      {Press(3'000'000'000, {0x39, ' '}), "3 key space"},
      {Press(3'000'000'000, {0x04, '#'}), "3 key #"},
      {Mouse(12'345'678'900, Kind::MoveBy, -3, 4), "12.3456789 mouse mickeys -3 4"},
      {Mouse(1, Kind::Release, 0, 0, pc::MouseInput::kMiddle), "0.000000001 mouse release middle"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ScriptLine(c.event), c.line);
    std::istringstream in(std::string(c.line) + "\n");
    auto back = host::ParseScript(in, "line");
    ASSERT_EQ(back.size(), 1u) << c.line;
    ExpectSame(c.event, back[0], c.line);
  }
}

// The limit is inclusive: cutting after 2 keeps 1 and both events at 2 and drops 3 and 5. Cutting
// after 0 empties the log, as all its times are later.
TEST(InputLog, TruncatedAfterATimeKeepsWhatCameByThen) {
  host::InputLog log;
  for (pc::Nanos t : {1, 2, 2, 3, 5}) log.append(Press(t, {0x1E, 'a'}));
  log.truncateAfter(2);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log.events().back().time, 2);
  log.truncateAfter(0);
  EXPECT_TRUE(log.empty());
}

// A modifier may change the character, the scan code or both: ctrl+c turns 'c' into 0x03, shift+f1
// turns scan code 0x3B into 0x54, and alt+x has character 0. Names and modifiers are read in
// either case.
TEST(KeyNames, ModifiersBeforeAKeyAndKeysOnlyHeld) {
  struct Case {
    const char* name;
    int scan, ascii;
  };
  const Case cases[] = {
      {"ctrl+c", 0x2E, 0x03}, {"CTRL+A", 0x1E, 0x01},   {"alt+x", 0x2D, 0}, {"shift+f1", 0x54, 0},
      {"shift+a", 0x1E, 'A'}, {"shift+kp7", 0x47, '7'}, {"kp7", 0x47, '7'}, {"kpenter", 0x1C, '\r'},
  };
  for (const Case& c : cases) {
    auto k = host::KeyByName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(k->scan, c.scan) << c.name;
    EXPECT_EQ(k->ascii, c.ascii) << c.name;
  }
  // Refused are a modifier with nothing after it, an unknown key, and the shift and lock keys,
  // which can only be held.
  for (const char* name : {"ctrl+", "ctrl+nokey", "lshift", "capslock", "ctrl+lshift"})
    EXPECT_FALSE(host::KeyByName(name)) << name;
  std::istringstream in("1 key lshift\n");
  try {
    host::ParseScript(in, "s");
    FAIL() << "a held-only key was pressed";
  } catch (const host::ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "s:1: 'lshift' gives the BIOS no key of its own; hold it with 'down' and 'up'");
  }
}

}  // namespace
