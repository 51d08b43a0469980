// A small graphics program for the front-end tests: mode 13h with four colour bars; 'f' fills
// the lower half green; 'c' turns the first bar's colour (DAC entry 1) magenta; 'p' prints the
// mouse driver's position; a left click (seen by its mouse event handler) ends it with status
// 7, 'q' with status 5, both back in text mode. After 'b' it polls the buttons instead, as a
// game loop does: the left button seen down ends it with status 8.
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/cpu.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

volatile bool gClicked = false;

void MouseHandler(rt::Registers& regs) {
  if (regs.ax & 0x02) gClicked = true;
}

void SetMode(std::uint16_t mode) {
  rt::Registers regs;
  regs.ax = mode;
  rt::Intr(0x10, regs);
}

void Fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) rt::VideoWrite(static_cast<std::uint16_t>(y * 320 + x), colour);
  }
}

void PrintMousePosition() {
  rt::Registers regs;
  regs.ax = 3;
  rt::Intr(0x33, regs);
  rt::WriteLn("mouse " + rt::IntToStr(regs.cx) + " " + rt::IntToStr(regs.dx));
}

bool InstallMouseHandler() {
  rt::Registers regs;
  regs.ax = 0;
  rt::Intr(0x33, regs);
  if (regs.ax == 0) return false;
  rt::SegOff handler = rt::ProcAddress(MouseHandler);
  regs = {};
  regs.ax = 0x0C;
  regs.cx = 0x1F;
  regs.es = handler.segment;
  regs.dx = handler.offset;
  rt::Intr(0x33, regs);
  return true;
}

void Body() {
  if (!InstallMouseHandler()) rt::WriteLn("no mouse");
  SetMode(0x13);
  const std::uint8_t bars[4] = {1, 2, 4, 14};  // blue, green, red, yellow
  for (int i = 0; i < 4; ++i) Fill(i * 80, 0, i * 80 + 80, 200, bars[i]);
  int code = -1;
  bool polling = false;
  while (code < 0) {
    // Keys first: one typed just before a click is still answered.
    if (rt::KeyPressed()) {
      char c = rt::ReadKey();
      if (c == 'f') Fill(0, 100, 320, 200, 2);
      if (c == 'c') {
        rt::OutPort(0x3C8, 1);
        for (int component : {63, 0, 63}) rt::OutPort(0x3C9, static_cast<std::uint8_t>(component));
      }
      if (c == 'p') PrintMousePosition();
      if (c == 'q') code = 5;
      if (c == 'b') polling = true;
    } else if (polling) {
      rt::Registers regs;
      regs.ax = 3;
      rt::Intr(0x33, regs);
      if (regs.bx & 1) code = 8;
    } else if (gClicked) {
      code = 7;
    }
  }
  rt::Registers regs;
  regs.ax = 0x0C;  // no more calls
  rt::Intr(0x33, regs);
  SetMode(0x03);
  rt::Halt(code);
}

const rt::ProgramInfo kProgram{
    .name = "GFXPROG",
    .summary = "Draws colour bars in mode 13h; f fills, q or a left click ends",
    .usage = "",
    .units = {rt::ConsoleInit},
    .body = Body,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram);
}
