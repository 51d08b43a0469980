// bounce: a first program for the toolkit. It plays a module, enters Mode X and animates a
// ball with page flipping; the arrow keys steer it while held, the mouse draws a crosshair, the
// left button paints, the right one wipes the paint, and any other key ends the program.
//
//   bounce [host options] [--] [MODULE]     (MODULE defaults to DEMO.CMOD)
//
// A program is a name, a list of unit initialisers and a body, handed to host::Main. The host
// parses its own options (--headless, --keys, --screenshot, --sound, ... see --help), builds
// the emulated PC, runs the units in order, then the body, then the exit chain.
#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/circles.h"
#include "graphics/copies.h"
#include "graphics/drawing.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/screen_state.h"
#include "graphics/text.h"
#include "host/main.h"
#include "keyboard/keyboard.h"
#include "mouse/mouse.h"
#include "music/module.h"
#include "music/player_control.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"
#include "timer/clock.h"

namespace {

// Colours of the default VGA palette that a mode set loads.
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kGreyRamp = 16;  // 16 greys from black to white

constexpr std::uint16_t kWidth = 320, kHeight = 200;
constexpr std::uint16_t kFieldHeight = 192;  // the rows above the line of help
constexpr std::uint16_t kBall = 16;          // diameter
constexpr std::uint16_t kBrush = 9;
// Each card wants its player called at its own rate: the wavetable card's every millisecond,
// the DMA card's often enough to refill half of its buffer in time.
constexpr std::uint16_t kGusClockRate = 1000;
constexpr std::uint16_t kSbClockRate = MixRate / 1024 + 1;
// Pages 0 and 1 take turns on the screen; page 2 keeps the background and the paint.
constexpr std::uint8_t kBackgroundPage = 2;

ModuleRecord* g_module = nullptr;
bool g_mouse = false;
bool g_graphics = false;
rt::ExitProcedure g_savedExit = nullptr;

// The exit chain runs however the program ends: after the body, on Halt, on a run-time error,
// and when the window is closed. So the sound, the timer, the mouse driver and the video mode
// are put back here, once, rather than on every path out of the body.
void CleanUp() {
  rt::ExitProc = g_savedExit;  // the rest of the chain (the graphics library's) runs next
  StopModule();                // does nothing when no module plays
  if (g_module) FreeModule(g_module);
  RestoreClock();  // does nothing when the clock driver is not installed
  if (g_mouse) MouseDone();
  RemoveKeyboard();  // does nothing when the handler is not installed
  if (g_graphics) SetTextMode();
}

void StartMusic(const std::string& fileName) {
  DetectCard();
  if (CardType == kNoCard) {
    rt::WriteLn("No sound card: no music.");
    return;
  }
  SetClockRate(CardType == kGus ? kGusClockRate : kSbClockRate);
  const std::uint8_t result = LoadModule(fileName, 0, g_module);
  if (result != 0) {
    rt::WriteLn(fileName + (result == 1 ? ": cannot be opened."
                                        : ": not a compressed 4, 6 or 8 channel module."));
    rt::Halt(1);  // the exit chain still runs and puts the clock back
  }
  StartModule(g_module);
  const char* card = CardType == kGus ? "wavetable" : "DMA";
  rt::WriteLn("Playing " + fileName + " on the " + card + " card.");
}

void DrawBackground() {
  SetActivePage(kBackgroundPage);
  for (std::uint16_t band = 0; band < kFieldHeight / 12; ++band)
    FillRect(0, static_cast<std::uint16_t>(band * 12), kWidth,
             static_cast<std::uint16_t>(band * 12 + 12),
             static_cast<std::uint8_t>(kGreyRamp + band / 2));
  FillRect(0, kFieldHeight, kWidth, kHeight, 0);
  DrawText(4, kFieldHeight, "left: paint  right: wipe  key: end", kWhite);
}

// Takes a waiting key: true when it ends the program, false for an arrow, which only steers
// (an extended key comes as 0 and its scan code).
bool EndingKey() {
  if (rt::ReadKey() != 0) return true;
  const auto code = static_cast<std::uint8_t>(rt::ReadKey());
  return code != scan::kLeft && code != scan::kRight && code != scan::kUp && code != scan::kDown;
}

// Held arrows set the ball's direction; the walls still turn it.
void Steer(int& dx, int& dy) {
  if (KeyDown(scan::kLeft)) dx = -2;
  if (KeyDown(scan::kRight)) dx = 2;
  if (KeyDown(scan::kUp)) dy = -1;
  if (KeyDown(scan::kDown)) dy = 1;
}

// Keeps a square of `size` pixels around (x, y) on the screen: nothing is clipped, and a
// shape past the right edge would reappear on the next row.
std::uint16_t Inside(std::uint16_t at, std::uint16_t size, std::uint16_t limit) {
  return static_cast<std::uint16_t>(std::clamp<int>(at - size / 2, 0, limit - size));
}

void Body() {
  g_savedExit = rt::ExitProc;
  rt::ExitProc = CleanUp;

  StartMusic(rt::ParamCount() >= 1 ? rt::ParamStr(1) : "DEMO.CMOD");
  g_mouse = MouseInit();
  if (!g_mouse) rt::WriteLn("No mouse driver: the crosshair stays put.");

  // 320x200 leaves room for four pages; the mouse library's save area lies above them.
  if (SetModeX(kWidth, kHeight) == 0) rt::Halt(1);
  g_graphics = true;
  DrawBackground();
  // Held keys come from the keyboard's own interrupt; the BIOS still gets every key after it.
  InstallKeyboard();

  std::uint8_t shown = 0;
  std::uint16_t x = 10, y = 10;
  int dx = 2, dy = 1;
  for (;;) {
    if (rt::KeyPressed() && EndingKey()) break;
    if (g_mouse && LeftButton) {
      SetActivePage(kBackgroundPage);
      FillCircle(Inside(MouseX, kBrush, kWidth), Inside(MouseY, kBrush, kFieldHeight), kBrush,
                 kYellow);
    }
    if (g_mouse && RightButton) DrawBackground();

    // Draw the next frame where nobody sees it: the page that is not shown.
    const auto hidden = static_cast<std::uint8_t>(1 - shown);
    SetActivePage(hidden);
    CopyPage(kBackgroundPage, hidden);
    // The mouse library's own cursor lives on the displayed page and saves what is under it;
    // a program that redraws every frame draws its pointer itself and only reads the mouse.
    const auto cx = std::min<std::uint16_t>(MouseX, kWidth - 1);
    const auto cy = std::min<std::uint16_t>(MouseY, kHeight - 1);
    DrawLine(0, cy, kWidth - 1, cy, kWhite);
    DrawLine(cx, 0, cx, kHeight - 1, kWhite);
    FillCircle(x, y, kBall, kLightRed);

    // Show it: the new start address is taken at the next vertical retrace, and the call
    // returns there, which also paces the loop at the screen's 70 frames a second.
    SetDisplayStart(0, 0, hidden);
    shown = hidden;

    Steer(dx, dy);
    if (x + dx < 0 || x + dx + kBall > kWidth) dx = -dx;
    if (y + dy < 0 || y + dy + kBall > kFieldHeight) dy = -dy;
    x = static_cast<std::uint16_t>(x + dx);
    y = static_cast<std::uint16_t>(y + dy);
  }
}

const rt::ProgramInfo kProgram{
    .name = "BOUNCE",
    .summary =
        "A ball with page flipping, steered by the arrow keys, mouse painting and a module "
        "playing; another key ends it",
    .usage = "[MODULE]",
    // Initialisers in dependency order: console first, the mouse library after the graphics.
    .units = {ClockInit, rt::ConsoleInit, GraphicsInit, MouseLibraryInit, MusicInit},
    .body = Body,
};

// For --help: the examples end a headless run with Esc after 3 s and show pictures and sound.
const host::ProgramGuide kGuide{
    .keys = "3:esc",
    .keysSaid = "Esc at 3 s ends it",
    .pictureAt = "2",
    .sound = true,
    .shows =
        "The example: a ball bouncing with page flipping over the demo module; the mouse paints.",
    .keysTaken = "left button paints, right wipes; any key ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
