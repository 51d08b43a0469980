// mkimage from PNG files to what the graphics library's loaders read on the emulated PC: the
// same pixels and palette, at the offsets its header names; and what it refuses, and how.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/image_files.h"
#include "graphics/screen_state.h"
#include "pc/machine.h"
#include "runtime/files.h"
#include "runtime/session.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Full 8-bit samples. The loader reads back six-bit ones, so the tests compare against these
// values shifted right by two.
struct Rgb {
  std::uint8_t r, g, b;
};

// Pixels hold one byte per sample whatever bitDepth says, and WritePng packs them. An empty
// palette writes no PLTE chunk and an empty alpha no tRNS. An alpha shorter than the palette
// leaves the remaining entries opaque, as PNG defines it.
struct PngPicture {
  int width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<Rgb> palette;         // indexed
  std::vector<std::uint8_t> alpha;  // tRNS, indexed
  Bytes pixels;                     // indices, or samples of the colour type
};

// Leaves the defaults of 8 bits and no interlacing. Pixels may be filled in afterwards, but must
// number width * height before WritePng takes row pointers into them.
PngPicture Indexed(int width, int height, std::vector<Rgb> palette, Bytes pixels = {}) {
  PngPicture picture;
  picture.width = width, picture.height = height;
  picture.palette = std::move(palette);
  picture.pixels = std::move(pixels);
  return picture;
}
// Without a palette. Samples are bytes in row order, three to a pixel for PNG_COLOR_TYPE_RGB and
// one for grey.
PngPicture Plain(int width, int height, int colourType, Bytes samples = {}) {
  PngPicture picture;
  picture.width = width, picture.height = height;
  picture.colourType = colourType;
  picture.pixels = std::move(samples);
  return picture;
}

// Written with libpng, independently of the reader under test.
void WritePng(const std::string& path, const PngPicture& picture) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion returns from this function alone. The calling test runs on and then meets a
  // missing PNG.
  ASSERT_NE(f, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), picture.bitDepth, picture.colourType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  for (const Rgb& c : picture.palette) entries.push_back({c.r, c.g, c.b});
  // Palette and transparency have to be set before png_write_info, which writes their chunks ahead
  // of the image data.
  if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  if (!picture.alpha.empty())
    png_set_tRNS(png, info, picture.alpha.data(), static_cast<int>(picture.alpha.size()), nullptr);
  png_write_info(png, info);
  // Lets libpng take one byte per pixel and pack it: at 4 bits, two pixel bytes become one in the
  // file. Without it libpng would read the rows as already packed.
  if (picture.bitDepth < 8) png_set_packing(png);
  // Samples per pixel, needed for the row stride: a 300 pixel RGB row is 900 bytes, an indexed or
  // grey one 300.
  const std::size_t channels = picture.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<png_bytep> rows;
  // libpng wants pointers to non-const rows and the picture is const. The copy must outlive
  // png_write_image, since the rows point into it.
  Bytes copy = picture.pixels;
  for (int y = 0; y < picture.height; ++y)
    rows.push_back(copy.data() + static_cast<std::size_t>(y) * picture.width * channels);
  // Takes all rows at once because an Adam7 image goes over them in several passes, which this
  // call handles itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the file, so that mkimage, a separate process, sees all of it.
  std::fclose(f);
}

// 256 distinct colours, each distinct in its top six bits too.
std::vector<Rgb> RichPalette() {
  // The index is split into i % 8, i / 8 % 8 and i / 64, one part per channel, so no two entries
  // agree. Steps of 36 and 80 survive the loss of two low bits. Entry 200 gives 0, 1 and 3, hence
  // (3, 37, 242), or (0, 9, 60) in six bits. The added 3, 1 and 2 are bits that the shift must
  // drop: rounding 39 / 4 would give 10, not 9.
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i)
    p.push_back({static_cast<std::uint8_t>((i % 8) * 36 + 3),
                 static_cast<std::uint8_t>((i / 8 % 8) * 36 + 1),
                 static_cast<std::uint8_t>((i / 64) * 80 + 2)});
  return p;
}

// The numbers a generated header gives ("kName = 123"), by constant name.
std::map<std::string, long> HeaderConstants(const std::string& text) {
  std::map<std::string, long> out;
  // Goes from one " = " to the next and reads the name backwards and the number forwards from it.
  // The search resumes after the three characters of the match.
  for (std::size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 3)) {
    std::size_t start = at;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 ||
                         text[start - 1] == '_'))
      --start;
    const std::string name = text.substr(start, at - start);
    // Keeps constants with a numeric value. For kFileName[] = "ART.DAT" the character before the
    // match is a bracket, so the name comes out empty and the size test drops it before name[0] is
    // read.
    if (name.size() > 1 && name[0] == 'k' &&
        std::isdigit(static_cast<unsigned char>(text[at + 3])) != 0)
      out[name] = std::stol(text.substr(at + 3));
  }
  return out;
}

// Each test gets its own folder. The folder's path goes to RunProgram with the arguments, so tests
// can pass bare file names, and these are also the names that error messages are expected to show.
class MkimageTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  testsupport::RunResult Mkimage(std::vector<std::string> args) const {
    return testsupport::RunProgram(MKIMAGE_PATH, args, dir_.path().string());
  }
  testsupport::TempDir dir_{"mkimage_test"};
};

// Loads records through the library's own loaders, on a machine whose DOS folder is dir.
class Loader {
 public:
  // The session is built on the machine, so machine_ has to stay declared before session_: members
  // are constructed in declaration order and destroyed in reverse. The resets run before the first
  // load. They take no argument, so the state they clear is not held in this object and could
  // carry over from an earlier Loader.
  explicit Loader(const fs::path& dir)
      : machine_(pc::MachineConfig{.dosDirectory = dir.string()}),
        session_(
            machine_,
            rt::SessionOptions{
                .programName = "MKIMGT", .params = {}, .heapStart = 0x10000, .heapEnd = 0x90000}) {
    ResetScreenState();
    rt::ResetFileState();
  }
  Bytes Palette(const std::string& file, std::uint32_t offset) {
    // Starts as null so that a load that sets nothing gives an empty result, which the callers'
    // check for 768 bytes catches before they index it.
    std::uint8_t* pal = nullptr;
    // Not a fatal ASSERT, because gtest allows those only in functions returning void.
    EXPECT_EQ(LoadPalette(file, offset, pal), kLoadOk);
    return pal ? Bytes(pal, pal + 768) : Bytes{};
  }
  Bitmap LoadedBitmap(const std::string& file, std::uint32_t offset) {
    // A null Pixels marks a load that did not deliver. Callers assert on it before they read
    // pixels.
    Bitmap bm{0, 0, nullptr};
    EXPECT_EQ(LoadBitmap(file, offset, bm), kLoadOk) << offset;
    return bm;
  }

 private:
  pc::Machine machine_;
  rt::Session session_;
};

// Pixel (x, y) of a loaded bitmap: plane x mod 4's block, then row by row in 4-pixel columns.
std::uint8_t PixelOf(const Bitmap& bm, int x, int y) {
  // In a bitmap with ByteWidth 4 and Height 9, pixel (13, 2) is in plane 1, whose block starts at
  // 1 * 4 * 9 = 36. Row 2 adds 8 and column 13 / 4 = 3, giving byte 47.
  const std::size_t block = static_cast<std::size_t>(x % 4) * bm.ByteWidth * bm.Height;
  return bm.Pixels[block + static_cast<std::size_t>(y) * bm.ByteWidth + x / 4];
}

TEST_F(MkimageTest, PicturesComeBackThroughTheLoadersWithTheirPalette) {
  const std::vector<Rgb> palette = RichPalette();
  // A picture over every entry, 13 wide (padded to 16 with transparent pixels).
  PngPicture first = Indexed(13, 9, palette);
  // 7 has no factor in common with 256, so the 117 pixels have 117 different indices and a shifted
  // row or column shows. Index 0 is not among them (it would first come at i = 219), so a zero
  // read back can only be padding.
  for (int i = 0; i < 13 * 9; ++i) first.pixels.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  WritePng(File("first.png"), first);
  // The same colours listed in another order, at 4 bits a pixel, interlaced, with entry 5
  // fully transparent: its pixels are found by colour, entry 5's become 0.
  PngPicture second = Indexed(8, 5, {});
  second.bitDepth = 4;
  second.interlaced = true;
  // Maps an index of the second picture to the entry of the shared palette with the same colour:
  // index 1 there is entry 200 here. Sixteen entries are as many as 4 bits can address.
  const int order[16] = {0, 200, 17, 64, 99, 42, 130, 255, 1, 2, 3, 180, 77, 31, 250, 12};
  for (int e : order) second.palette.push_back(palette[static_cast<std::size_t>(e)]);
  second.alpha = {255, 255, 255, 255, 255, 0};
  // Steps of 3 modulo 16 reach each of the 16 indices within the first 16 pixels. The transparent
  // index 5 first comes at i = 7, from 21 % 16.
  for (int i = 0; i < 8 * 5; ++i) second.pixels.push_back(static_cast<std::uint8_t>(i * 3 % 16));
  WritePng(File("second-sprite.png"), second);

  // No -p is given, so the first picture's palette is the one the file must hold, and the second
  // picture has to be mapped onto it.
  auto run = Mkimage({"-o", "ART.DAT", "-H", "art.h", "first.png", "second-sprite.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string header = testsupport::ReadText(File("art.h"));
  EXPECT_NE(header.find("namespace art {"), std::string::npos) << header;
  EXPECT_NE(header.find("kFileName[] = \"ART.DAT\""), std::string::npos) << header;
  auto constants = HeaderConstants(header);
  // Tested with count before any use, because operator[] on a map would insert a missing name with
  // the value 0, which looks like a valid offset.
  ASSERT_TRUE(constants.count("kPalette") && constants.count("kFirst") &&
              constants.count("kSecondSprite"))
      << header;
  EXPECT_EQ(constants["kFirstWidth"], 16);
  EXPECT_EQ(constants["kFirstHeight"], 9);
  EXPECT_EQ(constants["kSecondSpriteWidth"], 8);

  Loader loader(dir_.path());
  const Bytes pal = loader.Palette("ART.DAT", static_cast<std::uint32_t>(constants["kPalette"]));
  ASSERT_EQ(pal.size(), 768u);
  // A VGA palette holds six bits per channel, so each 8-bit sample must come back without its low
  // two bits, in the order red, green, blue.
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(pal[i * 3], palette[i].r >> 2) << i;
    EXPECT_EQ(pal[i * 3 + 1], palette[i].g >> 2) << i;
    EXPECT_EQ(pal[i * 3 + 2], palette[i].b >> 2) << i;
  }

  const Bitmap a = loader.LoadedBitmap("ART.DAT", static_cast<std::uint32_t>(constants["kFirst"]));
  ASSERT_NE(a.Pixels, nullptr);
  // ByteWidth counts bytes in one plane's row, four pixels apart: the padded width 16 gives 4.
  EXPECT_EQ(a.ByteWidth, 4);
  EXPECT_EQ(a.Height, 9);
  // The source rows are 13 wide while the bitmap's are 16, so columns 13 to 15 are compared with 0
  // and not with the source.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(PixelOf(a, x, y), x < 13 ? first.pixels[static_cast<std::size_t>(y * 13 + x)] : 0)
          << x << "," << y;

  const Bitmap b =
      loader.LoadedBitmap("ART.DAT", static_cast<std::uint32_t>(constants["kSecondSprite"]));
  ASSERT_NE(b.Pixels, nullptr);
  EXPECT_EQ(b.ByteWidth, 2);
  EXPECT_EQ(b.Height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      // Traced for the second pixel: index 3, which order maps to entry 64. Index 5 would be entry
      // 42 by its colour, but its transparency makes it 0.
      const int index = second.pixels[static_cast<std::size_t>(y * 8 + x)];
      EXPECT_EQ(PixelOf(b, x, y), index == 5 ? 0 : order[index]) << x << "," << y;
    }
}

TEST_F(MkimageTest, ANamedPaletteFileIsTheFirstRecord) {
  // One pixel is enough, as just the palette of this file counts. It lists red before green, and
  // the sprite lists them the other way round.
  PngPicture colours = Indexed(1, 1, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}}, {0});
  WritePng(File("colours.png"), colours);
  PngPicture sprite = Indexed(4, 1, {{0, 0, 0}, {0, 255, 0}, {255, 0, 0}}, {0, 1, 2, 1});
  WritePng(File("sprite.png"), sprite);
  auto run = Mkimage({"-p", "colours.png", "-o", "S.DAT", "sprite.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  Loader loader(dir_.path());
  const Bytes pal = loader.Palette("S.DAT", 0);
  ASSERT_EQ(pal.size(), 768u);
  // 255 >> 2 is 63, so red is 63, 0, 0 and green 0, 63, 0. The 253 entries that the palette file
  // does not have are filled with zeros.
  EXPECT_EQ(Bytes(pal.begin(), pal.begin() + 9), (Bytes{0, 0, 0, 63, 0, 0, 0, 63, 0}));
  EXPECT_EQ(Bytes(pal.begin() + 9, pal.end()), Bytes(768 - 9, 0));
  // The palette record takes 256 * 3 = 768 bytes from offset 0, so the sprite's record follows
  // directly.
  const Bitmap bm = loader.LoadedBitmap("S.DAT", 768);
  ASSERT_NE(bm.Pixels, nullptr);
  // Indices 0, 1, 2, 1 become 0, 2, 1, 2 because matching goes by colour. A bitmap 4 pixels wide
  // and 1 high has one byte per plane, so its first four bytes are the pixels from left to right.
  EXPECT_EQ(Bytes(bm.Pixels, bm.Pixels + 4), (Bytes{0, 2, 1, 2}));
}

// Each refusal names the file and what is wrong, says how to convert where that helps, and
// leaves no output behind.
TEST_F(MkimageTest, RefusesWhatItCannotTakeAndSaysWhy) {
  PngPicture rgbFew = Plain(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6});
  WritePng(File("few.png"), rgbFew);
  // The colours (i, i >> 8, 0) are 300 different ones: at i = 256 red wraps to 0 but green becomes
  // 1.
  PngPicture rgbMany = Plain(300, 1, PNG_COLOR_TYPE_RGB);
  for (int i = 0; i < 300; ++i)
    rgbMany.pixels.insert(rgbMany.pixels.end(),
                          {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0});
  WritePng(File("many.png"), rgbMany);
  PngPicture grey = Plain(2, 2, PNG_COLOR_TYPE_GRAY, {0, 9, 9, 0});
  WritePng(File("grey.png"), grey);
  PngPicture tall = Indexed(4, 256, {{0, 0, 0}}, Bytes(4 * 256, 0));
  WritePng(File("tall.png"), tall);
  PngPicture base = Indexed(4, 1, {{0, 0, 0}, {8, 8, 8}}, {0, 1, 1, 0});
  WritePng(File("base.png"), base);
  // Entry 0 is black as in base.png, so the complaint must be about entry 1: 200, 10, 10 is c80a0a
  // in hex.
  PngPicture other = Indexed(4, 1, {{0, 0, 0}, {200, 10, 10}}, {1, 1, 0, 0});
  WritePng(File("other.png"), other);
  // Identical content, so the clash of constant names is the one thing left to refuse.
  fs::copy_file(File("base.png"), File("Base!.png"));
  dir_.Write("text.png", "not a picture\n");
  const std::string whole = testsupport::ReadText(File("base.png"));
  // Takes off the 12 bytes of the IEND chunk and 8 bytes of the image data chunk before it. The
  // signature stays, so the file must be called damaged and not foreign.
  dir_.Write("cut.png", whole.substr(0, whole.size() - 20));

  // One picture set can appear twice, once for what is wrong and once for the advice. The field
  // file is the picture that must be blamed, which in the pairs is the second one.
  struct Case {
    std::vector<std::string> pictures;
    std::string file, says;
  };
  const Case cases[] = {
      {{"few.png"}, "few.png", "an RGB PNG (2 colours), not an indexed one"},
      {{"few.png"}, "few.png", "convert few.png PNG8:"},
      {{"many.png"}, "many.png", "more than 256 colours"},
      {{"many.png"}, "many.png", "convert many.png -colors 256 PNG8:"},
      {{"grey.png"}, "grey.png", "a greyscale PNG"},
      {{"tall.png"}, "tall.png", "4x256 pixels, more than a bitmap holds"},
      {{"base.png", "other.png"},
       "other.png",
       "colour #c80a0a (its entry 1) is not in the palette of base.png"},
      {{"base.png", "other.png"}, "other.png", "-remap base.png"},
      {{"base.png", "Base!.png"}, "Base!.png", "would be named kBase, as base.png is"},
      {{"missing.png"}, "missing.png", "No such file"},
      {{"text.png"}, "text.png", "not a PNG file"},
      {{"cut.png"}, "cut.png", "a damaged PNG file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-o", "OUT.DAT", "-H", "out.h"};
    args.insert(args.end(), c.pictures.begin(), c.pictures.end());
    auto run = Mkimage(args);
    // Status 1 is for pictures that are refused. Wrong usage gives 2, as UsageErrorsAndHelp
    // checks.
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_EQ(run.err.find("mkimage: " + c.file + ": "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(File("OUT.DAT"))) << c.file;
    EXPECT_FALSE(fs::exists(File("out.h"))) << c.file;
  }
}

TEST_F(MkimageTest, UsageErrorsAndHelp) {
  PngPicture one = Indexed(4, 1, {{0, 0, 0}}, {0, 0, 0, 0});
  WritePng(File("one.png"), one);
  auto help = Mkimage({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--palette"), std::string::npos);
  EXPECT_NE(help.out.find("convert"), std::string::npos);
  // In turn: no picture, no output, a name that starts with a digit and so cannot be a C++
  // identifier, and a header asked for while the output is "-".
  const std::vector<std::vector<std::string>> bad = {
      {"-o", "A.DAT"},
      {"one.png"},
      {"-o", "A.DAT", "-H", "a.h", "-n", "3d", "one.png"},
      {"-o", "-", "-H", "a.h", "one.png"},
  };
  for (const auto& args : bad) {
    auto run = Mkimage(args);
    // The argument counts 2, 1, 7 and 5 all differ, so the number printed on failure tells which
    // case it was.
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_EQ(run.err.find("mkimage: "), 0u) << run.err;
  }
  // The picture is the folder's sole entry, so no bad command line has created A.DAT or a.h.
  EXPECT_EQ(testsupport::FolderEntries(dir_.path()), std::vector<std::string>{"one.png"});
}

}  // namespace
