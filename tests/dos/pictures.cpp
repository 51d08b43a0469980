#include "dos/pictures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>

namespace dostest {

using progtest::PngImage;

PictureDiff Compare(const PngImage& ours, const PngImage& theirs) {
  PictureDiff d;
  d.sameSize = ours.width == theirs.width && ours.height == theirs.height && ours.width > 0;
  if (!d.sameSize) return d;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x)
      if (std::memcmp(ours.at(x, y), theirs.at(x, y), 3) != 0) {
        if (d.differing++ == 0) d.firstX = x, d.firstY = y;
      }
  return d;
}

std::string PictureDiff::describe(const PngImage& ours, const PngImage& theirs) const {
  if (!sameSize)
    return fmt::format("sizes differ: ours {}x{}, DOSBox's {}x{}", ours.width, ours.height,
                       theirs.width, theirs.height);
  if (differing == 0) return "identical";
  const auto* a = ours.at(firstX, firstY);
  const auto* b = theirs.at(firstX, firstY);
  return fmt::format(
      "{} pixels differ; the first at ({}, {}): ours #{:02x}{:02x}{:02x}, "
      "DOSBox's #{:02x}{:02x}{:02x}",
      differing, firstX, firstY, a[0], a[1], a[2], b[0], b[1], b[2]);
}

int MatchingPicture(const std::vector<PngImage>& ours, const PngImage& theirs) {
  for (std::size_t i = 0; i < ours.size(); ++i) {
    PictureDiff d = Compare(ours[i], theirs);
    if (d.sameSize && d.differing == 0) return static_cast<int>(i);
  }
  return -1;
}

int ColourCount(const PngImage& picture) {
  std::set<std::tuple<int, int, int>> colours;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    colours.emplace(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]);
  return static_cast<int>(colours.size());
}

TextBands FindTextBands(const PngImage& picture) {
  TextBands bands;
  if (picture.width == 0) return bands;
  const std::uint8_t* background = picture.at(0, 0);
  bool inBand = false;
  for (int y = 0; y <= picture.height; ++y) {
    int left = picture.width, right = -1;
    for (int x = 0; y < picture.height && x < picture.width; ++x)
      if (std::memcmp(picture.at(x, y), background, 3) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    if (right >= 0) {
      if (!inBand) bands.push_back({y, y, left, right});
      TextBand& b = bands.back();
      b.bottom = y;
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
      inBand = true;
    } else {
      inBand = false;
    }
  }
  for (TextBand& b : bands) {
    b.top = std::max(0, b.top - 1);
    b.bottom = std::min(picture.height - 1, b.bottom + 1);
    b.left = std::max(0, b.left - 1);
    b.right = std::min(picture.width - 1, b.right + 1);
  }
  return bands;
}

std::string DifferencesOutside(const PngImage& ours, const PngImage& theirs,
                               const TextBands& bands) {
  if (ours.width != theirs.width || ours.height != theirs.height) return "sizes differ";
  int outside = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      if (std::memcmp(ours.at(x, y), theirs.at(x, y), 3) == 0) continue;
      bool inside = false;
      for (const TextBand& b : bands)
        inside = inside || (y >= b.top && y <= b.bottom && x >= b.left && x <= b.right);
      if (!inside && outside++ == 0) firstX = x, firstY = y;
    }
  if (outside == 0) return {};
  return fmt::format("{} pixels differ outside the text, the first at ({}, {})", outside, firstX,
                     firstY);
}

}  // namespace dostest
