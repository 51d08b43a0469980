/*
 * Routes each port access to the device that claimed the port. A claim stores its handlers in a
 * new slot and marks its ports with that slot's number plus one; a byte access looks the port up
 * there and calls the handler. Ports in a small range can also carry a direct function that byte
 * accesses try first. Slots are only ever appended, so a number kept in a handle never comes to
 * mean another claim.
 */
#include "pc/core/port_bus.h"

#include <stdexcept>

namespace pc {

PortHandle& PortHandle::operator=(PortHandle&& o) noexcept {
  if (this != &o) {
    // The old claim goes first: once the fields are overwritten, nothing could unclaim its ports.
    release();
    bus_ = o.bus_;
    first_ = o.first_;
    count_ = o.count_;
    slot_ = o.slot_;
    o.bus_ = nullptr;
  }
  return *this;
}

void PortHandle::release() {
  if (bus_) bus_->unclaim(first_, count_, slot_);
  bus_ = nullptr;
}

PortBus::PortBus(UnimplementedAccesses& unimplemented)
    : unimplemented_(unimplemented), owner_(0x10000, 0), openBus_(0x10000, false) {}

void PortBus::markOpenBus(std::uint16_t first, std::uint16_t count) {
  if (std::uint32_t{first} + count > 0x10000) throw std::logic_error("port range beyond 0FFFFh");
  // The 32-bit counter lets a range end at FFFFh; a 16-bit one would wrap to 0 and never reach the
  // end.
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) openBus_[p] = true;
}

void PortBus::unclaimedAccess(std::uint16_t port, bool write) {
  if (openBus_[port]) return;
  unimplemented_.record(UnimplementedKind::kPort,
                        UnimplementedAccesses::Hex(port, 3) + (write ? " write" : " read"));
}

PortHandle PortBus::claim(std::uint16_t first, std::uint16_t count, PortHandlers handlers) {
  if (std::uint32_t{first} + count > 0x10000) throw std::logic_error("port range beyond 0FFFFh");
  // The whole range is checked before anything changes, so a clash leaves the bus as it was.
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p)
    if (owner_[p] != 0) throw std::logic_error("port claimed twice");
  auto slot = static_cast<std::uint32_t>(slots_.size());
  slots_.push_back(std::make_unique<PortHandlers>(std::move(handlers)));
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) owner_[p] = slot + 1;
  return PortHandle(this, first, count, slot);
}

PortBus::Direct& PortBus::directPath(std::uint16_t port) {
  // Ports below the range wrap to huge values, so one comparison rejects both sides: 3DAh gives
  // 1Ah, 3BFh gives FFFFFFFFh.
  unsigned direct = port - unsigned{kDirectFirst};
  if (direct >= kDirectCount) throw std::logic_error("no direct path for this port");
  if (owner_[port] == 0) throw std::logic_error("direct path for an unclaimed port");
  return direct_[direct];
}

void PortBus::setDirectWrite(std::uint16_t port, DirectWrite write, void* device) {
  Direct& path = directPath(port);
  path.write = write;
  path.device = device;
}

void PortBus::setDirectRead(std::uint16_t port, DirectRead read, void* device) {
  Direct& path = directPath(port);
  path.read = read;
  path.readDevice = device;
}

void PortBus::unclaim(std::uint16_t first, std::uint16_t count, std::uint32_t slot) {
  for (std::uint32_t p = first; p < std::uint32_t{first} + count; ++p) {
    if (owner_[p] != slot + 1) continue;
    owner_[p] = 0;
    if (p - kDirectFirst < kDirectCount) direct_[p - kDirectFirst] = {};
  }
  // Destroying a handler while its own call is still running would pull its captured state from
  // under it.
  if (dispatching_ > 0 && slots_[slot]) {
    retired_.push_back(std::move(slots_[slot]));
  } else {
    slots_[slot].reset();
  }
}

std::uint8_t PortBus::dispatchRead8(std::uint16_t port) {
  std::uint32_t o = owner_[port];
  if (o == 0) {
    unclaimedAccess(port, false);
    return 0xFF;
  }
  const PortHandlers* h = slots_[o - 1].get();
  // A claimed port without a read handler gives FFh too, but is not recorded as unimplemented.
  if (!h->read8) return 0xFF;
  Dispatch d(*this);
  return h->read8(port);
}

void PortBus::dispatchWrite8(std::uint16_t port, std::uint8_t value) {
  std::uint32_t o = owner_[port];
  if (o == 0) {
    unclaimedAccess(port, true);
    return;
  }
  const PortHandlers* h = slots_[o - 1].get();
  if (!h->write8) return;
  Dispatch d(*this);
  h->write8(port, value);
}

void PortBus::writeObserved(std::uint16_t port, std::uint8_t value) {
  writeByte(port, value);
  observe(true, false, port, value);
}

std::uint16_t PortBus::read16(std::uint16_t port) {
  std::uint16_t v;
  std::uint32_t o = owner_[port];
  const PortHandlers* h = o != 0 ? slots_[o - 1].get() : nullptr;
  // The first port's owner alone decides whether the word is taken whole.
  if (h && h->read16) {
    Dispatch d(*this);
    v = h->read16(port);
  } else {
    std::uint8_t lo = dispatchRead8(port);
    // Looked up afresh, so the high byte may belong to another device; after FFFFh comes port 0.
    std::uint8_t hi = dispatchRead8(static_cast<std::uint16_t>(port + 1));
    v = static_cast<std::uint16_t>(lo | (hi << 8));
  }
  observe(false, true, port, v);
  return v;
}

void PortBus::write16(std::uint16_t port, std::uint16_t value) {
  std::uint32_t o = owner_[port];
  const PortHandlers* h = o != 0 ? slots_[o - 1].get() : nullptr;
  if (h && h->write16) {
    Dispatch d(*this);
    h->write16(port, value);
  } else {
    // Low byte first, so 0F02h written to 3C4h selects index 02h before 0Fh reaches 3C5h.
    writeByte(port, static_cast<std::uint8_t>(value));
    writeByte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
  }
  observe(true, true, port, value);
}

}  // namespace pc
