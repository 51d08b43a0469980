#pragma once
// The MOD file as the loader reads it: where the header's fields lie, the accepted tags, and the
// one check of a header that decides whether a module fits the ModuleRecord. The loader and the
// host tools both read modules through this, so they accept and refuse the same files.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace modformat {

inline constexpr std::size_t kHeaderBytes = 1084;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kSampleCount = 31;
inline constexpr std::size_t kSampleHeaderAt = 20;
inline constexpr std::size_t kSampleHeaderBytes = 30;
inline constexpr std::size_t kSongLengthAt = 950;
inline constexpr std::size_t kRestartAt = 951;
inline constexpr std::size_t kOrdersAt = 952;
inline constexpr std::size_t kOrderCount = 128;
inline constexpr std::size_t kTagAt = 1080;
inline constexpr std::size_t kTagBytes = 4;

// Within a sample header. Lengths and loop points are big-endian counts of 16-bit words.
inline constexpr std::size_t kSampleNameBytes = 22;
inline constexpr std::size_t kSampleLengthAt = 22;
inline constexpr std::size_t kFinetuneAt = 24;
inline constexpr std::size_t kVolumeAt = 25;
inline constexpr std::size_t kLoopStartAt = 26;
inline constexpr std::size_t kLoopLengthAt = 28;

inline constexpr int kRows = 64;
inline constexpr std::size_t kCellBytes = 4;
inline constexpr std::size_t kPatternBytesPerChannel = kRows * kCellBytes;

// What the record can hold: 64 pattern slots, 128 orders, 16-bit byte counts.
inline constexpr int kMaxPatterns = 64;
inline constexpr int kMaxSongLength = 128;
inline constexpr std::uint16_t kLargestSampleWords = 0x7FFF;
inline constexpr std::uint32_t kLargestSampleBytes = 2u * kLargestSampleWords;

struct Tag {
  std::string_view text;
  int channels;
};
// Compared in this order.
inline constexpr std::array<Tag, 5> kTags{
    {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}}};

// The channel count of an accepted tag, 0 for any other.
constexpr int ChannelsOfTag(std::span<const std::uint8_t, kTagBytes> tag) {
  for (const Tag& t : kTags) {
    bool same = true;
    for (std::size_t i = 0; i < kTagBytes; ++i) same = same && tag[i] == std::uint8_t(t.text[i]);
    if (same) return t.channels;
  }
  return 0;
}

constexpr std::uint16_t Word(std::span<const std::uint8_t, kHeaderBytes> header, std::size_t at) {
  return static_cast<std::uint16_t>((header[at] << 8) | header[at + 1]);
}

// A sample header's word count or byte at `at` within sample `index` (0 for sample 1).
constexpr std::uint16_t SampleWords(std::span<const std::uint8_t, kHeaderBytes> header,
                                    std::size_t index, std::size_t at) {
  return Word(header, kSampleHeaderAt + index * kSampleHeaderBytes + at);
}
constexpr std::uint8_t SampleByte(std::span<const std::uint8_t, kHeaderBytes> header,
                                  std::size_t index, std::size_t at) {
  return header[kSampleHeaderAt + index * kSampleHeaderBytes + at];
}

enum class Problem {
  kNone,
  kUnknownTag,      // not one of kTags
  kSongTooLong,     // song length above kMaxSongLength
  kPatternTooHigh,  // an order entry (any of the 128) names pattern kMaxPatterns or above
  kSampleTooLong,   // a sample of kLargestSampleWords words or more
};

struct HeaderCheck {
  Problem problem = Problem::kNone;
  int channels = 0;  // from the tag
  int songLength = 0;
  int highestPattern = 0;  // of all 128 order entries
  int sample = 0;          // kSampleTooLong: the sample's number (1-31)
  std::uint32_t sampleWords = 0;
};

// Whether the module behind `header` fits the record, checked in the loader's order. A song
// length of 0 fits: the players then have no order position to start from, which they handle.
constexpr HeaderCheck CheckHeader(std::span<const std::uint8_t, kHeaderBytes> header) {
  HeaderCheck c;
  c.channels = ChannelsOfTag(header.subspan<kTagAt, kTagBytes>());
  if (c.channels == 0) {
    c.problem = Problem::kUnknownTag;
    return c;
  }
  c.songLength = header[kSongLengthAt];
  for (std::size_t i = 0; i < kOrderCount; ++i)
    c.highestPattern = std::max<int>(c.highestPattern, header[kOrdersAt + i]);
  if (c.songLength > kMaxSongLength) {
    c.problem = Problem::kSongTooLong;
  } else if (c.highestPattern >= kMaxPatterns) {
    c.problem = Problem::kPatternTooHigh;
  } else {
    for (std::size_t i = 0; i < kSampleCount; ++i) {
      std::uint16_t words = SampleWords(header, i, kSampleLengthAt);
      if (words > kLargestSampleWords) {
        c.problem = Problem::kSampleTooLong;
        c.sample = static_cast<int>(i) + 1;
        c.sampleWords = words;
        break;
      }
    }
  }
  return c;
}

// The signed finetune (-8..+7) a finetune byte stands for; the players use its low four bits.
constexpr int SignedFinetune(std::uint8_t finetune) {
  int low = finetune & 15;
  return low < 8 ? low : low - 16;
}

}  // namespace modformat
