// palfade: the palette effects on 255 vertical lines in the colours 1 to 255, one effect per
// key press.
#include <cstring>

#include "graphics/drawing.h"
#include "graphics/modex.h"
#include "graphics/palette.h"
#include "graphics/screen_state.h"
#include "host/main.h"
#include "programs/palfade_palettes.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/keyboard.h"

namespace {

constexpr std::uint8_t kLastShift = 254;  // the 255 rotations of entries 1 to 255

FullPalette bandPalette;
FullPalette rampPalette;

void Body() {
  bandPalette = MakeBandPalette();
  rampPalette = MakeRampPalette();
  // Room for 256 entries of three bytes. It first holds the text colours, then an all-black
  // palette.
  std::uint8_t* saved = rt::GetMem(768);

  GetPalette(0, 15, saved);
  FadeOut(0, 15, saved);
  SetModeX(320, 200);
  // The text fade is finished with the buffer by now. Black entries go in before the lines are
  // drawn, so the lines stay unseen until FadeIn().
  std::memset(saved, 0, 768);
  SetPalette(0, 255, saved);
  for (int i = 1; i <= 255; ++i) {
    // Colours 1 to 255 land on columns 32 to 286, which centres them within a pixel.
    auto x = static_cast<std::uint16_t>(i + 31);
    DrawLine(x, 50, x, 149, static_cast<std::uint8_t>(i));
  }

  FadeIn(0, 255, bandPalette.data());
  rt::ReadKey();
  // Starts from the palette that FadeIn() ended on, so the colours do not jump.
  MorphPalette(0, 255, bandPalette.data(), rampPalette.data());
  rt::ReadKey();
  MorphPalette(0, 255, rampPalette.data(), bandPalette.data());
  rt::ReadKey();

  std::uint8_t shift = 1;
  while (!rt::KeyPressed()) {
    // Entry 0 is left out of the rotation, so the background keeps its colour.
    RotatePalette(1, 255, shift, bandPalette.data());
    shift = shift == kLastShift ? 0 : static_cast<std::uint8_t>(shift + 1);
  }
  // KeyPressed() leaves the key waiting. Without this read the next loop would end at once.
  rt::ReadKey();
  // Takes over the shift the first loop had prepared but not shown: if that last showed 10, this
  // one shows 11, 10, 9 and so on, going from 0 to 254.
  while (!rt::KeyPressed()) {
    RotatePalette(1, 255, shift, bandPalette.data());
    shift = shift == 0 ? kLastShift : static_cast<std::uint8_t>(shift - 1);
  }
  rt::ReadKey();

  FadeOutToWhite(0, 255, bandPalette.data());
  FadeInFromWhite(0, 255, rampPalette.data());
  rt::ReadKey();
  FadeOut(0, 255, rampPalette.data());

  rt::FreeMem(saved, 768);
  SetTextMode();
}

const rt::ProgramInfo kProgram{
    .name = "PALFADE",
    .summary =
        "Palette test: fades, morphs and colour cycling on 255 lines; a key for each next "
        "effect",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

const host::ProgramGuide kGuide{
    .keys = "2:space,4:space,6:space,7:space,8:space,10.5:space",
    .keysSaid = "a key after each of the six effects; after the last one it fades out and ends",
    .pictureAt = "3.9",
    .shows =
        "The text screen fading out, then 255 coloured lines through fades, morphs and colour "
        "cycling.",
    .keysTaken = "a key ends each effect; the sixth ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
