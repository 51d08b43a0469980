// bench_shapes: triangles, circles, discs and a full-screen flood fill on the emulated VGA, in
// pixels a second of host time, each with the ratio of its time to FillRect writing the same
// number of pixels in the same run (fillrect_ratio: 2 means half FillRect's speed).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "graphics/circles.h"
#include "graphics/drawing.h"
#include "graphics/flood_fill.h"
#include "graphics/modex.h"
#include "graphics/screen_state.h"
#include "graphics/triangles.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace {

struct Screen {
  pc::Machine machine;
  rt::Session session{machine};
  Screen() {
    ResetScreenState();
    SetModeX(320, 200);
  }
  std::uint64_t LitPixels() {
    std::uint64_t n = 0;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t a = 0; a < 16000; ++a) n += machine.vga().planes().planeByte(p, a) != 0;
    return n;
  }
  void Clear() { machine.vga().planes().clear(0, 0x10000); }
};

// CPU time of this thread: the ratio stays meaningful on a machine shared with other work.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& work, int times) {
  double start = CpuSeconds();
  for (int i = 0; i < times; ++i) work();
  return CpuSeconds() - start;
}

// FillRect covering `pixels` pixels: whole 320-pixel rows and one partial row.
void FillRectPixels(std::uint64_t pixels) {
  for (; pixels >= 320 * 200; pixels -= 320 * 200) FillRect(0, 0, 320, 200, 1);
  auto rows = static_cast<std::uint16_t>(pixels / 320);
  if (rows) FillRect(0, 0, 320, rows, 1);
  if (pixels % 320) FillRect(0, rows, static_cast<std::uint16_t>(pixels % 320), rows + 1u, 1);
}

// Runs `draw` per iteration; `pixels` is what one call writes.
void Measure(benchmark::State& state, Screen& screen, const std::function<void()>& draw,
             std::uint64_t pixels) {
  double shapeTime = 0;
  int iterations = 0;
  for (auto _ : state) {
    double start = CpuSeconds();
    draw();
    shapeTime += CpuSeconds() - start;
    ++iterations;
  }
  double rectTime = Seconds([pixels] { FillRectPixels(pixels); }, iterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * iterations);
  state.counters["fillrect_ratio"] = rectTime > 0 ? shapeTime / rectTime : 0;
  (void)screen;
}

void BM_Triangles(benchmark::State& state) {
  Screen screen;
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> x(0, 319), y(0, 199);
  std::vector<std::array<std::int16_t, 6>> tris;
  for (int i = 0; i < 64; ++i) {
    std::array<std::int16_t, 6> t{};
    for (int k = 0; k < 6; ++k) t[k] = static_cast<std::int16_t>(k % 2 ? y(rng) : x(rng));
    tris.push_back(t);
  }
  std::uint64_t pixels = 0;
  for (const auto& t : tris) {
    screen.Clear();
    FillTriangle(t[0], t[1], t[2], t[3], t[4], t[5], 1);
    pixels += screen.LitPixels();
  }
  Measure(
      state, screen,
      [&] {
        for (const auto& t : tris) FillTriangle(t[0], t[1], t[2], t[3], t[4], t[5], 1);
      },
      pixels);
}

void BM_Circles(benchmark::State& state, bool filled) {
  Screen screen;
  std::uint64_t pixels = 0;
  auto draw = [filled] {
    for (std::uint16_t d = 10; d < 200; d += 10) {
      filled ? FillCircle(10, 0, d, 1) : DrawCircle(10, 0, d, 1);
    }
  };
  for (std::uint16_t d = 10; d < 200; d += 10) {
    screen.Clear();
    filled ? FillCircle(10, 0, d, 1) : DrawCircle(10, 0, d, 1);
    pixels += screen.LitPixels();
  }
  Measure(state, screen, draw, pixels);
}

void BM_FloodFillFullScreen(benchmark::State& state) {
  Screen screen;
  std::uint8_t colour = 1;
  Measure(
      state, screen,
      [&] {
        FloodFill(160, 100, colour);
        colour = static_cast<std::uint8_t>(colour == 1 ? 2 : 1);
      },
      320 * 200);
}

}  // namespace

BENCHMARK(BM_Triangles);
BENCHMARK_CAPTURE(BM_Circles, outline, false);
BENCHMARK_CAPTURE(BM_Circles, disc, true);
BENCHMARK(BM_FloodFillFullScreen);
BENCHMARK_MAIN();
