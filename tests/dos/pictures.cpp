/*
 * Compares screenshots by their RGB bytes, from plain equality to looser checks that allow for
 * text or for a drawing caught half way. Compare's result feeds both describe and MatchingPicture,
 * while the boxes from FindTextBands are what DifferencesOutside forgives. IsDrawingInProgress
 * stands apart: it replays a list of pixels and looks for a moment at which each row could have
 * been shown.
 */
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
  // A width of 0 counts as a size mismatch, so two empty pictures do not pass as equal.
  d.sameSize = ours.width == theirs.width && ours.height == theirs.height && ours.width > 0;
  if (!d.sameSize) return d;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x)
      if (std::memcmp(ours.at(x, y), theirs.at(x, y), 3) != 0) {
        if (d.differing++ == 0) d.firstX = x, d.firstY = y;
      }
  return d;
}

// Needs the same two pictures that Compare was given: the colours are read from them again at
// firstX, firstY, which stay -1 until a pixel differs, hence the early returns.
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

int MatchingPicture(const std::vector<PngImage>& ours, const PngImage& theirs, std::size_t from) {
  for (std::size_t i = from; i < ours.size(); ++i) {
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
      // A row with anything on it opens a band or extends the open one; a blank row closes it.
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
  // Widened only after the scan, so that neighbouring lines stay separate bands: text in rows
  // 10-17 and 19-26 gives 9-18 and 18-27, which share row 18.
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

// Works in two passes: the first replays the pixels and notes for each row the counts at which it
// matches, the second goes down the rows choosing counts that never fall. If row 1 is drawn first
// and row 0 second, a picture with row 0 drawn and row 1 blank fails: row 0 needs count 2, but row
// 1 matched only at 0 and was touched since.
std::string IsDrawingInProgress(const PngImage& picture, const std::vector<DrawnPixel>& pixels,
                                const std::uint8_t background[3]) {
  const int w = picture.width, h = picture.height;
  if (w == 0) return "no picture";
  // The drawing's state and, per row, how many of its pixels differ from the picture's.
  std::vector<std::uint8_t> state(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (std::size_t i = 0; i < state.size(); i += 3) std::memcpy(&state[i], background, 3);
  auto same = [&](int x, int y) {
    return std::memcmp(&state[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                              3],
                       picture.at(x, y), 3) == 0;
  };
  std::vector<int> mismatched(static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mismatched[static_cast<std::size_t>(y)] += same(x, y) ? 0 : 1;
  // For each row, the counts of drawn pixels after which it matches: the first at or after
  // the row above's (rows are shown top to bottom as the drawing goes on).
  std::vector<std::vector<std::size_t>> matchesAt(static_cast<std::size_t>(h));
  // Rows that show bare background match before anything is drawn; the replay below only records
  // counts after a pixel.
  for (int y = 0; y < h; ++y)
    if (mismatched[static_cast<std::size_t>(y)] == 0)
      matchesAt[static_cast<std::size_t>(y)].push_back(0);
  for (std::size_t n = 0; n < pixels.size(); ++n) {
    const DrawnPixel& p = pixels[n];
    // Pixels off the picture change nothing but still use up a count.
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) continue;
    auto row = static_cast<std::size_t>(p.y);
    int before = same(p.x, p.y) ? 0 : 1;
    std::memcpy(&state[(row * static_cast<std::size_t>(w) + static_cast<std::size_t>(p.x)) * 3],
                p.rgb, 3);
    int after = same(p.x, p.y) ? 0 : 1;
    // Adjusting by this one pixel's change keeps the row's total right without scanning the row
    // again.
    mismatched[row] += after - before;
    // n + 1 pixels are drawn by now; n only grows, so each list is sorted, as lower_bound needs.
    if (mismatched[row] == 0) matchesAt[row].push_back(n + 1);
  }
  std::size_t atLeast = 0;
  for (int y = 0; y < h; ++y) {
    const auto& m = matchesAt[static_cast<std::size_t>(y)];
    // A row matches from each listed count until the next change to it; so a count at or
    // after `atLeast` works if one listed is, or the last listed before it still holds.
    auto it = std::lower_bound(m.begin(), m.end(), atLeast);
    bool held = false;
    if (it != m.begin()) {
      // Whether the row is unchanged from *(it - 1) through atLeast: replaying is costly, so
      // take the conservative answer only when nothing touched the row in between.
      std::size_t from = *(it - 1);
      held = true;
      // pixels[from] is the first one drawn after the count `from`.
      for (std::size_t n = from; n < atLeast && n < pixels.size() && held; ++n)
        held = pixels[n].y != y;
    }
    if (held) continue;
    if (it == m.end())
      return fmt::format("row {} is not what the drawing leaves after {} or more pixels", y,
                         atLeast);
    // Taking the smallest count that works leaves the rows below the widest choice.
    atLeast = *it;
  }
  return {};
}

}  // namespace dostest
