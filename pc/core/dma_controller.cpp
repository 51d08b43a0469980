/*
 * Models a four-channel 8-bit DMA controller between two sides: the program sets channels up
 * through ports, and devices move bytes with transfer(). A port access first runs the devices'
 * catch-up callbacks, so that the registers show the transfers due by then. Address and count
 * ports share one flip-flop that selects the low byte, then the high one. When a count runs out,
 * reachTerminalCount() either reloads the channel from its base registers or masks it, which stops
 * further transfers.
 */
#include "pc/core/dma_controller.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Page register port of each channel.
constexpr std::array<std::uint16_t, 4> kPagePorts = {0x87, 0x83, 0x81, 0x82};

// Sets the low or high byte of a 16-bit register.
void SetByte(std::uint16_t& reg, bool high, std::uint8_t value) {
  reg = high ? static_cast<std::uint16_t>((reg & 0x00FF) | (value << 8))
             : static_cast<std::uint16_t>((reg & 0xFF00) | value);
}

}  // namespace

DmaController::DmaController(PortBus& ports, Memory& memory) : memory_(memory) {
  // One pair of handlers serves the three port ranges and tells the registers apart by port
  // number.
  PortHandlers handlers{
      .read8 = [this](std::uint16_t p) { return readPort(p); },
      .write8 = [this](std::uint16_t p, std::uint8_t v) { writePort(p, v); },
  };
  ports_.push_back(ports.claim(0x00, 0x10, handlers));
  ports_.push_back(ports.claim(0x81, 3, handlers));
  ports_.push_back(ports.claim(0x87, 1, handlers));
  reset();
}

void DmaController::setCatchUp(int channel, std::function<void()> catchUp) {
  catchUp_[channel & 3] = std::move(catchUp);
}

void DmaController::catchUp() {
  // A callback that touches a DMA port comes back here; the flag ends that inner call instead of
  // recursing.
  if (catchingUp_) return;
  catchingUp_ = true;
  for (auto& f : catchUp_)
    if (f) f();
  catchingUp_ = false;
}

std::uint32_t DmaController::physicalAddress(int n) const {
  const Channel& c = channels_[n & 3];
  // Page 05h and address 1234h give 51234h. The mask works as a wrap only while the memory size is
  // a power of two.
  return ((std::uint32_t{c.page} << 16) | c.address) & (kMemorySize - 1);
}

bool DmaController::transfer(int n, std::uint8_t& data) {
  Channel& c = channels_[n & 3];
  if (c.masked) return false;
  std::uint32_t at = physicalAddress(n);
  // Type 2 reads memory for the device and type 1 stores the device's byte. Other types move no
  // data, yet address and count still advance.
  if (c.transferType() == 2) data = memory_.read8(at);
  if (c.transferType() == 1) *memory_.at(at) = data;
  // The address wraps within its 64 KiB: an 8-bit channel never carries into the page.
  c.address = static_cast<std::uint16_t>(c.decrement() ? c.address - 1 : c.address + 1);
  ++bytesMoved_[n & 3];
  // The count register holds one less than the bytes to move, so a count of 2 moves three. The
  // test comes before the decrement, and a reload after it, so that the reloaded count stays
  // whole.
  bool terminal = c.count == 0;
  c.count = static_cast<std::uint16_t>(c.count - 1);
  if (terminal) reachTerminalCount(n);
  return true;
}

std::size_t DmaController::transfer(int n, std::span<std::uint8_t> data) {
  Channel& c = channels_[n & 3];
  // Only reads from memory are copied in runs; the other types go byte by byte.
  if (c.transferType() != 2) {
    std::size_t done = 0;
    while (done < data.size() && transfer(n, data[done])) ++done;
    return done;
  }
  std::size_t done = 0;
  while (done < data.size() && !c.masked) {
    // A run ends at the terminal count or where the address wraps within its 64 KiB, which is
    // one piece of memory.
    std::size_t run = std::min(data.size() - done, std::size_t{c.count} + 1);
    const std::uint8_t* at = memory_.at(physicalAddress(n));
    if (c.decrement()) {
      // Going down from address 5, at most six bytes fit before the wrap to FFFFh.
      run = std::min<std::size_t>(run, std::size_t{c.address} + 1);
      for (std::size_t i = 0; i < run; ++i) data[done + i] = *(at - i);
      c.address = static_cast<std::uint16_t>(c.address - run);
    } else {
      // From address FF80h, 80h bytes fit; the next pass goes on at address 0 of the same page.
      run = std::min<std::size_t>(run, 0x10000u - c.address);
      std::memcpy(data.data() + done, at, run);
      c.address = static_cast<std::uint16_t>(c.address + run);
    }
    // This must be known before the subtraction, which turns a finished count into FFFFh.
    bool terminal = run == std::size_t{c.count} + 1;
    c.count = static_cast<std::uint16_t>(c.count - run);
    bytesMoved_[n & 3] += run;
    done += run;
    if (terminal) reachTerminalCount(n);
  }
  return done;
}

// The channel's status bit, then it starts again (auto-initialise) or masks itself.
void DmaController::reachTerminalCount(int n) {
  Channel& c = channels_[n & 3];
  status_ = static_cast<std::uint8_t>(status_ | (1u << (n & 3)));
  ++terminalCounts_[n & 3];
  if (c.autoInit()) {
    c.address = c.baseAddress;
    c.count = c.baseCount;
  } else {
    // The mask also ends the loops in both transfer() calls, leaving the rest of the device's data
    // unmoved.
    c.masked = true;
  }
}

void DmaController::reset() {
  channels_ = {};
  bytesMoved_ = {};
  terminalCounts_ = {};
  masterClear();
}

// Addresses, counts, pages and modes survive this; only reset() blanks them.
void DmaController::masterClear() {
  flipFlopHigh_ = false;
  command_ = 0;
  status_ = 0;
  for (Channel& c : channels_) c.masked = true;
}

std::uint8_t DmaController::readPort(std::uint16_t port) {
  catchUp();
  if (port < 0x08) {
    // Even ports hold addresses and odd ones counts: port 05h is the count of channel 2.
    const Channel& c = channels_[port >> 1];
    ++positionReads_[port >> 1];
    std::uint16_t reg = (port & 1) ? c.count : c.address;
    bool high = flipFlopHigh_;
    flipFlopHigh_ = !flipFlopHigh_;
    return static_cast<std::uint8_t>(high ? reg >> 8 : reg);
  }
  if (port == 0x08) {
    std::uint8_t s = status_;
    // Reading the status clears it, so a terminal count is reported once.
    status_ = 0;
    return s;
  }
  for (int n = 0; n < 4; ++n)
    if (port == kPagePorts[n]) return channels_[n].page;
  if (port == 0x0F) {
    // The upper four bits read as ones: with channels 0 and 2 masked the result is F5h.
    std::uint8_t mask = 0xF0;
    for (int n = 0; n < 4; ++n)
      if (channels_[n].masked) mask = static_cast<std::uint8_t>(mask | (1u << n));
    return mask;
  }
  return port == 0x0D ? 0 : 0xFF;
}

void DmaController::writePort(std::uint16_t port, std::uint8_t value) {
  catchUp();
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    // With the flip-flop clear, writing 34h and then 12h to port 02h sets channel 1's address to
    // 1234h.
    bool high = flipFlopHigh_;
    flipFlopHigh_ = !flipFlopHigh_;
    // Writing sets the base and the current register together.
    if (port & 1) {
      SetByte(c.baseCount, high, value);
      SetByte(c.count, high, value);
    } else {
      SetByte(c.baseAddress, high, value);
      SetByte(c.address, high, value);
    }
    return;
  }
  for (int n = 0; n < 4; ++n) {
    if (port == kPagePorts[n]) {
      channels_[n].page = value;
      return;
    }
  }
  switch (port) {
    case 0x08:
      command_ = value;
      break;
    case 0x0A:
      // Bits 0 and 1 choose the channel and bit 2 its mask: 05h masks channel 1, 01h opens it.
      channels_[value & 3].masked = value & 4;
      break;
    case 0x0B:
      channels_[value & 3].mode = value;
      break;
    case 0x0C:
      flipFlopHigh_ = false;
      break;
    case 0x0D:
      masterClear();
      break;
    case 0x0E:
      for (Channel& c : channels_) c.masked = false;
      break;
    case 0x0F:
      // All four masks are set at once: 0Eh leaves only channel 0 open.
      for (int n = 0; n < 4; ++n) channels_[n].masked = value & (1u << n);
      break;
    default:
      break;
  }
}

}  // namespace pc
