// makedemo: writes the demo module, composed and synthesised here, as a compressed module
// file (and, on request, as a plain MOD file for other players).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "outfile/output_file.h"
#include "outfile/same_file.h"
#include "tools/command_line.h"
#include "tools/compressed_module.h"
#include "tools/demo_song.h"
#include "tools/mod_file.h"

int main(int argc, char** argv) {
  std::string output;
  std::string modOutput;
  CLI::App app{
      "makedemo: writes the toolkit's demo module (our own composition, synthesised "
      "samples) as a compressed module file."};
  app.footer("Example:\n  makedemo build/assets/demo.cmod --mod demo.mod\n");
  app.add_option("output", output, "the compressed module file to write")->required();
  app.add_option("--mod", modOutput, "also write the plain MOD file here");
  if (auto status = toolcli::Parse(app, "makedemo", argc, argv)) return *status;
  // One output written over the other would lose the first without a word.
  if (!modOutput.empty() && outfile::SamePlace(output, modOutput)) {
    std::fprintf(stderr, "makedemo: %s: the same file as --mod %s; nothing written\n",
                 output.c_str(), modOutput.c_str());
    return 1;
  }
  try {
    std::vector<std::uint8_t> mod = modfile::Serialize(demo::Song());
    outfile::WriteWhole(output, cmod::Pack(mod));
    if (!modOutput.empty()) outfile::WriteWhole(modOutput, mod);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makedemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
