#pragma once
// What a program asked of the PC that this emulation does not model: a port no device knows, a
// DSP command, a wavetable or VGA register index, a DOS, video BIOS or mouse driver function.
// Such an access still does what it always did (open bus, no effect, an error code); here it is
// counted per kind, and the first time each distinct one happens it is kept and handed to the
// sink, so that a run that strays outside the model says so instead of going quietly wrong.
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pc {

enum class UnimplementedKind : std::uint8_t {
  kPort,
  kDspCommand,
  kWavetableRegister,
  kVgaRegister,
  kDosFunction,
  kVideoBiosFunction,
  kMouseFunction,
};
inline constexpr std::size_t kUnimplementedKinds = 7;

class UnimplementedAccesses {
 public:
  struct Access {
    UnimplementedKind kind;
    std::string detail;  // what within the kind, e.g. "0xE3" for a DSP command
    // As one line says it: "DSP command 0xE3".
    std::string text() const;
  };
  using Sink = std::function<void(const Access&)>;

  void record(UnimplementedKind kind, std::string detail);
  std::uint64_t count(UnimplementedKind kind) const {
    return counts_[static_cast<std::size_t>(kind)];
  }
  std::uint64_t total() const;
  // The first occurrence of each distinct access, in the order they happened.
  const std::vector<Access>& firsts() const { return firsts_; }
  // Counts and first occurrences forgotten; the sink stays.
  void clear();
  // Called with each first occurrence as it is recorded; empty: none.
  void setSink(Sink sink) { sink_ = std::move(sink); }

  static const char* KindName(UnimplementedKind kind);
  // "0x" and `digits` upper-case hex digits: the way details spell numbers.
  static std::string Hex(unsigned value, int digits = 2);

 private:
  std::array<std::uint64_t, kUnimplementedKinds> counts_{};
  std::vector<Access> firsts_;
  std::set<std::pair<UnimplementedKind, std::string>> seen_;
  Sink sink_;
};

}  // namespace pc
