// mousedemo: the library's mouse cursor over 100 random triangles. The right button puts it
// back in the middle; the left button or a key ends the program.
#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics/triangles.h"
#include "host/main.h"
#include "mouse/mouse.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

// Converts to the signed type the triangle corners are held in; the limits used here, 320 and 200,
// fit it easily.
std::int16_t RandomCoordinate(std::uint16_t n) {
  return static_cast<std::int16_t>(rt::Random(n));
}

void Body() {
  // Comes before the mode change, so without a mouse the program ends with the text screen
  // untouched.
  if (!MouseInit()) return;
  SetModeX(320, 200);
  for (int i = 0; i < 100; ++i) {
    // Declarators are evaluated left to right, which fixes the order of the random draws. Calls
    // written straight into the argument list could run in any order.
    auto x1 = RandomCoordinate(320), y1 = RandomCoordinate(200);
    auto x2 = RandomCoordinate(320), y2 = RandomCoordinate(200);
    auto x3 = RandomCoordinate(320), y3 = RandomCoordinate(200);
    FillTriangle(x1, y1, x2, y2, x3, y3, static_cast<std::uint8_t>(rt::Random(256)));
  }
  SetCursorShape(DefaultCursor, 63);
  ShowCursor();
  for (;;) {
    // Runs on every pass while the button is down, so the arrow is held at the middle of the 320
    // by 200 screen until release.
    if (RightButton) SetMousePos(160, 100);
    if (LeftButton) break;
    // Only tests for the key; it is not read here.
    if (rt::KeyPressed()) break;
  }
  MouseDone();
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "MOUSEDEMO",
    .summary =
        "Shows the mouse cursor over random triangles; the right button centres it, the "
        "left button or a key ends",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit, MouseLibraryInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .keys = "1:space",
    .keysSaid = "a key at 1 s ends it (so does the left button)",
    .pictureAt = "0.5",
    .shows = "100 random triangles with the mouse arrow over them.",
    .keysTaken =
        "click the picture to give it the mouse; right button: arrow to the middle; left button or "
        "a key ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
