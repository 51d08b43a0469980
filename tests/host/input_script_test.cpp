/*
 * Checks how key names, comma-separated key lists and line-based scripts turn into timed input
 * events, with no machine involved. Text goes through a parser, and the tests look at the
 * resulting events: a time in nanoseconds and either a key or a mouse action. Text that cannot be
 * read must come out as a ScriptError whose message says where the problem is, by item number in a
 * key list or by file name and line in a script.
 */
#include "host/input_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/key_names.h"

namespace {

using host::ParseKeyList;
using host::ParseScript;
using host::ScriptError;

// Case matters for single letters only in the character: 'a' and 'A' share scan code 0x1E. Names
// of several letters are read in either case, as F10 shows.
TEST(KeyNames, BiosCodesOfTheKeysProgramsUse) {
  struct Case {
    const char* name;
    int scan;
    int ascii;
  };
  const Case cases[] = {
      {"esc", 0x01, 0x1B}, {"enter", 0x1C, 0x0D}, {"space", 0x39, 0x20}, {"plus", 0x0D, 0x2B},
      {"+", 0x0D, 0x2B},   {"minus", 0x0C, 0x2D}, {"-", 0x0C, 0x2D},     {"f1", 0x3B, 0},
      {"F10", 0x44, 0},    {"up", 0x48, 0},       {"down", 0x50, 0},     {"left", 0x4B, 0},
      {"right", 0x4D, 0},  {"a", 0x1E, 'a'},      {"A", 0x1E, 'A'},      {"7", 0x08, '7'},
      {",", 0x33, ','},    {"?", 0x35, '?'},
  };
  for (const Case& c : cases) {
    auto k = host::KeyByName(c.name);
    // This has to stop the test, since the next lines look inside the result.
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(k->scan, c.scan) << c.name;
    EXPECT_EQ(k->ascii, c.ascii) << c.name;
  }
  EXPECT_FALSE(host::KeyByName("f11"));
  EXPECT_FALSE(host::KeyByName("\x01"));
}

// The character right after the colon is the key even when it is a separator: in "2.25:,," the
// first comma is the key and the second ends the item, and "3::" presses the colon.
TEST(KeyList, TimesAndKeys) {
  auto ev = ParseKeyList("0.5:esc,2:a,2.25:,,3::");
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].time, 500'000'000);
  EXPECT_EQ(ev[0].key.ascii, 0x1B);
  EXPECT_EQ(ev[1].time, 2'000'000'000);
  EXPECT_EQ(ev[2].time, 2'250'000'000);
  EXPECT_EQ(ev[2].key.ascii, ',');
  EXPECT_EQ(ev[3].key.ascii, ':');
}

// Times are plain decimal numbers, with neither a sign nor an exponent.
TEST(KeyList, MalformedEntriesNameTheProblem) {
  struct Case {
    const char* list;
    const char* message;
  };
  const Case cases[] = {
      {"esc", "item 1: expected TIME:KEY"},
      {"1:esc,x:a", "item 2: 'x' is not a time"},
      {"1:nokey", "item 1: unknown key 'nokey'"},
      {"1:", "item 1: no key after the time"},
      {"-1:a", "'-1' is not a time"},
      {"1:a,", "trailing comma"},
      {"1e3:a", "'1e3' is not a time"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyList(c.list);
      ADD_FAILURE() << c.list << " was accepted";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Script, KeysMouseAndComments) {
  std::istringstream in(
      "# a comment\n"
      "0.5 key esc\n"
      "1 enter   # trailing comment\n"
      "\n"
      "1.5 type hi\n"
      "2 mouse move 160 100\n"
      "2.5 mouse mickeys -8 4\n"
      "3 mouse press left\n"
      "3.1 mouse release right\n"
      "4 key #\n"
      "5 type abcdefghijklmno\n");
  auto ev = ParseScript(in, "run.txt");
  // Indices 0 to 3 are esc, enter, 'h' and 'i', 4 to 7 the mouse events, 8 the '#' and 9 to 23 the
  // fifteen typed letters. 'type' gives one event for each character, and a '#' that stands as the
  // key name starts no comment.
  ASSERT_EQ(ev.size(), 24u);
  EXPECT_EQ(ev[23].key.ascii, 'o');
  EXPECT_EQ(ev[1].key.ascii, 0x0D);
  EXPECT_EQ(ev[2].key.ascii, 'h');
  EXPECT_EQ(ev[3].key.ascii, 'i');
  EXPECT_FALSE(ev[4].isKey);
  EXPECT_EQ(ev[4].mouse.kind, pc::MouseInput::Kind::MoveTo);
  EXPECT_EQ(ev[4].mouse.x, 160);
  EXPECT_EQ(ev[5].mouse.kind, pc::MouseInput::Kind::MoveBy);
  EXPECT_EQ(ev[5].mouse.x, -8);
  EXPECT_EQ(ev[6].mouse.kind, pc::MouseInput::Kind::Press);
  EXPECT_EQ(ev[7].mouse.button, pc::MouseInput::kRight);
  EXPECT_EQ(ev[8].key.ascii, '#');
}

TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  // The literals are split before "0.5" because a hex escape takes in every hex digit that
  // follows; joined, the 0 would become part of \xBF. In the second text the mark must be gone
  // before the line can be seen as a comment.
  for (const char* text : {"\xEF\xBB\xBF"
                           "0.5 esc\n",
                           "\xEF\xBB\xBF# keys\n0.5 esc\n",
                           "\xEF\xBB\xBF"
                           "0.5 esc\r\n"}) {
    std::istringstream in(text);
    auto ev = ParseScript(in, "run.txt");
    ASSERT_EQ(ev.size(), 1u) << text;
    EXPECT_EQ(ev[0].key.ascii, 0x1B);
  }
  // Only the file's first bytes are a mark; elsewhere the bytes are text as ever.
  std::istringstream later(
      "0.5 esc\n\xEF\xBB\xBF"
      "1 esc\n");
  EXPECT_THROW(ParseScript(later, "run.txt"), ScriptError);
}

TEST(Script, ErrorsGiveFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 key\n", "run.txt:1: 'key' takes one key name"},
      {"\nabc esc\n", "run.txt:2: 'abc' is not a time"},
      {"1 mouse move 1\n", "run.txt:1: 'mouse move' takes two whole numbers"},
      {"1 mouse move -2147483648 0\n", "run.txt:1: 'mouse move' takes two whole numbers"},
      {"1 mouse mickeys 0 100001\n", "run.txt:1: 'mouse mickeys' takes two whole numbers"},
      {"1 mouse press thumb\n", "run.txt:1: unknown mouse button 'thumb'"},
      {"1 mouse wiggle\n", "run.txt:1: unknown mouse action 'wiggle'"},
      {"1 fly away\n", "run.txt:1: cannot read"},
      {"2\n", "run.txt:1: nothing happens at 2"},
      // All at one time: the keyboard buffer's 15 keys, and not one more.
      {"1 type abcdefghijklmnop\n",
       "run.txt:1: 'type' text of 16 characters: the keyboard buffer takes 15 keys at a time"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    try {
      ParseScript(in, "run.txt");
      ADD_FAILURE() << text << " was accepted";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
