// modpack: turns a 4, 6 or 8 channel MOD file into a compressed module file and back, or lists
// what a module holds.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/compressed_module.h"
#include "tools/host_files.h"
#include "tools/mod_file.h"
#include "tools/mod_info.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string input;
  std::string output;
  bool unpack = false;
  bool info = false;
  bool quick = false;
  std::size_t offset = 0;
};

// A .mod file, or the module inside a compressed module file.
std::vector<std::uint8_t> ModuleBytes(const std::vector<std::uint8_t>& file, std::size_t offset,
                                      bool* wasCompressed) {
  bool looksLikeMod = offset == 0 && file.size() >= modfile::kHeaderBytes &&
                      modfile::ChannelsOfTag(std::span(file).subspan(1080, 4)) != 0;
  if (wasCompressed) *wasCompressed = !looksLikeMod;
  return looksLikeMod ? file : cmod::Unpack(file, offset);
}

std::string DefaultOutput(const std::string& input, const char* extension) {
  return fs::path(input).replace_extension(extension).string();
}

int Pack(const Options& o) {
  std::vector<std::uint8_t> file = hostfiles::ReadAll(o.input);
  modfile::Parsed parsed = modfile::Parse(file);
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
  std::string output = o.output.empty() ? DefaultOutput(o.input, ".cmod") : o.output;
  hostfiles::WriteAtomically(output, packed);
  std::printf("%s: %zu bytes -> %s: %zu bytes\n", o.input.c_str(), file.size(), output.c_str(),
              packed.size());
  return 0;
}

int Unpack(const Options& o) {
  std::vector<std::uint8_t> file = hostfiles::ReadAll(o.input);
  std::vector<std::uint8_t> expanded = cmod::Unpack(file, o.offset);
  modfile::Parsed parsed = modfile::Parse(expanded);
  if (parsed.missing > 0) {
    throw modfile::ParseError(fmt::format("the module is cut short by {} bytes", parsed.missing));
  }
  expanded.resize(parsed.moduleBytes);
  std::string output = o.output.empty() ? DefaultOutput(o.input, ".mod") : o.output;
  hostfiles::WriteAtomically(output, expanded);
  std::printf("%s -> %s: %zu bytes\n", o.input.c_str(), output.c_str(), expanded.size());
  return 0;
}

int Info(const Options& o) {
  std::vector<std::uint8_t> file = hostfiles::ReadAll(o.input);
  bool compressed = false;
  std::vector<std::uint8_t> bytes = ModuleBytes(file, o.offset, &compressed);
  modfile::Parsed parsed = modfile::Parse(bytes);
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
      "Examples:\n"
      "  modpack song.mod                 writes song.cmod\n"
      "  modpack song.mod out.cmod\n"
      "  modpack --unpack song.cmod       writes song.mod\n"
      "  modpack --info song.cmod         title, channels, song length, orders, patterns, "
      "samples\n");
  app.add_option("input", o.input, "the file to read")->required();
  app.add_option("output", o.output, "the file to write (default: input with .cmod or .mod)");
  auto* unpack =
      app.add_flag("-u,--unpack", o.unpack, "turn a compressed module back into a MOD file");
  auto* info = app.add_flag("-i,--info", o.info, "list the module (MOD file or compressed module)");
  unpack->excludes(info);
  app.add_flag("--quick", o.quick, "pack faster, into a somewhat larger file");
  app.add_option("--offset", o.offset, "byte position of the compressed module in the input")
      ->check(CLI::NonNegativeNumber);
  CLI11_PARSE(app, argc, argv);
  try {
    if (o.info) return Info(o);
    if (o.unpack) return Unpack(o);
    return Pack(o);
  } catch (const hostfiles::FileError& e) {
    std::fprintf(stderr, "modpack: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modpack: %s: %s\n", o.input.c_str(), e.what());
  }
  return 1;
}
