#pragma once
// I/O ports. Devices claim ranges with handlers bound to themselves; the claim is released when
// its handle dies. Unclaimed ports read FFh and ignore writes, as an open bus does; an access to
// one is recorded as unimplemented unless it was marked as open bus on purpose.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/core/costs.h"
#include "pc/core/unimplemented_accesses.h"

namespace pc {

struct PortHandlers {
  std::function<std::uint8_t(std::uint16_t port)> read8 = {};
  std::function<void(std::uint16_t port, std::uint8_t value)> write8 = {};
  // Optional: a device that takes 16-bit accesses as one (index/data pairs). Without them a
  // word access is two byte accesses, low byte at `port`, high byte at `port + 1`.
  std::function<std::uint16_t(std::uint16_t port)> read16 = {};
  std::function<void(std::uint16_t port, std::uint16_t value)> write16 = {};
};

class PortBus;

// Ports of a device relative to its base address.
struct PortSpan {
  std::uint16_t offset;
  std::uint16_t count;
};

// One access as the CPU made it (a 16-bit access is one event, whoever handles it).
struct PortAccess {
  bool write = false;
  bool word = false;
  std::uint16_t port = 0;
  std::uint16_t value = 0;
};

// Unregisters its ports when destroyed.
class PortHandle {
 public:
  PortHandle() = default;
  PortHandle(PortHandle&& o) noexcept { *this = std::move(o); }
  PortHandle& operator=(PortHandle&& o) noexcept;
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  ~PortHandle() { release(); }
  void release();

 private:
  friend class PortBus;

  PortHandle(PortBus* bus, std::uint16_t first, std::uint16_t count, std::uint32_t slot)
      : bus_(bus), first_(first), count_(count), slot_(slot) {}
  PortBus* bus_ = nullptr;
  std::uint16_t first_ = 0;
  std::uint16_t count_ = 0;
  std::uint32_t slot_ = 0;
};

// A plain function taking byte writes to one port, or giving its byte reads, with the device
// it belongs to.
using DirectWrite = void (*)(void* device, std::uint16_t port, std::uint8_t value);
using DirectRead = std::uint8_t (*)(void* device, std::uint16_t port);

class PortBus {
 public:
  // Ports that may have a direct path: the VGA's.
  static constexpr std::uint16_t kDirectFirst = 0x3C0;
  static constexpr std::uint16_t kDirectCount = 0x20;

  explicit PortBus(UnimplementedAccesses& unimplemented);
  [[nodiscard]] PortHandle claim(std::uint16_t first, std::uint16_t count, PortHandlers handlers);
  // Byte writes to `port` (claimed, within the direct range) go straight to `write` instead of
  // through the claim's handlers: for index/data pairs written around every few stores. Same
  // order, same observation; the path goes when the claim is released. `write` must not
  // release claims.
  void setDirectWrite(std::uint16_t port, DirectWrite write, void* device);
  // The same for byte reads: for a status port a program polls.
  void setDirectRead(std::uint16_t port, DirectRead read, void* device);

  std::uint8_t read8(std::uint16_t port) {
    unsigned direct = port - unsigned{kDirectFirst};
    std::uint8_t v = direct < kDirectCount && direct_[direct].read
                         ? direct_[direct].read(direct_[direct].readDevice, port)
                         : dispatchRead8(port);
    if (observer_) [[unlikely]]
      observe(false, false, port, v);
    return v;
  }
  void write8(std::uint16_t port, std::uint8_t value) {
    // Watched runs (tests, traces) take the long way, so that the usual write needs nothing
    // of the port or value after it is done.
    if (observer_) [[unlikely]]
      return writeObserved(port, value);
    writeByte(port, value);
  }
  std::uint16_t read16(std::uint16_t port);
  void write16(std::uint16_t port, std::uint16_t value);

  bool claimed(std::uint16_t port) const { return owner_[port] != 0; }
  // Ports where modelled hardware could sit but none does in this run (a sound card at another
  // address, or none): card detection probes them on purpose, and the FFh they read is right.
  // A claim there still takes precedence.
  void markOpenBus(std::uint16_t first, std::uint16_t count);

  // Sees every access after it is done, in order; for tests and traces. Empty: none.
  void setObserver(std::function<void(const PortAccess&)> observer) {
    observer_ = std::move(observer);
  }

  // A read handler may say until when the value it returned stays the same if nothing else
  // happens; the machine uses it to skip idle polls. Reset before each read.
  void setStableUntil(Nanos t) { stableUntil_ = t; }
  Nanos stableUntil() const { return stableUntil_; }

 private:
  friend class PortHandle;
  void unclaim(std::uint16_t first, std::uint16_t count, std::uint32_t slot);
  void unclaimedAccess(std::uint16_t port, bool write);
  std::uint8_t dispatchRead8(std::uint16_t port);
  void dispatchWrite8(std::uint16_t port, std::uint8_t value);
  void writeObserved(std::uint16_t port, std::uint8_t value);
  void writeByte(std::uint16_t port, std::uint8_t value) {
    unsigned direct = port - unsigned{kDirectFirst};
    if (direct < kDirectCount && direct_[direct].write) [[likely]] {
      direct_[direct].write(direct_[direct].device, port, value);
    } else {
      dispatchWrite8(port, value);
    }
  }
  void observe(bool write, bool word, std::uint16_t port, std::uint16_t value) {
    if (observer_) observer_(PortAccess{write, word, port, value});
  }

  UnimplementedAccesses& unimplemented_;
  std::vector<std::uint32_t> owner_;  // per port: slot + 1, 0 = unclaimed
  std::vector<bool> openBus_;
  struct Direct {
    DirectWrite write = nullptr;
    void* device = nullptr;
    DirectRead read = nullptr;
    void* readDevice = nullptr;
  };
  std::array<Direct, kDirectCount> direct_{};
  // The path of a claimed port in the direct range; throws std::logic_error otherwise.
  Direct& directPath(std::uint16_t port);
  std::vector<std::unique_ptr<PortHandlers>> slots_;
  // A handler may unclaim its own ports while it runs: what is unclaimed during a dispatch is
  // kept here until the outermost dispatch ends.
  int dispatching_ = 0;
  std::vector<std::unique_ptr<PortHandlers>> retired_;
  struct Dispatch {
    explicit Dispatch(PortBus& b) : bus(b) { ++bus.dispatching_; }
    ~Dispatch() {
      if (--bus.dispatching_ == 0) bus.retired_.clear();
    }
    PortBus& bus;
  };
  Nanos stableUntil_ = 0;
  std::function<void(const PortAccess&)> observer_;
};

}  // namespace pc
