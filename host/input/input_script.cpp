/*
 * Parses input scripts, from a stream, a file or a --keys list, into timed events. Script files
 * are checked and read whole into memory, then go through ParseLines(), which hands each line to
 * ParseLine(); that sorts out the verb and appends input to the events and checks to a list of
 * their own. ParseKeyList() has its own splitting but builds its events with the same key helpers.
 * Bad input throws ScriptError, with the `where` text passed down so that the message names the
 * line or item.
 */
#include "host/input/input_script.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

#include "host/input/key_names.h"
#include "host/run/virtual_seconds.h"

namespace host {

namespace {

// The number must fill the whole word, so "12x" fails, and must lie within 100000 either side of
// zero. `out` may have been written even when the result is false.
bool ParseInt(std::string_view text, int& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A range test, not std::abs: the absolute value of the lowest int does not exist.
  return ec == std::errc() && p == text.data() + text.size() && out >= -100000 && out <= 100000;
}

// The words are views into `line`, so its characters must outlive them. Runs of white space count
// as one break, and a blank line gives no words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A single keystroke, looked up by its BIOS key. A name that has just a key row gets a message of
// its own, pointing to 'down' and 'up'.
ScriptEvent KeyEvent(pc::Nanos t, std::string_view name, const std::string& where) {
  auto key = KeyByName(name);
  if (!key && KeyRowByName(name))
    throw ScriptError(fmt::format(
        "{}: '{}' gives the BIOS no key of its own; hold it with 'down' and 'up'", where, name));
  if (!key) throw ScriptError(fmt::format("{}: unknown key '{}'", where, name));
  ScriptEvent e;
  e.time = t;
  e.key = *key;
  return e;
}

// One half of a held key. It is looked up by row, so keys that give the BIOS no stroke work too;
// the event keeps the row pointer and a key with the row's scan code and ASCII 0.
ScriptEvent HeldKeyEvent(pc::Nanos t, KeyAction action, std::string_view name,
                         const std::string& where) {
  const KeyRow* row = KeyRowByName(name);
  if (!row) throw ScriptError(fmt::format("{}: unknown key '{}'", where, name));
  ScriptEvent e;
  e.time = t;
  e.action = action;
  e.row = row;
  e.key = {row->scan, 0};
  return e;
}

int ButtonByName(std::string_view name, const std::string& where) {
  if (name == "left") return pc::MouseInput::kLeft;
  if (name == "right") return pc::MouseInput::kRight;
  if (name == "middle") return pc::MouseInput::kMiddle;
  throw ScriptError(
      fmt::format("{}: unknown mouse button '{}' (left, right or middle)", where, name));
}

// Parses one line: a time, a verb, its arguments. Blank and comment lines add nothing. A null
// `checks` means that check lines are refused.
void ParseLine(std::string_view line, const std::string& where, std::vector<ScriptEvent>& out,
               std::vector<ScriptCheck>* checks) {
  auto hash = line.find('#');
  // A '#' key is written as `T key #`: keep it when it follows "key".
  auto words = Words(line);
  if (hash != std::string_view::npos) {
    // The words were first taken from the whole line so that `1 key #` can be recognised;
    // otherwise they are split again from the part before the '#'.
    bool keyHash = words.size() >= 3 && words[1] == "key" && words[2] == "#";
    if (!keyHash) words = Words(line.substr(0, hash));
  }
  if (words.empty()) return;
  std::optional<pc::Nanos> time = ParseVirtualSeconds(words[0]);
  if (!time) throw ScriptError(fmt::format("{}: {}", where, NotVirtualSeconds(words[0])));
  pc::Nanos t = *time;
  if (words.size() < 2)
    throw ScriptError(fmt::format("{}: nothing happens at {}", where, words[0]));
  std::string_view verb = words[1];
  // Checks are sorted out before the input verbs and go to their own list, so they do not appear
  // among the events.
  if (IsCheckVerb(verb)) {
    if (!checks) throw ScriptError(fmt::format("{}: checks belong in a --script file", where));
    checks->push_back(ParseCheck(words, t, where));
    return;
  }
  if (verb == "key") {
    if (words.size() != 3) throw ScriptError(fmt::format("{}: 'key' takes one key name", where));
    out.push_back(KeyEvent(t, words[2], where));
  } else if (verb == "down" || verb == "up") {
    if (words.size() != 3)
      throw ScriptError(fmt::format("{}: '{}' takes one key name", where, verb));
    out.push_back(
        HeldKeyEvent(t, verb == "down" ? KeyAction::kDown : KeyAction::kUp, words[2], where));
  } else if (verb == "type") {
    // The text comes from the whole line, not from the words, so inner spaces and a '#' stay in
    // it: `1 type a  #b` has five characters.
    auto start = line.find("type") + 4;
    std::string_view text = line.substr(start);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) throw ScriptError(fmt::format("{}: 'type' needs text", where));
    // At one time the buffer takes this many keys and drops the rest.
    if (text.size() > pc::BiosKeyboard::kCapacity) {
      throw ScriptError(fmt::format(
          "{}: 'type' text of {} characters: the keyboard buffer takes {} keys at a time and "
          "would drop the rest; split it over several times",
          where, text.size(), pc::BiosKeyboard::kCapacity));
    }
    // Each character is looked up as a key name of its own, and all get the same time; one that
    // names no key throws.
    for (char c : text) out.push_back(KeyEvent(t, std::string_view(&c, 1), where));
  } else if (verb == "mouse") {
    if (words.size() < 3)
      throw ScriptError(fmt::format("{}: 'mouse' needs move, mickeys, press or release", where));
    ScriptEvent e;
    e.time = t;
    e.isKey = false;
    std::string_view what = words[2];
    if (what == "move" || what == "mickeys") {
      int x = 0, y = 0;
      if (words.size() != 5 || !ParseInt(words[3], x) || !ParseInt(words[4], y))
        throw ScriptError(fmt::format("{}: 'mouse {}' takes two whole numbers", where, what));
      e.mouse.kind = what == "move" ? pc::MouseInput::Kind::MoveTo : pc::MouseInput::Kind::MoveBy;
      e.mouse.x = x;
      e.mouse.y = y;
    } else if (what == "press" || what == "release") {
      if (words.size() != 4)
        throw ScriptError(fmt::format("{}: 'mouse {}' takes a button", where, what));
      e.mouse.kind = what == "press" ? pc::MouseInput::Kind::Press : pc::MouseInput::Kind::Release;
      e.mouse.button = ButtonByName(words[3], where);
    } else {
      throw ScriptError(fmt::format("{}: unknown mouse action '{}'", where, what));
    }
    out.push_back(e);
  } else if (words.size() == 2) {
    // The short form: `1.5 a` means `1.5 key a`. It comes after the verbs, so a bare `1.5 key` is
    // reported as lacking its key name.
    out.push_back(KeyEvent(t, verb, where));
  } else {
    throw ScriptError(fmt::format("{}: cannot read '{}'", where, line));
  }
}

}  // namespace

// Reads TIME:KEY or TIME:KEY/SECONDS items parted by commas. `1:a,2:b/0.5` gives a stroke at 1, a
// down at 2 and an up at 2.5. Events come out in the order written, not sorted: `1:a/5,2:b` gives
// the times 1, 6 and 2.
std::vector<ScriptEvent> ParseKeyList(std::string_view list) {
  std::vector<ScriptEvent> events;
  std::size_t i = 0;
  int item = 0;
  while (i < list.size()) {
    ++item;
    std::string where = fmt::format("--keys: item {}", item);
    // The first colon ends the time, so a colon can itself be the key, as in `1::`.
    auto colon = list.find(':', i);
    if (colon == std::string_view::npos)
      throw ScriptError(fmt::format("{}: expected TIME:KEY", where));
    std::optional<pc::Nanos> t = ParseVirtualSeconds(list.substr(i, colon - i));
    if (!t)
      throw ScriptError(fmt::format("{}: {}", where, NotVirtualSeconds(list.substr(i, colon - i))));
    std::size_t keyStart = colon + 1;
    // In `1:,,2:a` the key starts at index 2, which is a comma, so the search resumes at 3 and
    // finds the one that ends the item.
    std::size_t comma = list.find(',', keyStart);
    // A lone ',' as the key: the comma right after the colon is the key itself.
    if (comma == keyStart) comma = list.find(',', keyStart + 1);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view name = list.substr(keyStart, comma - keyStart);
    if (name.empty()) throw ScriptError(fmt::format("{}: no key after the time", where));
    // KEY/SECONDS: held that long. A '/' of its own (or first) is the key.
    auto slash = name.rfind('/');
    // The last slash divides key from length, so `//0.5` holds the slash key for half a second,
    // while a lone `/` is a plain stroke.
    if (slash != std::string_view::npos && slash > 0) {
      std::string_view held = name.substr(slash + 1);
      std::optional<pc::Nanos> length = ParseVirtualSeconds(held);
      if (!length)
        throw ScriptError(fmt::format("{}: held for {}", where, NotVirtualSeconds(held)));
      std::string_view key = name.substr(0, slash);
      events.push_back(HeldKeyEvent(*t, KeyAction::kDown, key, where));
      events.push_back(HeldKeyEvent(*t + *length, KeyAction::kUp, key, where));
    } else {
      events.push_back(KeyEvent(*t, name, where));
    }
    i = comma + 1;
    // With no comma left, `comma` was set to list.size(), so this is true just when the item's
    // closing comma is the last character: `1:a,` has size 4 and its comma at 3.
    if (comma + 1 == list.size()) throw ScriptError(fmt::format("{}: trailing comma", where));
  }
  return events;
}

namespace {

// Events keep the order of their lines; nothing here sorts them by time. Line numbers in messages
// start at 1.
std::vector<ScriptEvent> ParseLines(std::istream& in, std::string_view sourceName,
                                    std::vector<ScriptCheck>* checks) {
  std::vector<ScriptEvent> events;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline drops the '\n' but leaves the '\r' of a CRLF ending, which would otherwise end up in
    // the text of a 'type' line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors on some systems start a UTF-8 file with a byte order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    ParseLine(line, fmt::format("{}:{}", sourceName, number), events, checks);
  }
  return events;
}

}  // namespace

std::vector<ScriptEvent> ParseScript(std::istream& in, std::string_view sourceName) {
  return ParseLines(in, sourceName, nullptr);
}

std::vector<ScriptEvent> ParseScript(std::istream& in, std::string_view sourceName,
                                     std::vector<ScriptCheck>& checks) {
  return ParseLines(in, sourceName, &checks);
}

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
  // Negative when open failed, and then there is nothing to close. A copy would close the same
  // descriptor twice, so keep it a local of one function.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Returns why the file cannot be a script, or an empty string when its kind is acceptable. Pipes
// are let through.
std::string NotAScript(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) return fmt::format("--script: '{}' is a folder, not a script file", path);
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return fmt::format("--script: '{}' is a device, not a script file", path);
  return "";
}

std::string TooLarge(const std::string& path) {
  return fmt::format("--script: '{}' is larger than {} MiB, more than a script can be", path,
                     kMaxScriptBytes >> 20);
}

}  // namespace

std::vector<ScriptEvent> ReadScriptFile(const std::string& path) {
  // Collects the checks so that they can be refused by name, with the place of the first one,
  // rather than silently dropped.
  std::vector<ScriptCheck> checks;
  auto events = ReadScriptFile(path, checks);
  if (!checks.empty())
    throw ScriptError(fmt::format("{}: checks are not read here", checks.front().where));
  return events;
}

// Looks at the name, opens it, looks again at what was opened, reads it to the end and then parses
// it, so a failed read adds no checks.
std::vector<ScriptEvent> ReadScriptFile(const std::string& path, std::vector<ScriptCheck>& checks) {
  // What the name is, before opening it: opening a device may itself wait, or do something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw ScriptError(fmt::format("--script: cannot open '{}': {}", path, std::strerror(errno)));
  if (std::string why = NotAScript(path, st.st_mode); !why.empty()) throw ScriptError(why);
  // An early answer for regular files; for others st_size does not tell how much there is to read,
  // so the loop below counts as well.
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMaxScriptBytes)
    throw ScriptError(TooLarge(path));
  // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0)
    throw ScriptError(fmt::format("--script: cannot open '{}': {}", path, std::strerror(errno)));
  // The name may have been replaced since it was looked at.
  if (::fstat(file.fd, &st) != 0)
    throw ScriptError(fmt::format("--script: cannot read '{}': {}", path, std::strerror(errno)));
  if (std::string why = NotAScript(path, st.st_mode); !why.empty()) throw ScriptError(why);
  std::string text;
  char buffer[65536];
  while (true) {
    // A read may return less than asked for, so the loop goes on until 0 marks the end; one
    // interrupted by a signal is simply repeated.
    ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw ScriptError(fmt::format("--script: cannot read '{}': {}", path, std::strerror(errno)));
    if (got == 0) break;
    // Tested before appending, so `text` stays within the limit even for a pipe or a file that
    // grows while being read.
    if (text.size() + static_cast<std::size_t>(got) > kMaxScriptBytes)
      throw ScriptError(TooLarge(path));
    text.append(buffer, static_cast<std::size_t>(got));
  }
  std::istringstream in(std::move(text));
  return ParseScript(in, path, checks);
}

}  // namespace host
