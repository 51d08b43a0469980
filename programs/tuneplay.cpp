// TUNEPLAY: plays one compressed module through the wavetable or the DMA sound card until a key
// is pressed. Here it meets the host: its --help examples, and a hint after a file that did not
// load.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dcl/explode.h"
#include "host/main.h"
#include "host/run/load_failure_hint.h"
#include "music/module_format.h"
#include "programs/tuneplay_program.h"

namespace {

namespace fs = std::filesystem;

// A MOD file as modpack takes it, given where TUNEPLAY wants a compressed one.
std::string PlainModHint(const fs::path& file, const std::string& path,
                         const std::string& dosName) {
  std::array<std::uint8_t, modformat::kHeaderBytes> header{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return "";
  if (modformat::ChannelsOfTag(
          std::span(header).subspan<modformat::kTagAt, modformat::kTagBytes>()) == 0)
    return "";
  std::string packed = fs::path(path).replace_extension(".cmod").string();
  return fmt::format(
      "{} is a plain MOD, not a compressed module; pack it with modpack first: modpack -k {} "
      "(writes {}), then play {}",
      host::ShellWord(path), host::ShellWord(path), host::ShellWord(packed),
      host::ShellWord(fs::path(dosName).replace_extension(".cmod").string()));
}

// The start of a compressed module: its size, the 32-bit length of the DCL stream that follows,
// and the stream's first bytes (the first input chunk explode asks for).
struct CompressedStart {
  std::uintmax_t size = 0;
  bool hasLength = false;
  std::uint32_t compressed = 0;
  std::vector<std::uint8_t> stream;
};

CompressedStart ReadStart(const fs::path& file) {
  CompressedStart start;
  std::error_code ec;
  start.size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  std::array<std::uint8_t, 4> length{};
  if (ec || !in.read(reinterpret_cast<char*>(length.data()), length.size())) return start;
  start.hasLength = true;
  start.compressed =
      length[0] | length[1] << 8 | length[2] << 16 | static_cast<std::uint32_t>(length[3]) << 24;
  start.stream.resize(std::min<std::size_t>(dcl::kReadChunk, start.compressed));
  in.read(reinterpret_cast<char*>(start.stream.data()),
          static_cast<std::streamsize>(start.stream.size()));
  start.stream.resize(static_cast<std::size_t>(in.gcount()));
  return start;
}

// A file that ends before its length field (0-3 bytes: run-time error 100), or before the end
// of the stream that field announces (a DCL stream's header follows it: the load fails).
std::string CutShortHint(const CompressedStart& start, const std::string& path) {
  if (!start.hasLength) {
    return fmt::format(
        "{} is cut short: {} bytes, less than the 4-byte length a compressed module starts with",
        host::ShellWord(path), start.size);
  }
  const bool dclHeader = start.stream.size() >= 2 && start.stream[0] <= 1 && start.stream[1] >= 4 &&
                         start.stream[1] <= 6;
  if (!dclHeader || start.size - 4 >= start.compressed) return "";
  return fmt::format(
      "{} is cut short: its length field says {} compressed bytes follow, the file has {}",
      host::ShellWord(path), start.compressed, start.size - 4);
}

std::string LoadFailedHint(const fs::path& file, const std::string& path,
                           const std::string& dosName) {
  std::string plain = PlainModHint(file, path, dosName);
  return plain.empty() ? CutShortHint(ReadStart(file), path) : plain;
}

// The module's patterns and samples by its header, from the first chunk of its stream (which
// expands to far more than the header), or 0 when that header cannot be read.
std::uint64_t ModuleBytes(const CompressedStart& start) {
  std::vector<std::uint8_t> expanded;
  bool given = false;
  dcl::Explode(
      [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
        if (given) return 0;
        given = true;
        const auto n =
            static_cast<std::uint16_t>(std::min<std::size_t>(wanted, start.stream.size()));
        std::copy_n(start.stream.begin(), n, buf);
        return n;
      },
      [&](const std::uint8_t* buf, std::uint16_t count) {
        const std::size_t room = modformat::kHeaderBytes - expanded.size();
        expanded.insert(expanded.end(), buf, buf + std::min<std::size_t>(count, room));
      });
  if (expanded.size() < modformat::kHeaderBytes) return 0;
  const auto header = std::span(expanded).first<modformat::kHeaderBytes>();
  const modformat::HeaderCheck check = modformat::CheckHeader(header);
  if (check.problem != modformat::Problem::kNone) return 0;
  std::uint64_t bytes = std::uint64_t(check.highestPattern + 1) *
                        modformat::kPatternBytesPerChannel * static_cast<unsigned>(check.channels);
  for (std::size_t i = 0; i < modformat::kSampleCount; ++i)
    bytes += 2u * modformat::SampleWords(header, i, modformat::kSampleLengthAt);
  return bytes;
}

// The run-time errors the load can end TUNEPLAY with: 100 for a file too short to hold the
// length field, 203 for a module whose blocks do not fit the heap.
std::string RuntimeErrorHint(int error, const fs::path& file, const std::string& path,
                             const std::string&) {
  const CompressedStart start = ReadStart(file);
  if (error == 100) return start.hasLength ? "" : CutShortHint(start, path);
  if (error != 203 || !start.hasLength) return "";
  std::string said = fmt::format("{} needs more memory than the machine's 640 KiB leave free",
                                 host::ShellWord(path));
  const std::uint64_t bytes = ModuleBytes(start);
  if (bytes == 0) return said;
  return fmt::format("{}: its patterns and samples take {} KiB", said, (bytes + 1023) / 1024);
}

host::ProgramGuide Guide() {
  return {
      .dir = "../assets",
      .arguments = "demo.cmod",
      .keys = "30:space",
      .keysSaid = "a key at 30 s stops the music",
      .pictureAt = "",
      .sound = true,
      .loadFailure = host::LoadFailure{.status = kTuneplayLoadFailed,
                                       .contents = LoadFailedHint,
                                       .runtimeError = RuntimeErrorHint},
      .shows =
          "Plays the demo module (or one dropped on the page) on the wavetable card, in text mode.",
      .keysTaken = "any key stops it",
  };
}

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, TuneplayProgram(), Guide());
}
