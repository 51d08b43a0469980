/*
 * Decodes a stream bit by bit into a report of its output and token statistics, stopping at the
 * first broken rule. Lists of code lengths become lookup maps, which the symbol reader searches
 * with one more bit at a time. The decoder reads two header bytes, then loops over tokens, each
 * led by a flag bit, until a length of 519 ends the stream. Only then does it check what is left
 * of the input, so the read position must still be just behind the end marker.
 */
#include "reference_decoder.h"

#include <array>
#include <map>
#include <utility>

namespace dcl_test {
namespace {

// Cursor over the stream, counted in bits from the low end of each byte. It holds a view only, so
// the bytes must outlive it.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> s) : s_(s) {}
  bool get(unsigned& bit) {
    if (pos_ >= s_.size() * 8) return false;
    bit = (s_[pos_ / 8] >> (pos_ % 8)) & 1u;
    ++pos_;
    return true;
  }
  // A width of 0 succeeds with value 0, which length symbols without extra bits rely on. On
  // failure the bits read so far stay consumed.
  bool field(unsigned n, unsigned& value) {  // least significant bit first
    value = 0;
    for (unsigned i = 0; i < n; ++i) {
      unsigned b;
      if (!get(b)) return false;
      value |= b << i;
    }
    return true;
  }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return s_.size() * 8; }
  std::span<const std::uint8_t> data() const { return s_; }

 private:
  std::span<const std::uint8_t> s_;
  std::size_t pos_ = 0;
};

// (length, code value read first-bit-first) -> symbol, per the notes' construction.
using CodeMap = std::map<std::pair<unsigned, unsigned>, unsigned>;

// Numbers the codes upwards by length, then by symbol, and stores each one inverted. For
// kLengthLengths, symbol 0 (2 bits) gets 00, stored as 11; symbol 1 (3 bits) gets (0 + 1) << 1 =
// 010, stored as 101. The last symbol ends up as seven zero bits.
CodeMap MakeCode(const std::vector<unsigned>& lengths) {
  CodeMap map;
  unsigned value = 0, prev = 0;
  bool first = true;
  for (unsigned len = 1; len <= 16; ++len) {
    for (unsigned sym = 0; sym < lengths.size(); ++sym) {
      if (lengths[sym] != len) continue;
      // The shift widens the next code when the length grows; within one length it is 0 and this
      // just adds one.
      value = first ? 0 : (value + 1) << (len - prev);
      first = false;
      prev = len;
      map[{len, ~value & ((1u << len) - 1)}] = sym;
    }
  }
  return map;
}

// Codes arrive first bit on top, unlike plain fields. No code is the start of another, so the
// first hit is the right one. The length must be part of the key: 11 and 011 both have the value 3
// but are different length symbols.
bool ReadSymbol(Bits& in, const CodeMap& code, unsigned& sym) {
  unsigned value = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    unsigned b;
    if (!in.get(b)) return false;
    value = value << 1 | b;
    if (auto it = code.find({len, value}); it != code.end()) {
      sym = it->second;
      return true;
    }
  }
  return false;
}

// These three tables are indexed by the same length symbol. Symbol 9 has base 12 and 2 extra bits,
// so it covers 12 to 15; symbol 15 covers 264 to 519. Note that symbol 0 is length 3 and symbol 1
// is length 2.
const std::vector<unsigned> kLengthLengths = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
const std::vector<unsigned> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                           10, 12, 16, 24, 40, 72, 136, 264};
const std::vector<unsigned> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// One code of 2 bits, two of 4, four of 5, then 15, 26 and 16 codes of 6, 7 and 8 bits: 64 in all.
std::vector<unsigned> DistanceLengths() {
  std::vector<unsigned> l = {2, 4, 4, 5, 5, 5, 5};
  while (l.size() < 22) l.push_back(6);
  while (l.size() < 48) l.push_back(7);
  while (l.size() < 64) l.push_back(8);
  return l;
}

std::vector<unsigned> LiteralLengths() {
  // Rows of the notes' table, 16 symbols each.
  const char* rows[16] = {"11 12 12 12 12 12 12 12 12 8 7 12 12 7 12 12",
                          "12 12 12 12 12 12 12 12 12 12 13 12 12 12 12 12",
                          "4 10 8 12 10 12 10 8 7 7 8 9 7 6 7 8",
                          "7 6 7 7 7 7 8 7 7 8 8 12 11 7 9 11",
                          "12 6 7 6 6 5 7 8 8 6 11 9 6 7 6 6",
                          "7 11 6 6 6 7 9 8 9 9 11 8 11 9 12 8",
                          "12 5 6 6 6 5 6 6 6 5 11 7 5 6 5 5",
                          "6 10 5 5 5 5 8 7 8 8 10 11 11 12 12 12",
                          "13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13",
                          "13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13",
                          "13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13",
                          "12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12",
                          "12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12",
                          "12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12",
                          "13 12 13 13 13 12 13 13 13 12 13 13 13 13 12 13",
                          "13 13 12 12 12 13 13 13 13 13 13 13 13 13 13 13"};
  std::vector<unsigned> l;
  for (const char* row : rows) {
    unsigned v = 0;
    bool inNumber = false;
    for (const char* p = row;; ++p) {
      if (*p >= '0' && *p <= '9') {
        v = v * 10 + unsigned(*p - '0');
        inNumber = true;
      } else {
        // The closing NUL also passes through here before the loop stops, so the last number of a
        // row is not lost.
        if (inNumber) l.push_back(v);
        v = 0;
        inNumber = false;
        if (*p == 0) break;
      }
    }
  }
  return l;
}

// Works on a copy of the report, so the output and counts gathered before the error are still
// returned.
StreamReport Fail(StreamReport r, std::string why) {
  r.ok = false;
  r.error = std::move(why);
  return r;
}

}  // namespace

StreamReport DecodeReference(std::span<const std::uint8_t> stream) {
  // The maps are built on the first call and reused afterwards.
  static const CodeMap kLengthCode = MakeCode(kLengthLengths);
  static const CodeMap kDistanceCode = MakeCode(DistanceLengths());
  static const CodeMap kLiteralCode = MakeCode(LiteralLengths());

  StreamReport r;
  Bits in(stream);
  if (!in.field(8, r.coding) || !in.field(8, r.dictBits)) return Fail(r, "short header");
  if (r.coding > 1) return Fail(r, "bad literal coding");
  if (r.dictBits < 4 || r.dictBits > 6) return Fail(r, "bad dictionary bits");
  const unsigned window = 64u << r.dictBits;
  for (;;) {
    unsigned flag;
    if (!in.get(flag)) return Fail(r, "truncated before a token");
    if (flag == 0) {
      unsigned lit;
      const bool got = r.coding == 0 ? in.field(8, lit) : ReadSymbol(in, kLiteralCode, lit);
      if (!got) return Fail(r, "truncated literal");
      r.output.push_back(static_cast<std::uint8_t>(lit));
      ++r.literals;
      continue;
    }
    unsigned sym, extra;
    if (!ReadSymbol(in, kLengthCode, sym) || !in.field(kLengthExtra[sym], extra)) {
      return Fail(r, "truncated length");
    }
    const unsigned length = kLengthBase[sym] + extra;
    // The end marker has no distance, so the loop must stop before reading one.
    if (length == 519) break;
    unsigned dsym, low;
    // Length-2 copies take 2 low bits whatever the dictionary, which reaches (63 << 2) + 3 + 1 =
    // 256; with 6 low bits the reach is 4096.
    const unsigned j = length == 2 ? 2 : r.dictBits;
    if (!ReadSymbol(in, kDistanceCode, dsym) || !in.field(j, low))
      return Fail(r, "truncated distance");
    const unsigned distance = (dsym << j) + low + 1;
    if (length > 518) return Fail(r, "copy longer than 518");
    if (length == 2 && distance > 256) return Fail(r, "length-2 copy beyond 256");
    if (distance > window) return Fail(r, "distance beyond the dictionary");
    if (distance > r.output.size()) return Fail(r, "distance before the start of output");
    // Byte by byte because source and target may overlap: distance 1 repeats the last byte. The
    // output grows with each step, so the index moves forward by itself.
    for (unsigned i = 0; i < length; ++i) r.output.push_back(r.output[r.output.size() - distance]);
    ++r.copies;
    if (length > r.maxLength) r.maxLength = length;
    if (distance > r.maxDistance) r.maxDistance = distance;
    if (length == 2 && distance > r.maxShortDistance) r.maxShortDistance = distance;
  }
  // The rest of the last byte must be zero padding, and nothing may follow it.
  const std::size_t endByte = (in.pos() + 7) / 8;
  if (endByte != stream.size()) return Fail(r, "bytes after the end marker");
  unsigned pad;
  while (in.pos() < in.size()) {
    in.get(pad);
    if (pad != 0) return Fail(r, "padding bits not zero");
  }
  r.ok = true;
  return r;
}

}  // namespace dcl_test
