// A sine sweep through each converter the mixer could use, at the cards' usual rates into
// 48 kHz. For each tone the output's component at the tone's frequency is fitted by least
// squares; its gain gives the passband ripple, and what is left (images of the tone, aliasing,
// the converter's own noise) is the error, in dB below the tone. Then the time each converter
// takes for 60 s of stereo from 30 870 Hz in 512-frame blocks, as the mixer feeds it.
//   resampler_sweep            prints a Markdown table
#include <soxr.h>
#ifdef HAVE_SAMPLERATE
#include <samplerate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kOutRate = 48000;

// Converts all of `in` (mono) at once.
using Converter = std::function<std::vector<float>(const std::vector<float>&, double inRate)>;

struct Candidate {
  std::string name;
  Converter convert;
  // Streams `seconds` of stereo in 512-frame blocks; returns processor seconds.
  std::function<double(double inRate, double seconds)> timeStream;
};

double ProcessorSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

std::vector<float> StereoNoise(std::size_t frames) {
  std::vector<float> v(2 * frames);
  std::uint32_t x = 1;
  for (float& s : v) {
    x = x * 1664525u + 1013904223u;
    s = static_cast<float>(static_cast<std::int32_t>(x)) / 4.0e9f;
  }
  return v;
}

Candidate Soxr(const char* name, unsigned long recipe) {
  Candidate c;
  c.name = name;
  c.convert = [recipe](const std::vector<float>& in, double inRate) {
    std::vector<float> out(
        static_cast<std::size_t>(static_cast<double>(in.size()) * kOutRate / inRate) + 64);
    soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    std::size_t used = 0, made = 0;
    soxr_error_t e = soxr_oneshot(inRate, kOutRate, 1, in.data(), in.size(), &used, out.data(),
                                  out.size(), &made, nullptr, &q, nullptr);
    if (e) throw std::runtime_error(e);
    out.resize(made);
    return out;
  };
  c.timeStream = [recipe](double inRate, double seconds) {
    auto frames = static_cast<std::size_t>(inRate * seconds);
    std::vector<float> in = StereoNoise(frames), out(2 * 2048);
    double begin = ProcessorSeconds();
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    soxr_t s = soxr_create(inRate, kOutRate, 2, nullptr, &io, &q, &rt);
    for (std::size_t at = 0; at + 512 <= frames; at += 512) {
      std::size_t used = 0, made = 0;
      soxr_process(s, in.data() + 2 * at, 512, &used, out.data(), 2048, &made);
    }
    soxr_delete(s);
    return ProcessorSeconds() - begin;
  };
  return c;
}

#ifdef HAVE_SAMPLERATE
Candidate Samplerate(const char* name, int type) {
  Candidate c;
  c.name = name;
  c.convert = [type](const std::vector<float>& in, double inRate) {
    std::vector<float> out(
        static_cast<std::size_t>(static_cast<double>(in.size()) * kOutRate / inRate) + 64);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = static_cast<long>(in.size());
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size());
    d.src_ratio = kOutRate / inRate;
    if (int e = src_simple(&d, type, 1)) throw std::runtime_error(src_strerror(e));
    out.resize(static_cast<std::size_t>(d.output_frames_gen));
    return out;
  };
  c.timeStream = [type](double inRate, double seconds) {
    auto frames = static_cast<std::size_t>(inRate * seconds);
    std::vector<float> in = StereoNoise(frames), out(2 * 2048);
    double begin = ProcessorSeconds();
    int error = 0;
    SRC_STATE* s = src_new(type, 2, &error);
    for (std::size_t at = 0; at + 512 <= frames; at += 512) {
      SRC_DATA d{};
      d.data_in = in.data() + 2 * at;
      d.input_frames = 512;
      d.data_out = out.data();
      d.output_frames = 2048;
      d.src_ratio = kOutRate / inRate;
      src_process(s, &d);
    }
    src_delete(s);
    return ProcessorSeconds() - begin;
  };
  return c;
}
#endif

struct ToneResult {
  double gainDb;
  double errorDb;  // what is not the tone, below the tone
};

// The tone at `hz` through the converter; fitted over the middle of one second.
ToneResult MeasureTone(const Candidate& c, double inRate, double hz) {
  constexpr double kSeconds = 1.2;
  std::vector<float> in(static_cast<std::size_t>(inRate * kSeconds));
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / inRate));
  std::vector<float> out = c.convert(in, inRate);
  // Away from both ends, where the converter sees the tone start and stop.
  std::size_t from = static_cast<std::size_t>(0.1 * kOutRate);
  std::size_t to = std::min(out.size(), static_cast<std::size_t>(1.1 * kOutRate));
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (std::size_t i = from; i < to; ++i) {
    double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kOutRate;
    double s = std::sin(w), co = std::cos(w);
    ss += s * s;
    cc += co * co;
    sc += s * co;
    ys += out[i] * s;
    yc += out[i] * co;
  }
  double det = ss * cc - sc * sc;
  double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double tone = 0, rest = 0;
  for (std::size_t i = from; i < to; ++i) {
    double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kOutRate;
    double fit = a * std::sin(w) + b * std::cos(w);
    tone += fit * fit;
    rest += (out[i] - fit) * (out[i] - fit);
  }
  double amplitude = std::hypot(a, b);
  return {20 * std::log10(amplitude / 0.5), rest > 0 ? 10 * std::log10(rest / tone) : -300.0};
}

struct Sweep {
  double ripple80Db, ripple90Db, worstErrorDb;
};

// Tones from 20 Hz to 90 % of the input's Nyquist frequency, a third of an octave apart and at
// the band's edges.
Sweep MeasureSweep(const Candidate& c, double inRate) {
  double nyquist = inRate / 2;
  std::vector<double> tones;
  for (double f = 20; f < 0.9 * nyquist; f *= std::cbrt(2.0)) tones.push_back(f);
  for (double edge : {0.7, 0.75, 0.8, 0.85, 0.9}) tones.push_back(edge * nyquist);
  double lo80 = 1e9, hi80 = -1e9, lo90 = 1e9, hi90 = -1e9, worst = -300;
  for (double f : tones) {
    ToneResult r = MeasureTone(c, inRate, f);
    if (f <= 0.8 * nyquist + 1e-6) {
      lo80 = std::min(lo80, r.gainDb);
      hi80 = std::max(hi80, r.gainDb);
      worst = std::max(worst, r.errorDb);
    }
    lo90 = std::min(lo90, r.gainDb);
    hi90 = std::max(hi90, r.gainDb);
  }
  return {hi80 - lo80, hi90 - lo90, worst};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts(
        "Usage: resampler_sweep\n"
        "Sine sweep through the mixer's converter candidates into 48 kHz: passband ripple\n"
        "(to 80 % and 90 % of the input's Nyquist frequency), worst error below the tone\n"
        "(images, aliasing, noise) up to 80 %, and processor seconds for 60 s of stereo from\n"
        "30 870 Hz in 512-frame blocks. Prints a Markdown table.");
    return 0;
  }
  std::vector<Candidate> candidates;
#ifdef HAVE_SAMPLERATE
  candidates.push_back(Samplerate("windowed sinc, fastest (old)", SRC_SINC_FASTEST));
#endif
  candidates.push_back(Soxr("soxr medium (MQ)", SOXR_MQ));
  candidates.push_back(Soxr("soxr high (HQ, the mixer's)", SOXR_HQ));
  // A DMA card at TC 165 and 211, the wavetable card at 20 and 14 voices.
  const double rates[] = {1e6 / 91, 1e6 / 45, 617400.0 / 20, 617400.0 / 14};
  std::puts(
      "| converter | input Hz | ripple to 80 % | ripple to 90 % | worst error to 80 % | "
      "CPU s for 60 s stereo |");
  std::puts("|---|---|---|---|---|---|");
  for (const Candidate& c : candidates) {
    double cpu = c.timeStream(617400.0 / 20, 60.0);
    for (double rate : rates) {
      Sweep s = MeasureSweep(c, rate);
      std::printf("| %s | %.0f | %.3f dB | %.3f dB | %.1f dB | %s |\n", c.name.c_str(), rate,
                  s.ripple80Db, s.ripple90Db, s.worstErrorDb,
                  rate == rates[2] ? std::to_string(cpu).substr(0, 5).c_str() : "");
    }
  }
  return 0;
}
