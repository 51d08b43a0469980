// Development probe: prints the comparison figures of two recordings.
#include <cstdio>
#include <cstdlib>

#include "dos/sound.h"

// Takes two recordings and an optional time range on the first one's clock, 0.5 to 10 s by
// default. It aligns their onset curves within 200 steps, one second either way, then lists each
// onset of the first with its distance to the nearest in the second, and finally the spectral
// similarity per half second.
int main(int argc, char** argv) {
  using namespace dostest;
  if (argc < 3) return 2;
  Sound a = ReadWav(argv[1]), b = ReadWav(argv[2]);
  double from = argc > 3 ? std::atof(argv[3]) : 0.5, to = argc > 4 ? std::atof(argv[4]) : 10;
  const double hop = 0.005;
  auto sa = OnsetStrength(a, hop), sb = OnsetStrength(b, hop);
  int lag = BestLag(sa, sb, 200);
  std::printf("lag %d steps = %.3f s\n", lag, lag * hop);
  double la = Quantile(sa, 0.9) * 0.5, lb = Quantile(sb, 0.9) * 0.5;
  auto pa = PickPeaks(sa, la, 10), pb = PickPeaks(sb, lb, 10);
  int matched = 0, total = 0;
  double worst = 0;
  for (int p : pa) {
    double t = p * hop;
    if (t < from || t > to) continue;
    ++total;
    double best = 1e9;
    // Subtracting the lag brings b's peak onto a's clock.
    for (int q : pb) best = std::min(best, std::abs((q - lag) * hop - t));
    if (best <= 0.02) ++matched;
    worst = std::max(worst, best);
    std::printf("%.3f %.3f\n", t, best);
  }
  std::printf("onsets %d matched %d worst %.3f\n", total, matched, worst);
  for (double t = from; t + 0.5 <= to; t += 0.5) {
    auto x = BandSpectrum(a, t, t + 0.5), y = BandSpectrum(b, t + lag * hop, t + lag * hop + 0.5);
    // A quarter second off on purpose, showing how far similarity drops when misaligned.
    auto z = BandSpectrum(b, t + lag * hop + 0.25, t + lag * hop + 0.75);
    std::printf("spectrum %.1f %.4f shifted %.4f\n", t, Similarity(x, y), Similarity(x, z));
  }
}
