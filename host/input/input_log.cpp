/*
 * Writes recorded input events as script text and cuts a log at a given time. ScriptText() strings
 * together the lines of ScriptLine(), which puts ExactSeconds() in front of EventText(). A key
 * event without a script name raises std::logic_error instead of yielding a line that could not be
 * read back.
 */
#include "host/input/input_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "host/input/key_names.h"

namespace host {

void InputLog::truncateAfter(pc::Nanos time) {
  // Finds the first event later than `time`, which relies on the times being in order: with events
  // at 1, 2, 2 and 3, a cut at 2 keeps three.
  auto after = std::upper_bound(events_.begin(), events_.end(), time,
                                [](pc::Nanos t, const ScriptEvent& e) { return t < e.time; });
  events_.erase(after, events_.end());
}

std::string ExactSeconds(pc::Nanos time) {
  const pc::Nanos whole = time / pc::kNanosPerSecond;
  pc::Nanos fraction = time % pc::kNanosPerSecond;
  if (fraction == 0) return fmt::format("{}", whole);
  // Padding to nine digits keeps the leading zeros: 1.05 s leaves 50000000, written 050000000 and
  // trimmed to 05. The fraction is not zero here, so a digit other than '0' is found.
  std::string digits = fmt::format("{:09}", fraction);
  digits.erase(digits.find_last_not_of('0') + 1);
  return fmt::format("{}.{}", whole, digits);
}

namespace {

const char* ButtonName(int button) {
  switch (button) {
    case pc::MouseInput::kRight:
      return "right";
    case pc::MouseInput::kMiddle:
      return "middle";
    default:
      return "left";
  }
}

std::string EventText(const ScriptEvent& e) {
  if (!e.isKey) {
    const pc::MouseInput& m = e.mouse;
    switch (m.kind) {
      case pc::MouseInput::Kind::MoveTo:
        return fmt::format("mouse move {} {}", m.x, m.y);
      case pc::MouseInput::Kind::MoveBy:
        return fmt::format("mouse mickeys {} {}", m.x, m.y);
      case pc::MouseInput::Kind::Press:
        return fmt::format("mouse press {}", ButtonName(m.button));
      case pc::MouseInput::Kind::Release:
        return fmt::format("mouse release {}", ButtonName(m.button));
    }
  }
  if (e.action == KeyAction::kPress) {
    std::string name = StrokeName(e.key);
    if (name.empty())
      throw std::logic_error(
          fmt::format("no script name gives the key {:02x}:{:02x}", e.key.scan, e.key.ascii));
    return "key " + name;
  }
  // Held keys are named by their row; without one the name stays empty and the event is refused.
  std::string name = e.row ? RowName(*e.row) : std::string();
  if (name.empty()) throw std::logic_error("a held key without a script name");
  return fmt::format("{} {}", e.action == KeyAction::kDown ? "down" : "up", name);
}

}  // namespace

std::string ScriptLine(const ScriptEvent& e) {
  return ExactSeconds(e.time) + " " + EventText(e);
}

std::string ScriptText(std::span<const ScriptEvent> events, const std::string& programName) {
  std::string text = fmt::format(
      "# The input of a run of {}: --script replays it exactly, given the same program "
      "arguments and --sound, --clock, --dir and --no-mouse.\n",
      programName);
  for (const ScriptEvent& e : events) {
    text += ScriptLine(e);
    text += '\n';
  }
  return text;
}

}  // namespace host
