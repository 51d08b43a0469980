/*
 * Decodes a DCL stream, pulling input through one callback and pushing 4096-byte blocks of output
 * through another. The public functions wrap an Exploder, whose run() has decodeAll() check the
 * header and enter the token loop for its literal coding, then writes what is left in the window.
 * The first 4096 bytes of the window hold earlier output for copies to reach back into; the next
 * block collects after them. The code tables are built at compile time, so a code is decoded with
 * one lookup.
 */
#include "dcl/explode.h"

#include <array>
#include <cstring>

#include "dcl/bit_reader.h"
#include "dcl/code_tables.h"
#include "dcl/format.h"

namespace dcl {
namespace {

// Copy token tables: the flag bit is decoded first, then these are indexed with the bits after.
struct LengthEntry {
  std::uint8_t shift;  // flag + length code bits: where the extra bits start
  std::uint8_t total;  // flag + code + extra bits
  std::uint16_t base;
  std::uint16_t extraMask;
};

// A raw entry holds the symbol in its low byte and the code length above it. A 3-bit code with 2
// extra bits becomes shift 4, total 6 and extraMask 3, the flag bit being counted in both
// positions.
constexpr std::array<LengthEntry, 1u << kMaxLengthCodeBits> BuildLengthTable() {
  constexpr auto raw = BuildDecodeTable<kMaxLengthCodeBits>(kLengthCodes);
  std::array<LengthEntry, 1u << kMaxLengthCodeBits> table{};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const unsigned sym = raw[i] & 0xFF;
    const unsigned len = raw[i] >> 8;
    const unsigned extra = kLengthExtraBits[sym];
    table[i] =
        LengthEntry{static_cast<std::uint8_t>(1 + len), static_cast<std::uint8_t>(1 + len + extra),
                    kLengthBase[sym], static_cast<std::uint16_t>((1u << extra) - 1)};
  }
  return table;
}

constexpr auto kLengthTable = BuildLengthTable();
constexpr auto kDistanceTable = BuildDecodeTable<kMaxDistanceCodeBits>(kDistanceCodes);
constexpr auto kLiteralTable = BuildDecodeTable<kMaxLiteralCodeBits>(kLiteralCodes);

constexpr std::size_t kHistory = ExplodeWork::kWindowBytes;  // output starts here in the window
// A token starts below this mark, so the longest copy, 518 bytes from 8191, ends at 8709, within
// the slack.
constexpr std::size_t kFlushAt = kHistory + kWriteBlock;

class Exploder {
 public:
  Exploder(ReadInputFn read, WriteOutputFn write, ExplodeWork& work)
      : in_(read, work.input), write_(write), win_(work.window) {}

  // The final count comes from pos_, so decodeTokens must store its local `pos` there on every way
  // out. After a header error pos_ is still kHistory and the count is 0.
  Status run() {
    const Status status = decodeAll();
    write_(win_ + kHistory, static_cast<std::uint16_t>(pos_ - kHistory));
    return status;
  }
  void takeRest(std::vector<std::uint8_t>& rest) const { in_.takeRest(rest); }

 private:
  Status decodeAll() {
    in_.refill();
    const unsigned real = in_.realBits();
    const std::uint64_t header = in_.peek();
    const unsigned coding = header & 0xFF;
    const unsigned dictBits = (header >> 8) & 0xFF;
    // A wrong first byte is reported even when the second is absent: the lone byte 2 gives
    // kBadHeader, the lone byte 1 kTruncated.
    if (real >= 8 && coding > 1) return Status::kBadHeader;
    if (real < 16) return Status::kTruncated;
    if (dictBits < kMinDictBits || dictBits > kMaxDictBits) return Status::kBadHeader;
    in_.consume(16);
    return coding == 0 ? decodeTokens<false>(dictBits) : decodeTokens<true>(dictBits);
  }

  template <bool kCodedLiterals>
  Status decodeTokens(unsigned dictBits) {
    const std::uint32_t dictMask = (1u << dictBits) - 1;
    std::uint8_t* const win = win_;
    std::size_t pos = pos_;
    // Until the first flush pos - base is the number of bytes decoded, which bounds the distance.
    // After it, 4096 bytes of real output precede kHistory, as many as the largest distance needs.
    std::size_t base = kHistory;  // distances may reach back to win + base
    for (;;) {
      in_.refill();
      std::uint64_t bits = in_.peek();
      if ((bits & 1) == 0) {
        unsigned literal;
        if constexpr (kCodedLiterals) {
          const unsigned e = kLiteralTable[(bits >> 1) & ((1u << kMaxLiteralCodeBits) - 1)];
          literal = e & 0xFF;
          in_.consume(1 + (e >> 8));
        } else {
          literal = (bits >> 1) & 0xFF;
          in_.consume(9);
        }
        // Has to come before the store, or a literal made of bits past the end of the input would
        // reach the output.
        if (in_.overrun()) break;
        win[pos++] = static_cast<std::uint8_t>(literal);
      } else {
        const LengthEntry& le = kLengthTable[(bits >> 1) & ((1u << kMaxLengthCodeBits) - 1)];
        const unsigned length = le.base + static_cast<unsigned>((bits >> le.shift) & le.extraMask);
        in_.consume(le.total);
        // The end marker is coded as a length without a distance, so it must be caught before
        // distance bits are read.
        if (length == kEndMarkerLength) {
          if (in_.overrun()) break;
          pos_ = pos;
          return Status::kOk;
        }
        bits = in_.peek();
        const unsigned de = kDistanceTable[bits & 0xFF];
        const unsigned codeLen = de >> 8;
        const unsigned lowBits = length == 2 ? kShortCopyLowBits : dictBits;
        const std::uint32_t lowMask = length == 2 ? 3u : dictMask;
        // With dictBits 6, symbol 2 and low bits 5 give (2 << 6 | 5) + 1 = 134.
        const std::size_t distance = ((std::size_t{de & 0xFF} << lowBits) |
                                      static_cast<std::size_t>((bits >> codeLen) & lowMask)) +
                                     1;
        in_.consume(codeLen + lowBits);
        if (in_.overrun()) break;
        if (distance > pos - base) {
          pos_ = pos;
          return Status::kBadDistance;
        }
        copy(win + pos, distance, length);
        pos += length;
      }
      if (pos >= kFlushAt) {
        write_(win + kHistory, kWriteBlock);
        // The written block becomes the history, and what a copy put past its end moves along: at
        // pos 8200, 4104 bytes move and decoding goes on at 4104. The two ranges can overlap,
        // hence memmove.
        std::memmove(win, win + kWriteBlock, pos - kWriteBlock);
        pos -= kWriteBlock;
        base = 0;
      }
    }
    pos_ = pos;
    return Status::kTruncated;
  }

  // Copies `length` bytes from `distance` back; may write up to 7 bytes past the end.
  static void copy(std::uint8_t* dst, std::size_t distance, unsigned length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 8) {
      for (unsigned i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (distance == 1) {
      std::memset(dst, src[0], length);
    } else {
      // Distances 2 to 7 read bytes this same copy has written, so they go one at a time: distance
      // 3 after "abc" with length 7 gives "abcabca".
      for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
    }
  }

  BitReader in_;
  WriteOutputFn write_;
  std::uint8_t* win_;
  std::size_t pos_ = kHistory;
};

}  // namespace

Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work) {
  return Exploder(read, write, work).run();
}

Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work,
               std::vector<std::uint8_t>& rest) {
  Exploder exploder(read, write, work);
  const Status status = exploder.run();
  // On an error `rest` is left untouched.
  if (status == Status::kOk) exploder.takeRest(rest);
  return status;
}

Status Explode(ReadInputFn read, WriteOutputFn write) {
  // Default-initialised, like make_unique_for_overwrite (which not every C++ library has yet):
  // the buffers need no zeroing.
  const std::unique_ptr<ExplodeWork> work(new ExplodeWork);
  return Explode(read, write, *work);
}

std::vector<std::uint8_t> ExplodeBuffer(std::span<const std::uint8_t> in, Status* status) {
  std::vector<std::uint8_t> out;
  std::size_t offset = 0;
  const Status s = Explode(
      [&](std::uint8_t* buf, std::uint16_t wanted) -> std::uint16_t {
        const std::size_t n = std::min<std::size_t>(wanted, in.size() - offset);
        if (n != 0) std::memcpy(buf, in.data() + offset, n);
        offset += n;
        return static_cast<std::uint16_t>(n);
      },
      [&](const std::uint8_t* buf, std::uint16_t count) {
        out.insert(out.end(), buf, buf + count);
      });
  if (status != nullptr) *status = s;
  return out;
}

const char* StatusMessage(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kBadHeader:
      return "bad header (not a DCL stream)";
    case Status::kBadDistance:
      return "corrupt stream (copy before start of output)";
    case Status::kTruncated:
      return "truncated stream";
  }
  return "unknown status";
}

}  // namespace dcl
