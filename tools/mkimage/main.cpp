// mkimage: indexed PNG files to one data file of the graphics library's palette and bitmap
// records, and a C++ header naming each record's offset.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "outfile/output_file.h"
#include "tools/command_line.h"
#include "tools/mkimage/asset_file.h"
#include "tools/mkimage/indexed_png.h"

namespace {

// Takes the string apart at each "::" and tests the parts in turn. "a::b" passes; "a::" fails,
// since its last part is empty, and "a:::b" fails on the part ":b".
bool IsIdentifierPath(const std::string& s) {
  // One or more identifiers joined by "::".
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find("::", start);
    std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The casts matter: the character tests are undefined for a negative char, which a byte above
    // 0x7F can be.
    if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0])) ||
        !std::all_of(part.begin(), part.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
      return false;
    if (end == std::string::npos) return true;
    // At most the string's length, where substr still gives an empty part instead of throwing.
    start = end + 2;
  }
}

}  // namespace

// Reads the pictures, builds the whole data file in memory and writes it, then the header if one
// is asked for. Returns 0 on success, 1 for an image or output error, and kUsageError for a
// namespace or file name the header cannot use.
int main(int argc, char** argv) {
  CLI::App app{
      "Turns indexed PNG files (at most 256 colours) into one data file of the graphics "
      "library's records: the palette at offset 0, then one compressed bitmap per picture, "
      "for LoadPalette and LoadBitmap. The pictures share one palette, from --palette or else "
      "the first picture; each picture's colours are found in it (entry 0 and fully "
      "transparent entries are transparent). A width that is not a multiple of 4 is padded "
      "with transparent pixels on the right. --header writes a C++ header naming each "
      "record's offset and size.",
      "mkimage"};
  // The order sets the offsets: the first record starts at 768, right after the palette, and each
  // next one where the last ends.
  std::vector<std::string> pictures;
  std::string output;
  std::string paletteFile;
  std::string header;
  std::string nameSpace;
  app.add_option("pictures", pictures, "Indexed PNG files, one bitmap record each, in this order")
      ->required();
  app.add_option("-o,--output", output, "The data file to write (- for standard output)")
      ->required();
  app.add_option("-p,--palette", paletteFile,
                 "An indexed PNG file whose palette the pictures share (default: the first "
                 "picture's)");
  app.add_option("-H,--header", header, "Also write this C++ header of the records' offsets");
  app.add_option("-n,--namespace", nameSpace,
                 "The header's namespace (default: the data file's name in lower case)");
  app.footer(
      "\nExamples:\n"
      "  mkimage -o SPRITES.DAT -H sprites.h ship.png rock.png\n"
      "      SPRITES.DAT: the palette of ship.png at 0, then ship and rock; sprites.h:\n"
      "      sprites::kFileName, sprites::kPalette, sprites::kShip, sprites::kRock, ...\n"
      "  mkimage -p colours.png -o LEVEL1.DAT -H level1.h tiles.png backdrop.png\n"
      "  A picture of more colours, or one that is not indexed, converts with ImageMagick:\n"
      "      convert photo.png -colors 256 PNG8:photo-indexed.png\n"
      "  and onto the palette of another: convert ship.png -remap colours.png PNG8:ship2.png\n");
  if (auto status = toolcli::Parse(app, "mkimage", argc, argv)) return *status;

  // The header names the file without its folders: build/SPRITES.DAT becomes SPRITES.DAT.
  const std::string fileName = std::filesystem::path(output).filename().string();
  if (!header.empty()) {
    // SPRITES.DAT gives sprites, and 3D.DAT gives images_3d, since an identifier cannot start with
    // a digit.
    if (nameSpace.empty()) nameSpace = mkimage::DefaultNamespace(output);
    if (!IsIdentifierPath(nameSpace)) {
      fmt::print(stderr, "mkimage: --namespace {}: not a C++ namespace name (see mkimage --help)\n",
                 nameSpace);
      return toolcli::kUsageError;
    }
    // The name goes into a string literal as it is, so a quote, a backslash or a control character
    // would spoil the header; standard output has no name to give.
    if (output == outfile::OutputFile::kStandardOutput ||
        std::any_of(fileName.begin(), fileName.end(), [](char c) {
          return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
        })) {
      fmt::print(stderr,
                 "mkimage: --header needs a data file whose name a program can open, "
                 "not {} (see mkimage --help)\n",
                 output);
      return toolcli::kUsageError;
    }
  }

  try {
    std::vector<mkimage::IndexedImage> images;
    for (const std::string& path : pictures) images.push_back(mkimage::ReadIndexedPng(path));
    // `pictures` is required, so front() exists. A separate palette file is only a source of
    // colours and gets no bitmap record.
    const mkimage::IndexedImage paletteImage =
        paletteFile.empty() ? images.front() : mkimage::ReadIndexedPng(paletteFile);
    // A picture that does not fit a record arrives as ImageError, since BuildAssetFile turns
    // RecordError into it; so RecordError needs no catch below.
    const mkimage::AssetFile file = mkimage::BuildAssetFile(paletteImage, images);
    outfile::WriteWhole(output, file.bytes);
    if (!header.empty()) {
      const std::string text = mkimage::HeaderText(file, nameSpace, fileName);
      // WriteWhole is given bytes, so the text is copied into a byte vector.
      outfile::WriteWhole(header, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // Standard output ("-") holds the file itself; the summary would spoil it.
    if (output != outfile::OutputFile::kStandardOutput)
      fmt::print("{}: the palette of {} and {} bitmap{}, {} bytes\n", output, file.paletteSource,
                 file.bitmaps.size(), file.bitmaps.size() == 1 ? "" : "s", file.bytes.size());
  } catch (const mkimage::ImageError& e) {
    fmt::print(stderr, "mkimage: {}\n", e.what());
    return 1;
  } catch (const outfile::Error& e) {
    fmt::print(stderr, "mkimage: {}\n", e.what());
    return 1;
  }
  return 0;
}
