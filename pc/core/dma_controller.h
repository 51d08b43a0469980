#pragma once
// The first DMA controller (8237): four 8-bit channels, of which the DMA card uses channel 1.
// Ports 00h-0Fh, page registers 87h, 83h, 81h, 82h for channels 0-3.
//
// A transfer moves one byte between memory at page << 16 | address and the device, then steps
// the address (16 bits, never carrying into the page) and counts down; after the transfer at
// count 0 the count reads FFFFh, and with auto-initialise address and count reload.
//
// The device on a channel renders up to now before any of the controller's registers is
// read or written, so a program reading the count sees the transfers done by then.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/core/device.h"
#include "pc/core/memory.h"
#include "pc/core/port_bus.h"

namespace pc {

class DmaChannel;

class DmaController final : public Device {
 public:
  struct Channel {
    std::uint16_t baseAddress = 0;
    std::uint16_t baseCount = 0;
    std::uint16_t address = 0;
    std::uint16_t count = 0;
    std::uint8_t page = 0;
    std::uint8_t mode = 0;
    bool masked = true;

    bool autoInit() const { return mode & 0x10; }
    bool decrement() const { return mode & 0x20; }
    int transferType() const { return (mode >> 2) & 3; }  // 1 into memory, 2 out of memory
  };

  DmaController(PortBus& ports, Memory& memory);
  // Power-on: every register clear and every channel masked. The devices stay connected.
  void reset() override;

  // `catchUp` is called before the program touches the controller's registers.
  void setCatchUp(int channel, std::function<void()> catchUp);

  // One transfer on `channel`: out of memory into `data`, or `data` into memory, as the mode
  // says. False (nothing moves) while the channel is masked.
  bool transfer(int channel, std::uint8_t& data);
  // data.size() transfers at once, as that many calls of transfer() would make them; fewer when
  // the channel masks itself at its terminal count. Returns how many moved.
  std::size_t transfer(int channel, std::span<std::uint8_t> data);

  const Channel& channel(int n) const { return channels_[n & 3]; }
  // Reads of channel `n`'s address or count so far: how a program that refills the
  // channel's buffer finds where the device is in it.
  std::uint64_t positionReads(int n) const { return positionReads_[n & 3]; }
  // Bytes channel `n` moved, and the times it reached its terminal count, since power-on.
  std::uint64_t bytesMoved(int n) const { return bytesMoved_[n & 3]; }
  std::uint64_t terminalCounts(int n) const { return terminalCounts_[n & 3]; }
  // Physical address of the channel's next transfer.
  std::uint32_t physicalAddress(int n) const;
  // Channel `n` as the device on it sees it.
  DmaChannel connect(int n);

 private:
  std::uint8_t readPort(std::uint16_t port);
  void writePort(std::uint16_t port, std::uint8_t value);
  void catchUp();
  void masterClear();
  void reachTerminalCount(int channel);

  Memory& memory_;
  std::vector<PortHandle> ports_;
  std::array<Channel, 4> channels_{};
  std::array<std::function<void()>, 4> catchUp_{};
  std::array<std::uint64_t, 4> positionReads_{};
  std::array<std::uint64_t, 4> bytesMoved_{};
  std::array<std::uint64_t, 4> terminalCounts_{};
  bool catchingUp_ = false;
  bool flipFlopHigh_ = false;
  std::uint8_t command_ = 0;
  std::uint8_t status_ = 0;  // terminal count reached, bits 0-3; cleared by reading
};

// One channel of the DMA controller as the device on it sees it.
class DmaChannel {
 public:
  DmaChannel(DmaController& controller, int number) : controller_(&controller), number_(number) {}

  int number() const { return number_; }
  // `catchUp` is called before the program touches the controller's registers.
  void setCatchUp(std::function<void()> catchUp) {
    controller_->setCatchUp(number_, std::move(catchUp));
  }
  // One transfer, as DmaController::transfer.
  bool transfer(std::uint8_t& data) { return controller_->transfer(number_, data); }
  // data.size() transfers at once, as DmaController's.
  std::size_t transfer(std::span<std::uint8_t> data) {
    return controller_->transfer(number_, data);
  }

 private:
  DmaController* controller_;
  int number_;
};

inline DmaChannel DmaController::connect(int n) {
  return DmaChannel(*this, n);
}

}  // namespace pc
