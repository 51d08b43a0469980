/*
 * Opens a PNG file, has libpng decode it and returns its pixels as palette indices, or throws
 * ImageError. ReadIndexedPng checks the signature and then the size before it allocates pixels,
 * and goes one of two ways by colour type: a palette image is returned, any other is decoded only
 * to choose the message that refuses it. A libpng error travels from OnError by a long jump to
 * ReadInfo or ReadRows, which return false, and the text left in ReadContext goes into the
 * exception.
 */
#include "tools/mkimage/indexed_png.h"

#include <fmt/format.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "tools/images/bitmap_record.h"

namespace mkimage {

namespace {

struct ReadContext {
  std::string error;
};

// libpng requires that an error handler does not return. The message is stored first, since the
// jump lands in ReadInfo or ReadRows, which learn only that something failed.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<ReadContext*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The libpng reader with its info struct, destroyed however the read ends.
class PngReader {
 public:
  explicit PngReader(ReadContext& context)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning)) {
    if (png_) info_ = png_create_info_struct(png_);
  }
  // info_ is null when either creation failed, and is then not passed on for destruction.
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

const char* ColourTypeName(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY:
      return "a greyscale PNG";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "a greyscale PNG with alpha";
    case PNG_COLOR_TYPE_RGB:
      return "an RGB PNG";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "an RGBA PNG";
    default:
      return "a PNG of an unknown colour type";
  }
}

// libpng reports an error by a long jump to the last setjmp; these steps hold no C++ object
// that the jump could skip, and say false when libpng failed.
bool ReadInfo(png_structp png, png_infop info) {
  // setjmp gives 0 when called directly and 1 when OnError jumps back, so the read is left at the
  // first error.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}
bool ReadRows(png_structp png, png_infop info, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reading on to the end chunk makes a file cut off after its pixels fail too.
  png_read_end(png, info);
  return true;
}

// The row pointers libpng writes through; they hold only while `pixels` is not resized. The stride
// comes from the buffer's size, so it serves both layouts: 320x200 gives 320 bytes a row as
// indices and 1280 as RGBA.
std::vector<png_bytep> RowPointers(std::vector<std::uint8_t>& pixels, int height) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  const std::size_t stride = height == 0 ? 0 : pixels.size() / static_cast<std::size_t>(height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * stride;
  return rows;
}

// A name for the converted file beside the original, for the advice in messages.
std::string Indexed(const std::string& path, const char* suffix = "-indexed") {
  std::filesystem::path p(path);
  return (p.parent_path() / (p.stem().string() + suffix + ".png")).string();
}

}  // namespace

IndexedImage ReadIndexedPng(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw ImageError(path + ": a folder, not a PNG file");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ImageError(fmt::format("{}: {}", path, std::generic_category().message(errno)));
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0)
    throw ImageError(path + ": not a PNG file");

  // Declared before the reader, which keeps a pointer to it, and so destroyed after it.
  ReadContext context;
  PngReader reader(context);
  if (!reader.ok()) throw ImageError(path + ": out of memory");
  png_structp png = reader.png();
  png_infop info = reader.info();
  auto damaged = [&] { return ImageError(path + ": a damaged PNG file (" + context.error + ")"); };
  png_init_io(png, file.get());
  // The signature is already consumed, so libpng must be told to start after its 8 bytes.
  png_set_sig_bytes(png, sizeof signature);
  if (!ReadInfo(png, info)) throw damaged();

  IndexedImage image;
  image.path = path;
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  // Refused before anything is read: a bitmap record could not hold it anyway.
  const std::size_t paddedWidth = (static_cast<std::size_t>(image.width) + 3) / 4 * 4;
  // The area has its own limit: 1020x64 makes 65280 pixels and passes, 1020x65 makes 66300 and is
  // refused though each side is in range.
  if (image.width > 4 * images::kMaxByteWidth || image.height > images::kMaxHeight ||
      paddedWidth * static_cast<std::size_t>(image.height) > images::kMaxPixelBytes)
    throw ImageError(fmt::format(
        "{}: {}x{} pixels, more than a bitmap holds (at most {} wide, {} high and {} pixels in "
        "all); split it, e.g. convert {} -crop 320x200 +repage PNG8:{}",
        path, image.width, image.height, 4 * images::kMaxByteWidth, images::kMaxHeight,
        images::kMaxPixelBytes, path, Indexed(path, "-%d")));
  png_set_interlace_handling(png);
  if (colourType != PNG_COLOR_TYPE_PALETTE) {
    // Read it whole as RGBA to say whether a palette could hold it.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Opaque alpha is added where the image has none, so that a pixel takes four bytes whatever
    // the colour type, as the buffer below expects.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
    std::vector<png_bytep> rows = RowPointers(rgba, image.height);
    if (!ReadRows(png, info, rows.data())) throw damaged();
    std::set<std::uint32_t> colours;
    // Stops at the 257th colour, which settles the question. Alpha is part of the key: one RGB
    // value at two opacities counts as two colours.
    for (std::size_t i = 0; i < rgba.size() && colours.size() <= 256; i += 4)
      colours.insert(static_cast<std::uint32_t>(rgba[i] << 24 | rgba[i + 1] << 16 |
                                                rgba[i + 2] << 8 | rgba[i + 3]));
    if (colours.size() > 256)
      throw ImageError(fmt::format(
          "{}: {} with more than 256 colours; mkimage takes indexed PNG files of at most 256 "
          "colours: reduce it, e.g. convert {} -colors 256 PNG8:{}",
          path, ColourTypeName(colourType), path, Indexed(path)));
    throw ImageError(fmt::format(
        "{}: {} ({} colours), not an indexed one; mkimage takes indexed PNG files: store it "
        "with a palette, e.g. convert {} PNG8:{}",
        path, ColourTypeName(colourType), colours.size(), path, Indexed(path)));
  }

  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &entries, &count);
  for (int i = 0; i < count; ++i)
    image.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  image.transparent.assign(image.palette.size(), false);
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  // tRNS may list fewer entries than the palette; the rest stay opaque. Only alpha 0 counts as
  // transparent: alphas 0 and 128 in a 16-entry palette mark entry 0 alone.
  if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) & PNG_INFO_tRNS)
    for (int i = 0; i < alphaCount && i < count; ++i)
      image.transparent[static_cast<std::size_t>(i)] = alpha[i] == 0;
  png_set_packing(png);  // one byte a pixel whatever the bit depth
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  std::vector<png_bytep> rows = RowPointers(image.pixels, image.height);
  if (!ReadRows(png, info, rows.data())) throw damaged();
  // MapToPalette indexes the palette and `transparent` by these values without a check of its own.
  // With 16 entries, 15 passes and 16 is refused.
  for (std::uint8_t index : image.pixels)
    if (index >= image.palette.size())
      throw ImageError(fmt::format("{}: a pixel of entry {}, beyond its {}-entry palette", path,
                                   index, image.palette.size()));
  return image;
}

}  // namespace mkimage
