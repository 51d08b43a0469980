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
  uint8_t shift;  // flag + length code bits: where the extra bits start
  uint8_t total;  // flag + code + extra bits
  uint16_t base;
  uint16_t extra_mask;
};

constexpr std::array<LengthEntry, 1u << kMaxLengthCodeBits> BuildLengthTable() {
  constexpr auto raw = BuildDecodeTable<kMaxLengthCodeBits>(kLengthCodes);
  std::array<LengthEntry, 1u << kMaxLengthCodeBits> table{};
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned sym = raw[i] & 0xFF;
    const unsigned len = raw[i] >> 8;
    const unsigned extra = kLengthExtraBits[sym];
    table[i] = LengthEntry{static_cast<uint8_t>(1 + len), static_cast<uint8_t>(1 + len + extra),
                           kLengthBase[sym], static_cast<uint16_t>((1u << extra) - 1)};
  }
  return table;
}

constexpr auto kLengthTable = BuildLengthTable();
constexpr auto kDistanceTable = BuildDecodeTable<kMaxDistanceCodeBits>(kDistanceCodes);
constexpr auto kLiteralTable = BuildDecodeTable<kMaxLiteralCodeBits>(kLiteralCodes);

constexpr size_t kHistory = ExplodeWork::kWindowBytes;  // output starts here in the window
constexpr size_t kFlushAt = kHistory + kWriteBlock;

class Exploder {
 public:
  Exploder(ReadInputFn read, WriteOutputFn write, ExplodeWork& work)
      : in_(read, work.input), write_(write), win_(work.window) {}

  Status Run() {
    const Status status = DecodeAll();
    write_(win_ + kHistory, static_cast<uint16_t>(pos_ - kHistory));
    return status;
  }
  void TakeRest(std::vector<uint8_t>& rest) const { in_.TakeRest(rest); }

 private:
  Status DecodeAll() {
    in_.Refill();
    const unsigned real = in_.RealBits();
    const uint64_t header = in_.Peek();
    const unsigned coding = header & 0xFF;
    const unsigned dict_bits = (header >> 8) & 0xFF;
    if (real >= 8 && coding > 1) return Status::kBadHeader;
    if (real < 16) return Status::kTruncated;
    if (dict_bits < kMinDictBits || dict_bits > kMaxDictBits) return Status::kBadHeader;
    in_.Consume(16);
    return coding == 0 ? DecodeTokens<false>(dict_bits) : DecodeTokens<true>(dict_bits);
  }

  template <bool kCodedLiterals>
  Status DecodeTokens(unsigned dict_bits) {
    const uint32_t dict_mask = (1u << dict_bits) - 1;
    uint8_t* const win = win_;
    size_t pos = pos_;
    size_t base = kHistory;  // distances may reach back to win + base
    for (;;) {
      in_.Refill();
      uint64_t bits = in_.Peek();
      if ((bits & 1) == 0) {
        unsigned literal;
        if constexpr (kCodedLiterals) {
          const unsigned e = kLiteralTable[(bits >> 1) & ((1u << kMaxLiteralCodeBits) - 1)];
          literal = e & 0xFF;
          in_.Consume(1 + (e >> 8));
        } else {
          literal = (bits >> 1) & 0xFF;
          in_.Consume(9);
        }
        if (in_.Overrun()) break;
        win[pos++] = static_cast<uint8_t>(literal);
      } else {
        const LengthEntry& le = kLengthTable[(bits >> 1) & ((1u << kMaxLengthCodeBits) - 1)];
        const unsigned length =
            le.base + static_cast<unsigned>((bits >> le.shift) & le.extra_mask);
        in_.Consume(le.total);
        if (length == kEndMarkerLength) {
          if (in_.Overrun()) break;
          pos_ = pos;
          return Status::kOk;
        }
        bits = in_.Peek();
        const unsigned de = kDistanceTable[bits & 0xFF];
        const unsigned code_len = de >> 8;
        const unsigned low_bits = length == 2 ? kShortCopyLowBits : dict_bits;
        const uint32_t low_mask = length == 2 ? 3u : dict_mask;
        const size_t distance =
            ((size_t{de & 0xFF} << low_bits) | ((bits >> code_len) & low_mask)) + 1;
        in_.Consume(code_len + low_bits);
        if (in_.Overrun()) break;
        if (distance > pos - base) {
          pos_ = pos;
          return Status::kBadDistance;
        }
        Copy(win + pos, distance, length);
        pos += length;
      }
      if (pos >= kFlushAt) {
        write_(win + kHistory, kWriteBlock);
        std::memmove(win, win + kWriteBlock, pos - kWriteBlock);
        pos -= kWriteBlock;
        base = 0;
      }
    }
    pos_ = pos;
    return Status::kTruncated;
  }

  // Copies `length` bytes from `distance` back; may write up to 7 bytes past the end.
  static void Copy(uint8_t* dst, size_t distance, unsigned length) {
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
      for (unsigned i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (distance == 1) {
      std::memset(dst, src[0], length);
    } else {
      for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
    }
  }

  BitReader in_;
  WriteOutputFn write_;
  uint8_t* win_;
  size_t pos_ = kHistory;
};

}  // namespace

Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work) {
  return Exploder(read, write, work).Run();
}

Status Explode(ReadInputFn read, WriteOutputFn write, ExplodeWork& work,
               std::vector<uint8_t>& rest) {
  Exploder exploder(read, write, work);
  const Status status = exploder.Run();
  if (status == Status::kOk) exploder.TakeRest(rest);
  return status;
}

Status Explode(ReadInputFn read, WriteOutputFn write) {
  // Default-initialised, like make_unique_for_overwrite (which not every C++ library has yet):
  // the buffers need no zeroing.
  const std::unique_ptr<ExplodeWork> work(new ExplodeWork);
  return Explode(read, write, *work);
}

std::vector<uint8_t> ExplodeBuffer(std::span<const uint8_t> in, Status* status) {
  std::vector<uint8_t> out;
  size_t offset = 0;
  const Status s = Explode(
      [&](uint8_t* buf, uint16_t wanted) -> uint16_t {
        const size_t n = std::min<size_t>(wanted, in.size() - offset);
        if (n != 0) std::memcpy(buf, in.data() + offset, n);
        offset += n;
        return static_cast<uint16_t>(n);
      },
      [&](const uint8_t* buf, uint16_t count) { out.insert(out.end(), buf, buf + count); });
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
