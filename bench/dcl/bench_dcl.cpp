// bench_dcl: explode throughput on a fixed corpus, ours side by side with libstorm's, and the
// size of our best implode against libstorm's best setting.
//
// The corpus: the originals of the peer vectors (shared/testdata/dcl, when present), a
// generated planar picture and a generated module-like file. Every explode benchmark decodes
// the same stream (our best implode of the file) and hands the output over in 4096-byte
// blocks, as the loaders receive it.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "peers.h"

namespace {

struct CorpusFile {
  std::string name;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> stream;  // our best implode
};

// Builds the list on the first call and returns the same vector afterwards, so this compression
// stays outside the timed loops. main() registers pointers to the entries, so nothing may be added
// or removed later, as that could move them.
std::vector<CorpusFile>& Corpus() {
  static std::vector<CorpusFile> corpus = [] {
    std::vector<CorpusFile> files;
    for (const char* name : {"text3k", "same100k", "synth-planar"}) {
      std::ifstream f(std::string(DCL_TESTDATA_DIR) + "/" + name + ".bin", std::ios::binary);
      // A missing vector is left out of the tables and the benchmarks alike; the generated files
      // are still measured.
      if (!f) continue;
      files.push_back({name, {std::istreambuf_iterator<char>(f), {}}, {}});
    }
    files.push_back({"planar-image", dcl_corpus::PlanarImage(1), {}});
    files.push_back({"module-like", dcl_corpus::ModuleLike(2), {}});
    files.push_back({"text-200k", dcl_corpus::Text(200000, 3), {}});
    for (auto& f : files) f.stream = dcl::Implode(f.data);
    return files;
  }();
  return corpus;
}

// Streams the compressed file through two callbacks that advance `inPos` and `outPos`. Both
// positions restart at zero in every iteration, whereas `out` and `work` are set up once so that
// their allocation is not timed.
void BM_Explode(benchmark::State& state, const CorpusFile* file) {
  // The extra 4096 bytes leave room for one more full block, so a decode that runs one block too
  // long still reaches the length check below.
  std::vector<std::uint8_t> out(file->data.size() + 4096);
  auto work = std::make_unique<dcl::ExplodeWork>();
  for (auto _ : state) {
    std::size_t inPos = 0, outPos = 0;
    const dcl::Status status = dcl::Explode(
        [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
          // Gives what is left once less than `wanted` remains, and then zero, which the bit
          // reader takes as the end of input. `wanted` has 16 bits, so narrowing n loses nothing.
          const std::size_t n = std::min<std::size_t>(wanted, file->stream.size() - inPos);
          std::memcpy(buf, file->stream.data() + inPos, n);
          inPos += n;
          return static_cast<std::uint16_t>(n);
        },
        [&](const std::uint8_t* buf, std::uint16_t count) {
          std::memcpy(out.data() + outPos, buf, count);
          outPos += count;
        },
        *work);
    if (status != dcl::Status::kOk || outPos != file->data.size())
      state.SkipWithError("bad decode");
    benchmark::DoNotOptimize(out.data());
  }
  // Counts decompressed bytes, as the libstorm benchmark does, so the two speeds compare directly.
  // This also yields the bytes_per_second counter that Reporter looks up.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->data.size()));
}

void BM_StormExplode(benchmark::State& state, const CorpusFile* file) {
  std::vector<std::uint8_t> out(file->data.size() + 4096);
  for (auto _ : state) {
    std::size_t got = 0;
    const int code = dcl_peers::StormExplodeInto(file->stream, out, got);
    if (code != 0 || got != file->data.size()) state.SkipWithError("libstorm failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->data.size()));
}

void BM_Implode(benchmark::State& state, const CorpusFile* file) {
  for (auto _ : state) benchmark::DoNotOptimize(dcl::Implode(file->data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->data.size()));
}

void BM_StormImplode(benchmark::State& state, const CorpusFile* file) {
  for (auto _ : state) benchmark::DoNotOptimize(dcl_peers::StormImplode(file->data, 0, 4096));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->data.size()));
}

// Collects bytes/second per benchmark to print ours/libstorm speed ratios at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // Notes the rates as runs are reported, then lets the base class print its usual table. Failed
  // runs and aggregates such as means are skipped; when a name is reported again, the later value
  // replaces the earlier.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) speed[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> speed;
};

std::string Settings(const dcl::ImplodeInfo& info) {
  return fmt::format("{} {}", info.coding == dcl::LiteralCoding::kBinary ? "binary" : "ascii",
                     info.dictSize);
}

void PrintRatios() {
  fmt::print(
      "Implode size: ours (best of 6, optimal parse) vs libstorm (best of its 6 settings)\n");
  fmt::print("{:<14} {:>9} {:>9} {:<12} {:>9} {:<12} {:>8}\n", "file", "original", "ours",
             "setting", "libstorm", "setting", "ours/ls");
  std::size_t totalOurs = 0, totalStorm = 0, totalIn = 0;
  for (const auto& f : Corpus()) {
    dcl::ImplodeInfo info;
    // Compresses again although the corpus already holds the stream, because the chosen coding and
    // dictionary size are needed too and come back through `info`.
    const std::size_t ours = dcl::Implode(f.data, {}, &info).size();
    std::size_t storm = SIZE_MAX;
    std::string stormSetting = "-";
    if (dcl_peers::HaveStorm()) {
      for (unsigned type : {0u, 1u}) {
        for (unsigned dict : {1024u, 2048u, 4096u}) {
          const std::size_t s = dcl_peers::StormImplode(f.data, type, dict).size();
          // The strict comparison keeps the first setting on a tie. Starting from SIZE_MAX lets
          // the first result win and, if it is never replaced, marks that there is nothing to
          // compare.
          if (s < storm) {
            storm = s;
            stormSetting = fmt::format("{} {}", type == 0 ? "binary" : "ascii", dict);
          }
        }
      }
    }
    totalIn += f.data.size();
    totalOurs += ours;
    // The marker must not enter the sum, where it would wrap the total around.
    totalStorm += storm == SIZE_MAX ? 0 : storm;
    if (storm == SIZE_MAX) {
      fmt::print("{:<14} {:>9} {:>9} {:<12}\n", f.name, f.data.size(), ours, Settings(info));
    } else {
      fmt::print("{:<14} {:>9} {:>9} {:<12} {:>9} {:<12} {:>7.2f}%\n", f.name, f.data.size(), ours,
                 Settings(info), storm, stormSetting, 100.0 * double(ours) / double(storm));
    }
  }
  if (dcl_peers::HaveStorm()) {
    fmt::print("{:<14} {:>9} {:>9} {:<12} {:>9} {:<12} {:>7.2f}%  ({:.2f}% smaller)\n\n", "total",
               totalIn, totalOurs, "", totalStorm, "",
               100.0 * double(totalOurs) / double(totalStorm),
               100.0 * (1.0 - double(totalOurs) / double(totalStorm)));
  } else {
    fmt::print("(libstorm not found: no comparison)\n\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& f : Corpus()) {
    // The names are also the keys for the speed lookups after the run, so both places have to
    // change together.
    benchmark::RegisterBenchmark(("explode/ours/" + f.name).c_str(), BM_Explode, &f);
    if (dcl_peers::HaveStorm()) {
      benchmark::RegisterBenchmark(("explode/libstorm/" + f.name).c_str(), BM_StormExplode, &f);
    }
  }
  for (const auto& f : Corpus()) {
    benchmark::RegisterBenchmark(("implode/ours/" + f.name).c_str(), BM_Implode, &f);
    if (dcl_peers::HaveStorm()) {
      benchmark::RegisterBenchmark(("implode/libstorm-4096/" + f.name).c_str(), BM_StormImplode,
                                   &f);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintRatios();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (dcl_peers::HaveStorm()) {
    fmt::print("\nExplode speed, ours / libstorm:\n");
    double sumOurs = 0, sumStorm = 0;  // total time for one pass over the corpus
    for (const auto& f : Corpus()) {
      const auto o = reporter.speed.find("explode/ours/" + f.name);
      const auto s = reporter.speed.find("explode/libstorm/" + f.name);
      // A benchmark that was filtered out or failed has no speed, so its file drops out of both
      // sums.
      if (o == reporter.speed.end() || s == reporter.speed.end()) continue;
      fmt::print("  {:<14} {:8.1f} MB/s vs {:8.1f} MB/s  x{:.2f}\n", f.name, o->second / 1e6,
                 s->second / 1e6, o->second / s->second);
      // Size over speed is the time for one pass, so slow and large files weigh more. If ours runs
      // at 100 MB/s and is x2 on 3 MB and x1 on 1 MB, the times are 0.04 s and 0.07 s: x1.75,
      // where a plain mean of the ratios would give x1.5.
      sumOurs += double(f.data.size()) / o->second;
      sumStorm += double(f.data.size()) / s->second;
    }
    if (sumOurs > 0) fmt::print("  whole corpus: x{:.2f}\n", sumStorm / sumOurs);
  }
  benchmark::Shutdown();
  return 0;
}
