// scrstate: the screen state after SetModeX(320, 200), one variable a line, until a key.
#include <cstdint>

#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics/text.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"

namespace {

// One row of the screen. x is fixed for each row, not worked out from the number's length: three
// digits at 240 take the 8-pixel columns 240, 248 and 256, two digits start at 248 and one at 256.
struct Shown {
  const char* label;
  // A captureless lambda converts to this pointer. Calling it reads the variable afresh, where a
  // stored number would hold what the variable was when the table was built.
  std::uint16_t (*value)();
  std::uint16_t x;  // last digits line up at 264 for a 320x200 screen
};

// Read when drawn, after the mode set.
const Shown kShown[] = {
    {"ActualPage", [] { return std::uint16_t{ActualPage}; }, 256},
    {"VisualPage", [] { return std::uint16_t{VisualPage}; }, 256},
    {"LastPage", [] { return std::uint16_t{LastPage}; }, 256},
    {"ScrnLogicalPixelWidth", [] { return ScrnLogicalPixelWidth; }, 240},
    {"ScrnLogicalByteWidth", [] { return ScrnLogicalByteWidth; }, 248},
    {"ScrnLogicalHeight", [] { return ScrnLogicalHeight; }, 240},
    {"PhysicalStartPixelX", [] { return PhysicalStartPixelX; }, 256},
    {"PhysicalStartByteX", [] { return PhysicalStartByteX; }, 256},
    {"PhysicalStartY", [] { return PhysicalStartY; }, 256},
    {"MaxScrollX", [] { return MaxScrollX; }, 256},
    {"MaxScrollY", [] { return MaxScrollY; }, 256},
    {"LeftClip", [] { return LeftClip; }, 256},
    {"TopClip", [] { return TopClip; }, 256},
    {"RightClip", [] { return RightClip; }, 248},
    {"BottomClip", [] { return BottomClip; }, 240},
};

constexpr std::uint8_t kColourLabel = 2;
constexpr std::uint8_t kColourValue = 3;

void Body() {
  SetModeX(320, 200);
  SetFont(Font8x14);
  DrawText(100, 5, "PROGRAM STATE", kColourLabel);
  // The rows are 10 pixels apart, enough for this font's 8 lines but not for the heading's 14.
  SetFont(Font8x8);
  std::uint16_t y = 40;
  for (const Shown& s : kShown) {
    DrawText(35, y, s.label, kColourLabel);
    y = static_cast<std::uint16_t>(y + 10);
  }
  // Back to the first row, so that each value meets its label: both passes step 10 per entry, from
  // 40 to 180 for the 15 entries.
  y = 40;
  for (const Shown& s : kShown) {
    DrawText(s.x, y, rt::IntToStr(s.value()), kColourValue);
    y = static_cast<std::uint16_t>(y + 10);
  }
  rt::ReadKey();
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "SCRSTATE",
    .summary = "Shows the graphics library's screen state after a 320x200 mode set until a key",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

// The picture at 0.5 s has to come before the key at 1 s, which sends Body back to text mode.
const host::ProgramGuide kGuide{
    .keys = "1:space",
    .keysSaid = "a key at 1 s ends it",
    .pictureAt = "0.5",
    .shows = "The graphics library's screen state after a 320×200 mode set: 15 names and values.",
    .keysTaken = "any key ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
