#pragma once
// The data file mkimage writes: the palette record at offset 0, then one bitmap record per
// picture in the order given, and the C++ header that names each record's offset.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/images/bitmap_record.h"
#include "tools/mkimage/indexed_png.h"

namespace mkimage {

struct BitmapEntry {
  std::string source;  // the PNG file
  std::string name;    // the constant naming it in the header: k<Name>
  std::uint32_t offset = 0;
  int width = 0;  // padded to a multiple of 4 with transparent pixels
  int height = 0;
};

struct AssetFile {
  std::vector<std::uint8_t> bytes;
  std::string paletteSource;
  std::vector<BitmapEntry> bitmaps;
};

// The palette record: the image's entries as 6-bit components (the top six bits of each),
// entries it does not have black.
std::array<std::uint8_t, images::kPaletteRecordSize> PaletteRecord(const IndexedImage& image);

// The picture's pixels as entries of `palette` (from paletteImage), row by row, its width padded
// to a multiple of 4. Entry 0 is the transparent colour of the toolkit's transparent puts: the
// picture's entry 0 and its fully transparent entries become 0. Any other entry keeps its number
// when the palette has the same colour there (in 6-bit components), or else takes the first
// other entry of that colour; a colour the palette lacks throws ImageError naming the picture,
// the colour and the palette's file.
std::vector<std::uint8_t> MapToPalette(const IndexedImage& picture,
                                       const IndexedImage& paletteImage, int paddedWidth);

// "ship-left.png" gives "ShipLeft"; throws ImageError when nothing of the name is left.
std::string RecordName(const std::string& path);
// The default namespace of a header: the data file's name without extension, in lower case.
std::string DefaultNamespace(const std::string& outputPath);

// Throws ImageError naming the picture that does not fit a record, or two that share a name.
AssetFile BuildAssetFile(const IndexedImage& paletteImage,
                         const std::vector<IndexedImage>& pictures);

// `fileName` is the DOS name the header gives the program for the data file.
std::string HeaderText(const AssetFile& file, const std::string& nameSpace,
                       const std::string& fileName);

}  // namespace mkimage
