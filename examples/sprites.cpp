// sprites: pictures of one's own. The build turns images/backdrop.png and images/ball.png into
// SPRITES.DAT with mkimage (modex_add_images in CMakeLists.txt), and the header sprites.h names
// where each record lies in it. The program loads the palette and both bitmaps, draws the
// backdrop and three balls over it, transparently (the ball's entry 0 leaves the backdrop
// showing), one of them clipped at the left edge, and waits for a key.
#include "sprites.h"  // generated: sprites::kFileName, kPalette, kBackdrop, kBall, ...

#include <cstdint>
#include <string>

#include "graphics/bitmaps.h"
#include "graphics/image_files.h"
#include "graphics/modex.h"
#include "graphics/pages.h"
#include "graphics/palette.h"
#include "graphics/screen_state.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

rt::ExitProcedure g_savedExit = nullptr;
bool g_graphics = false;

void CleanUp() {
  rt::ExitProc = g_savedExit;
  if (g_graphics) SetTextMode();
}

// Ends the program with a line saying which record did not load and why.
void Check(std::uint8_t result, const std::string& what) {
  if (result == kLoadOk) return;
  const char* why = result == kLoadNoMemory ? "not enough memory"
                    : result == kLoadNoFile ? "the file cannot be opened"
                                            : "damaged data";
  rt::WriteLn(std::string(sprites::kFileName) + ": " + what + ": " + why);
  rt::Halt(1);
}

void Body() {
  g_savedExit = rt::ExitProc;
  rt::ExitProc = CleanUp;

  std::uint8_t* palette = nullptr;
  Bitmap backdrop{}, ball{};
  Check(LoadPalette(sprites::kFileName, sprites::kPalette, palette), "the palette");
  Check(LoadBitmap(sprites::kFileName, sprites::kBackdrop, backdrop), "the backdrop");
  Check(LoadBitmap(sprites::kFileName, sprites::kBall, ball), "the ball");

  if (SetModeX(320, 200) == 0) rt::Halt(1);
  g_graphics = true;
  SetPalette(0, 255, palette);
  PutBitmap(0, 0, backdrop);
  PutBitmapTransparent(100, 60, ball);
  PutBitmapTransparent(200, 150, ball);
  PutBitmapClipXYTransparent(-12, 20, ball);  // half of it left of the screen

  while (!rt::KeyPressed()) WaitRetrace();
  if (rt::ReadKey() == 0) rt::ReadKey();
}

const rt::ProgramInfo kProgram{
    .name = "SPRITES",
    .summary = "Pictures made from PNG files: a backdrop and three balls; a key ends it",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .keys = "2:esc",
    .keysSaid = "Esc at 2 s ends it",
    .pictureAt = "1",
    .sound = false,
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
