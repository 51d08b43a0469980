// shapes: each drawing primitive in turn with random arguments on a 320 x 200 screen, one key
// press per phase; the seventh key ends the program.
#include "graphics/circles.h"
#include "graphics/copies.h"
#include "graphics/drawing.h"
#include "graphics/flood_fill.h"
#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics/triangles.h"
#include "host/main.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/system.h"

namespace {

using rt::Random;

std::uint8_t RandomColour() {
  return static_cast<std::uint8_t>(Random(256));
}
// Narrows to the signed type for calls given signed coordinates. The values passed here stay below
// 640, far from 32768, where the sign would flip.
std::int16_t S(std::uint16_t v) {
  return static_cast<std::int16_t>(v);
}

// Repeats `draw` until a key comes, reads the key and clears the page.
template <typename Draw>
void Phase(Draw draw) {
  while (!rt::KeyPressed()) draw();
  // KeyPressed leaves the key waiting; unread, it would end the next phase at once too.
  rt::ReadKey();
  ClearActivePage();
}

// Six calls of Phase take one key each, and the loop after them takes the seventh. That loop has
// no break, so the program ends through Halt and not by returning.
void Body() {
  rt::Randomize();
  SetModeX(320, 200);
  Phase([] {
    auto x = Random(320), y = Random(200);
    PutPixel(x, y, RandomColour());
  });
  Phase([] {
    auto x1 = Random(320), y1 = Random(200), x2 = Random(320), y2 = Random(200);
    DrawLine(x1, y1, x2, y2, RandomColour());
  });
  Phase([] {
    auto x1 = Random(320), y1 = Random(200), x2 = Random(320), y2 = Random(200);
    FillRect(x1, y1, x2, y2, RandomColour());
  });
  Phase([] {
    auto x = Random(320), y = Random(200), d = Random(50);
    DrawCircle(x, y, d, RandomColour());
  });
  Phase([] {
    auto x = Random(320), y = Random(200), d = Random(50);
    FillCircle(x, y, d, RandomColour());
  });
  Phase([] {
    // The ranges are twice the screen's width and height, so corners also fall beyond its right
    // and bottom edges.
    auto x1 = S(Random(640)), y1 = S(Random(400)), x2 = S(Random(640)), y2 = S(Random(400));
    auto x3 = S(Random(640)), y3 = S(Random(400));
    FillTriangle(x1, y1, x2, y2, x3, y3, RandomColour());
  });
  // Circles filled by flood fill from a seed inside each.
  int counter = 100;
  for (;;) {
    if (rt::KeyPressed()) {
      rt::ReadKey();
      SetTextMode();
      rt::Halt(0);
    }
    auto x = Random(320), y = Random(200);
    auto d = static_cast<std::uint16_t>(Random(50) + 10);
    DrawCircle(x, y, d, RandomColour());
    // The seed sits d / 3 right of and below the centre, at most about 0.47 d away and so short of
    // the outline. With d = 30 that is 10 and 10, some 14 from the centre; at x = 310 the seed's
    // column is then 320, just past the screen.
    FloodFill(S(static_cast<std::uint16_t>(x + d / 3)), S(static_cast<std::uint16_t>(y + d / 3)),
              RandomColour());
    rt::Delay(10);
    if (--counter == 0) {
      ClearActivePage();
      counter = 100;
    }
  }
}

const rt::ProgramInfo kProgram{
    .name = "SHAPES",
    .summary =
        "Draws pixels, lines, rectangles, circles, discs, triangles and flood-filled "
        "circles at random, one kind after another; each key moves on, the seventh ends",
    .usage = "",
    .units = {rt::ConsoleInit, GraphicsInit},
    .body = Body,
};

// The picture at 1.45 s falls between the fourth key at 1.2 and the fifth at 1.5, in the phase of
// filled circles. A phase added to Body needs one more key here, or the closing loop waits for a
// key that is not in the list.
const host::ProgramGuide kGuide{
    .keys = "0.3:space,0.6:space,0.9:space,1.2:space,1.5:space,1.8:space,2.4:space",
    .keysSaid = "seven keys, one for each kind of shape; the seventh ends it",
    .pictureAt = "1.45",
    .shows =
        "Random pixels, lines, rectangles, circles, discs and triangles, then flood-filled "
        "circles.",
    .keysTaken = "each key moves to the next kind; the seventh ends",
};

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, kProgram, kGuide);
}
