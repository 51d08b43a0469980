// dcl: compresses and decompresses files in the DCL ("implode") format, like gzip does.
#include <fmt/core.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "dcl/format.h"
#include "dcl/tool/commands.h"
#include "dcl/tool/tool_error.h"
#include "outfile/output_file.h"
#include "tools/command_line.h"

namespace {

constexpr const char* kDescription =
    "Compress or decompress files in the DCL (PKWARE \"implode\") format.\n"
    "With no FILE, or when FILE is -, read standard input and write standard output.\n"
    "\n"
    "Examples:\n"
    "  dcl MUSIC.MOD              make MUSIC.MOD.pk, remove MUSIC.MOD\n"
    "  dcl -k --mode ascii README make README.pk with coded literals, keep README\n"
    "  dcl -d MUSIC.MOD.pk        restore MUSIC.MOD\n"
    "  dcl -dc DATA.pk | less     decompress to standard output\n";

}  // namespace

// Fills the settings from the command line, then handles the files one by one. The exit code is 0
// when all went well, 1 when at least one file failed, and 2 when there were only trailing garbage
// warnings.
int main(int argc, char** argv) {
  CLI::App app{kDescription, "dcl"};
  dcl::tool::Settings settings;
  std::vector<std::string> files;
  std::string mode = "auto";
  std::string dict = "auto";

  app.add_flag("-d,--decompress", settings.decompress, "Decompress FILE.pk to FILE");
  app.add_flag("-c,--stdout", settings.toStdout, "Write to standard output; keep input files");
  app.add_flag("-k,--keep", settings.keep, "Keep (don't delete) input files");
  app.add_flag("-f,--force", settings.force,
               "Overwrite existing output files; write compressed data to a terminal");
  app.add_flag("-t,--test", settings.test, "Check compressed files; write nothing");
  app.add_flag("-v,--verbose", settings.verbose, "Report sizes and the settings chosen");
  app.add_option("--mode", mode,
                 "Literal coding: binary (plain bytes), ascii (coded, for text) or auto "
                 "(smaller stream)")
      ->check(CLI::IsMember({"binary", "ascii", "auto"}))
      ->default_str("auto");
  app.add_option("--dict", dict, "Dictionary size: 1024, 2048, 4096 or auto (smallest stream)")
      ->check(CLI::IsMember({"1024", "2048", "4096", "auto"}))
      ->default_str("auto");
  app.add_option("files", files, "Files to process")->type_name("FILE");
  // A returned status means the program should end now with that code, before any file is touched.
  if (auto status = toolcli::Parse(app, "dcl", argc, argv)) return *status;

  // DecompressFile is the function that honours `test`, so -t alone must select decompression as
  // well.
  if (settings.test) settings.decompress = true;
  // With "auto" neither line applies, and `coding` keeps the default from ImplodeOptions.
  if (mode == "binary") settings.implode.coding = dcl::LiteralCoding::kBinary;
  if (mode == "ascii") settings.implode.coding = dcl::LiteralCoding::kAscii;
  // 0 stands for auto. The IsMember check has limited the other values to plain numbers, so stoul
  // cannot throw here.
  settings.implode.dictSize = dict == "auto" ? 0u : static_cast<unsigned>(std::stoul(dict));
  // "-" goes through the same loop as a named file and is recognised as standard input by the
  // commands.
  if (files.empty()) files.push_back("-");

  int exitCode = 0;
  // The try block is inside the loop, so one bad file does not keep the rest from being processed.
  // With a warning, an error and another warning in turn, exitCode goes 2, 1 and stays 1.
  for (const std::string& file : files) {
    try {
      if (settings.decompress) {
        // A warning (status 2) does not hide an error (status 1) in another file.
        if (!dcl::tool::DecompressFile(file, settings) && exitCode == 0) exitCode = 2;
      } else {
        dcl::tool::CompressFile(file, settings);
      }
    } catch (const outfile::Error& e) {
      // Flushing first puts the output already produced ahead of the message when both streams go
      // to the same place.
      std::fflush(stdout);
      fmt::print(stderr, "dcl: {}\n", e.what());
      exitCode = 1;
    } catch (const dcl::tool::ToolError& e) {
      // ToolError needs its own handler ahead of the std::exception one: its messages are printed
      // as they are, while the general handler adds the file name.
      std::fflush(stdout);
      fmt::print(stderr, "dcl: {}\n", e.what());
      exitCode = 1;
    } catch (const std::exception& e) {
      std::fflush(stdout);
      fmt::print(stderr, "dcl: {}: {}\n", file == "-" ? "stdin" : file, e.what());
      exitCode = 1;
    }
  }
  return exitCode;
}
