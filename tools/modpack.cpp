// modpack: turns a 4, 6 or 8 channel MOD file into a compressed module file and back, or lists
// what a module holds. Outputs follow gzip's habits: an existing file is not replaced without
// -f, the input is never its own output, -c writes to standard output, and the input is removed
// once the output is complete, unless -k keeps it.
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "outfile/output_file.h"
#include "outfile/same_file.h"
#include "tools/command_line.h"
#include "tools/compressed_module.h"
#include "tools/file_kind.h"
#include "tools/host_files.h"
#include "tools/mod_file.h"
#include "tools/mod_info.h"

namespace {

namespace fs = std::filesystem;

// Filled by the command line parser and adjusted once in main; the rest of the program only reads
// it.
struct Options {
  std::string input;
  std::string output;
  bool unpack = false;
  bool info = false;
  bool quick = false;
  bool force = false;
  bool toStdout = false;
  bool keep = false;
  // 0 also means that the file's start is identified; any other value is taken to point at a
  // compressed module.
  std::size_t offset = 0;
};

// What is wrong with writing the output; the message is printed after "modpack: ".
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The input is not what the command asked for; the message is printed after "modpack: FILE: ".
struct WrongKind : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Formats that Identify can name but modfile::Parse does not read.
bool OtherModuleFormat(modfile::FileKind kind) {
  return kind == modfile::FileKind::kXm || kind == modfile::FileKind::kS3m ||
         kind == modfile::FileKind::kIt;
}

// The MOD file in `bytes` (the input itself, or what a compressed module expands to).
modfile::Parsed ParseMod(std::span<const std::uint8_t> bytes, bool expanded) {
  // An unknown kind goes on to Parse, whose error says what is wrong with the header.
  modfile::FileKind kind = modfile::Identify(bytes);
  if (OtherModuleFormat(kind)) {
    throw WrongKind(fmt::format("{}{}, not a MOD", expanded ? "the compressed module holds " : "",
                                modfile::KindName(kind)));
  }
  return modfile::Parse(bytes);
}

// What each command reads at most: no module is longer, and a file that is (a device without
// end, a file of gigabytes) is refused without being read whole.
std::size_t CompressedLimit(const Options& o) {
  return o.offset > SIZE_MAX - cmod::kLargestFileBytes ? SIZE_MAX
                                                       : o.offset + cmod::kLargestFileBytes;
}
std::size_t ReadLimit(const Options& o) {
  if (o.unpack || o.offset > 0) return CompressedLimit(o);
  if (o.info) return std::max(modfile::kLargestModuleBytes, cmod::kLargestFileBytes);
  return modfile::kLargestModuleBytes;
}
std::string LimitText(const Options& o) {
  const std::string from = o.offset > 0 ? fmt::format(" from byte {}", o.offset) : "";
  if (o.unpack || o.offset > 0)
    return fmt::format("a compressed module has at most {} bytes{}", cmod::kLargestFileBytes, from);
  const std::string mod =
      fmt::format("a MOD file has at most {} bytes", modfile::kLargestModuleBytes);
  return o.info ? fmt::format("{}, a compressed module {}", mod, cmod::kLargestFileBytes) : mod;
}

std::vector<std::uint8_t> ReadInput(const Options& o) {
  try {
    return hostfiles::ReadAll(o.input, ReadLimit(o));
  } catch (const hostfiles::TooLarge& e) {
    throw WrongKind(fmt::format("{}more than a module can be ({})",
                                e.size ? fmt::format("{} bytes, ", *e.size) : "", LimitText(o)));
  }
}

// A .mod file, or the module inside a compressed module file.
std::vector<std::uint8_t> ModuleBytes(const std::vector<std::uint8_t>& file, std::size_t offset,
                                      bool* wasCompressed) {
  // Identify judges a file from its start, so at another offset the caller's word is taken and
  // Unpack does the judging.
  modfile::FileKind kind =
      offset == 0 ? modfile::Identify(file) : modfile::FileKind::kCompressedModule;
  *wasCompressed = kind == modfile::FileKind::kCompressedModule;
  return *wasCompressed ? cmod::Unpack(file, offset) : file;
}

// A song of no order positions loads, but the two cards' players make different things of it.
void WarnOfEmptySong(const Options& o, const modfile::Module& m) {
  if (m.songLength == 0) {
    std::fprintf(stderr,
                 "modpack: %s: song length 0: the wavetable card's player repeats the pattern at "
                 "order position 0, the DMA card's plays nothing\n",
                 o.input.c_str());
  }
}

// Only the last extension changes: "a.b.mod" gives "a.b.cmod", and a name without one gets it
// added.
std::string DefaultOutput(const std::string& input, const char* extension) {
  return fs::path(input).replace_extension(extension).string();
}

// -c wins over a name; with neither, the name comes from the input.
std::string OutputName(const Options& o, const char* extension) {
  if (o.toStdout) return std::string(outfile::OutputFile::kStandardOutput);
  return o.output.empty() ? DefaultOutput(o.input, extension) : o.output;
}

// Before the work: the output may not be the input (by any name), nor an existing file unless
// forced, nor a terminal unless forced.
void CheckOutput(const Options& o, const std::string& output) {
  const bool toStdout = output == outfile::OutputFile::kStandardOutput;
  struct stat in {};
  if (::stat(o.input.c_str(), &in) == 0 && outfile::WritesInto(output, in)) {
    throw Refusal(fmt::format("{}: the output is the input file itself; nothing written",
                              toStdout ? "standard output" : output));
  }
  if (toStdout) {
    if (!o.force && ::isatty(STDOUT_FILENO))
      throw Refusal("standard output is a terminal: module data not written (use -f to force)");
    return;
  }
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0) return;
  if (S_ISREG(out.st_mode) && !o.force)
    throw Refusal(fmt::format("{} already exists; not overwritten (use -f)", output));
}

// Writes the output; the input goes once the output is complete in a file of its own.
void Deliver(const Options& o, const std::string& output, std::span<const std::uint8_t> bytes) {
  outfile::OutputFile out(output);
  out.write(bytes);
  // commit comes before unlink below, so an exception from writing leaves the input in place.
  out.commit();
  // What went to a device or FIFO may be gone for good, as with /dev/null, so the input must stay.
  if (o.keep || out.inPlace()) return;
  if (::unlink(o.input.c_str()) != 0)
    throw Refusal(fmt::format("{}: cannot remove: {}", o.input, std::strerror(errno)));
}

int Pack(const Options& o) {
  std::vector<std::uint8_t> file = ReadInput(o);
  if (modfile::Identify(file) == modfile::FileKind::kCompressedModule)
    throw WrongKind("a compressed module already, not a MOD (modpack -u unpacks it)");
  modfile::Parsed parsed = ParseMod(file, false);
  std::string output = OutputName(o, ".cmod");
  CheckOutput(o, output);
  WarnOfEmptySong(o, parsed.module);
  if (parsed.missing > 0) {
    std::fprintf(stderr,
                 "modpack: %s: the file ends %zu bytes before its last sample does; "
                 "the rest is packed as silence\n",
                 o.input.c_str(), parsed.missing);
  }
  file.resize(parsed.moduleBytes, 0);
  std::vector<std::uint8_t> packed = cmod::Pack(file, o.quick);
  if (cmod::Unpack(packed) != file)
    throw std::runtime_error("internal error: packed module does not unpack");
  Deliver(o, output, packed);
  if (!o.toStdout)
    std::printf("%s: %zu bytes -> %s: %zu bytes\n", o.input.c_str(), file.size(), output.c_str(),
                packed.size());
  return 0;
}

int Unpack(const Options& o) {
  std::vector<std::uint8_t> file = ReadInput(o);
  if (o.offset == 0) {
    modfile::FileKind kind = modfile::Identify(file);
    if (kind == modfile::FileKind::kMod)
      throw WrongKind("a MOD file, not a compressed module (modpack without -u packs it)");
    if (OtherModuleFormat(kind))
      throw WrongKind(fmt::format("{}, not a compressed module", modfile::KindName(kind)));
  }
  std::vector<std::uint8_t> expanded = cmod::Unpack(file, o.offset);
  modfile::Parsed parsed = ParseMod(expanded, true);
  if (parsed.missing > 0) {
    throw modfile::ParseError(fmt::format("the module is cut short by {} bytes", parsed.missing));
  }
  std::string output = OutputName(o, ".mod");
  CheckOutput(o, output);
  expanded.resize(parsed.moduleBytes);
  Deliver(o, output, expanded);
  if (!o.toStdout)
    std::printf("%s -> %s: %zu bytes\n", o.input.c_str(), output.c_str(), expanded.size());
  return 0;
}

int Info(const Options& o) {
  std::vector<std::uint8_t> file = ReadInput(o);
  bool compressed = false;
  std::vector<std::uint8_t> bytes = ModuleBytes(file, o.offset, &compressed);
  modfile::Parsed parsed = ParseMod(bytes, compressed);
  std::printf("file:        %s (%s, %zu bytes)\n", o.input.c_str(),
              compressed ? "compressed module" : "MOD file", file.size());
  std::fputs(modfile::Describe(parsed.module).c_str(), stdout);
  if (parsed.missing > 0) std::printf("missing:     %zu bytes of sample data\n", parsed.missing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{
      "modpack: packs a 4, 6 or 8 channel MOD file into a compressed module file "
      "(32-bit length + DCL stream), unpacks one, or lists what a module holds."};
  app.footer(
      "The input is removed once the output is complete (not with -k or -c). An existing\n"
      "output is not replaced without -f; the input is never its own output. OUTPUT '-' is\n"
      "standard output, as with -c; a device or FIFO is written in place.\n"
      "\n"
      "Examples:\n"
      "  modpack song.mod                 writes song.cmod, removes song.mod\n"
      "  modpack -k song.mod out.cmod     writes out.cmod, keeps song.mod\n"
      "  modpack --unpack song.cmod       writes song.mod (unless it exists; -f replaces it)\n"
      "  modpack -c song.mod | wc -c      the compressed module on standard output\n"
      "  modpack --info song.cmod         title, channels, song length, duration, orders,\n"
      "                                   patterns, samples\n");
  app.add_option("input", o.input, "the file to read")->required();
  auto* output = app.add_option("output", o.output,
                                "the file to write (default: input with .cmod or .mod; - for "
                                "standard output)");
  auto* unpack =
      app.add_flag("-u,--unpack", o.unpack, "turn a compressed module back into a MOD file");
  auto* info =
      app.add_flag("-i,--info", o.info,
                   "list the module (MOD file or compressed module) and how long its song plays");
  unpack->excludes(info);
  app.add_flag("--quick", o.quick, "pack faster, into a somewhat larger file");
  auto* toStdout =
      app.add_flag("-c,--stdout", o.toStdout, "write to standard output; keep the input");
  // -c already names the destination, so a second one is an error.
  toStdout->excludes(output);
  app.add_flag("-k,--keep", o.keep, "keep the input file");
  app.add_flag("-f,--force", o.force,
               "replace an existing output file; write module data to a terminal");
  app.add_option("--offset", o.offset, "byte position of the compressed module in the input")
      ->check(CLI::NonNegativeNumber);
  if (auto status = toolcli::Parse(app, "modpack", argc, argv)) return *status;
  // Must follow parsing, which fills o. "-" and -c become the same case, and keep is set because a
  // pipe may lose the data after Deliver has returned.
  if (o.output == outfile::OutputFile::kStandardOutput) o.toStdout = true;
  if (o.toStdout) o.keep = true;
  try {
    if (o.info) return Info(o);
    if (o.unpack) return Unpack(o);
    return Pack(o);
  } catch (const Refusal& e) {
    // Handlers are tried in order, so the specific types stand before std::exception. Their
    // messages are printed as they are; the last handler adds the input's name, which a ParseError
    // or WrongKind message lacks.
    std::fprintf(stderr, "modpack: %s\n", e.what());
  } catch (const outfile::Error& e) {
    std::fprintf(stderr, "modpack: %s\n", e.what());
  } catch (const hostfiles::FileError& e) {
    std::fprintf(stderr, "modpack: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modpack: %s: %s\n", o.input.c_str(), e.what());
  }
  return 1;
}
