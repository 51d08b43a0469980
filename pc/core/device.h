#pragma once
// What the machine asks of every device it builds: to go back to its power-on state. The
// machine keeps its devices in one list, in the order it builds them and resets them.

namespace pc {

class Device {
 public:
  virtual ~Device() = default;
  virtual void reset() = 0;

 protected:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
};

}  // namespace pc
