// mkblitto: draws BLITTO's picture and palette and writes them as BLITTO.DAT.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "outfile/output_file.h"
#include "tools/command_line.h"
#include "tools/images/bitmap_record.h"
#include "tools/images/planar.h"
#include "tools/mkblitto/data_file.h"
#include "tools/mkblitto/picture.h"

// Draws, converts and packs the picture in memory, then writes the file in one call. Returns 0 on
// success, 1 when a step throws one of the errors caught below, or else the status of the command
// line.
int main(int argc, char** argv) {
  CLI::App app{
      "Draws BLITTO's picture (120x100, with transparent holes) and its palette and "
      "writes BLITTO.DAT: the compressed bitmap record at offset 0, the palette at 5476.",
      "mkblitto"};
  std::string output = "BLITTO.DAT";
  app.add_option("-o,--output", output, "File to write (default BLITTO.DAT)");
  app.footer(
      "\nExamples:\n"
      "  mkblitto          writes BLITTO.DAT in the current folder\n"
      "  blitto            shows it: BLITTO reads BLITTO.DAT from the DOS current directory,\n"
      "                    the current folder unless --dir names another\n");
  // A status ends the program here, before anything is drawn or written.
  if (auto status = toolcli::Parse(app, "mkblitto", argc, argv)) return *status;

  try {
    blitto::Picture picture = blitto::DrawPicture();
    // The 120x100 pixels become four plane blocks of 30 * 100 = 3000 bytes, 12000 in all.
    std::vector<std::uint8_t> planar =
        images::ToPlanar(picture.pixels, blitto::kWidth, blitto::kHeight);
    // The record counts its width in 4-pixel columns, so 120 pixels are passed as 30.
    std::vector<std::uint8_t> record =
        images::BitmapRecord(blitto::kWidth / 4, blitto::kHeight, planar);
    // DataFile runs before WriteWhole, so a record too long for its place throws DataError with no
    // file written.
    outfile::WriteWhole(output, blitto::DataFile(record, picture.palette));
    // Standard output ("-") holds the file itself; the summary would spoil it.
    if (output != outfile::OutputFile::kStandardOutput)
      fmt::print("{}: {}x{} picture, {} pixel bytes packed into a {}-byte record\n", output,
                 blitto::kWidth, blitto::kHeight, planar.size(), record.size());
  } catch (const images::RecordError& e) {
    fmt::print(stderr, "mkblitto: {}\n", e.what());
    return 1;
  } catch (const blitto::DataError& e) {
    fmt::print(stderr, "mkblitto: {}\n", e.what());
    return 1;
  } catch (const outfile::Error& e) {
    fmt::print(stderr, "mkblitto: {}\n", e.what());
    return 1;
  }
  return 0;
}
