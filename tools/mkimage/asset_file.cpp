#include "tools/mkimage/asset_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "tools/images/planar.h"

namespace mkimage {

namespace {

Rgb SixBit(const Rgb& c) {
  return {static_cast<std::uint8_t>(c.r >> 2), static_cast<std::uint8_t>(c.g >> 2),
          static_cast<std::uint8_t>(c.b >> 2)};
}

bool IsIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Header comments name files without their folders, which are the builder's business.
std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::array<std::uint8_t, images::kPaletteRecordSize> PaletteRecord(const IndexedImage& image) {
  std::array<std::uint8_t, images::kPaletteRecordSize> record{};
  for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
    const Rgb c = SixBit(image.palette[i]);
    record[i * 3] = c.r;
    record[i * 3 + 1] = c.g;
    record[i * 3 + 2] = c.b;
  }
  return record;
}

std::vector<std::uint8_t> MapToPalette(const IndexedImage& picture,
                                       const IndexedImage& paletteImage, int paddedWidth) {
  std::vector<Rgb> palette;
  for (const Rgb& c : paletteImage.palette) palette.push_back(SixBit(c));
  std::array<int, 256> map;
  map.fill(-1);
  auto entryFor = [&](std::uint8_t i) {
    if (map[i] >= 0) return static_cast<std::uint8_t>(map[i]);
    if (i == 0 || picture.transparent[i]) {
      map[i] = 0;
    } else {
      const Rgb c = SixBit(picture.palette[i]);
      if (i < palette.size() && palette[i] == c) {
        map[i] = i;
      } else {
        auto at =
            std::find(palette.begin() + std::min<std::size_t>(1, palette.size()), palette.end(), c);
        if (at == palette.end()) {
          const Rgb& full = picture.palette[i];
          std::filesystem::path p(picture.path);
          throw ImageError(fmt::format(
              "{}: colour #{:02x}{:02x}{:02x} (its entry {}) is not in the palette of {}; the "
              "pictures of one file share that palette of at most 256 colours: map the picture "
              "onto it, e.g. convert {} -remap {} PNG8:{}",
              picture.path, full.r, full.g, full.b, i, paletteImage.path, picture.path,
              paletteImage.path,
              (p.parent_path() / (p.stem().string() + "-remapped.png")).string()));
        }
        map[i] = static_cast<int>(at - palette.begin());
      }
    }
    return static_cast<std::uint8_t>(map[i]);
  };
  std::vector<std::uint8_t> out(static_cast<std::size_t>(paddedWidth) * picture.height, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      out[static_cast<std::size_t>(y) * paddedWidth + x] =
          entryFor(picture.pixels[static_cast<std::size_t>(y) * picture.width + x]);
  return out;
}

std::string RecordName(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  std::string name;
  bool startWord = true;
  for (char c : stem) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      startWord = true;
      continue;
    }
    name += startWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    startWord = false;
  }
  if (name.empty())
    throw ImageError(path + ": its name has no letter or digit to name its record by");
  return name;
}

std::string DefaultNamespace(const std::string& outputPath) {
  std::string name;
  for (char c : std::filesystem::path(outputPath).stem().string())
    name += std::isalnum(static_cast<unsigned char>(c))
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                : '_';
  if (!IsIdentifier(name)) name = "images_" + name;
  return name;
}

AssetFile BuildAssetFile(const IndexedImage& paletteImage,
                         const std::vector<IndexedImage>& pictures) {
  AssetFile file;
  file.paletteSource = paletteImage.path;
  const auto palette = PaletteRecord(paletteImage);
  file.bytes.assign(palette.begin(), palette.end());
  std::map<std::string, std::string> taken{{"Palette", "the palette"}, {"FileName", "the file"}};
  for (const IndexedImage& picture : pictures) {
    BitmapEntry entry;
    entry.source = picture.path;
    entry.name = RecordName(picture.path);
    if (auto [at, fresh] = taken.emplace(entry.name, picture.path); !fresh)
      throw ImageError(fmt::format("{}: its record would be named k{}, as {} is; rename one",
                                   picture.path, entry.name, at->second));
    entry.width = (picture.width + 3) / 4 * 4;
    entry.height = picture.height;
    entry.offset = static_cast<std::uint32_t>(file.bytes.size());
    const std::vector<std::uint8_t> pixels = MapToPalette(picture, paletteImage, entry.width);
    std::vector<std::uint8_t> record;
    try {
      record = images::BitmapRecord(entry.width / 4, entry.height,
                                    images::ToPlanar(pixels, entry.width, entry.height));
    } catch (const images::RecordError& e) {
      throw ImageError(picture.path + ": " + e.what());
    }
    file.bytes.insert(file.bytes.end(), record.begin(), record.end());
    file.bitmaps.push_back(entry);
  }
  return file;
}

std::string HeaderText(const AssetFile& file, const std::string& nameSpace,
                       const std::string& fileName) {
  std::string text = fmt::format(
      "// Made by mkimage; do not edit. The records of {}: load them with\n"
      "//   LoadPalette({}::kFileName, {}::kPalette, pal);\n"
      "//   LoadBitmap({}::kFileName, {}::k<Name>, bitmap);\n"
      "#pragma once\n"
      "#include <cstdint>\n\n"
      "namespace {} {{\n\n"
      "inline constexpr char kFileName[] = \"{}\";\n"
      "// The palette, from {}.\n"
      "inline constexpr std::uint32_t kPalette = 0;\n",
      fileName, nameSpace, nameSpace, nameSpace, nameSpace, nameSpace, fileName,
      BaseName(file.paletteSource));
  for (const BitmapEntry& b : file.bitmaps)
    text += fmt::format(
        "// {}: {}x{} pixels.\n"
        "inline constexpr std::uint32_t k{} = {};\n"
        "inline constexpr std::uint16_t k{}Width = {}, k{}Height = {};\n",
        BaseName(b.source), b.width, b.height, b.name, b.offset, b.name, b.width, b.name, b.height);
  text += fmt::format("\n}}  // namespace {}\n", nameSpace);
  return text;
}

}  // namespace mkimage
