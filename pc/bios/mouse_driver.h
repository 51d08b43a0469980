#pragma once
// The DOS mouse driver (int 33h) with a PS/2 mouse on interrupt line 12. Input from a front end
// or a script waits as packets; each packet raises the line, and the driver's interrupt service
// applies it and calls the program's event handler, so the handler runs like an interrupt
// handler: only at an interrupt point with the interrupt flag set, with the flag clear inside,
// and never nested into itself (the line stays in service until it returns).
#include <cstdint>
#include <deque>

#include "pc/bios/mouse_input.h"
#include "pc/core/cpu.h"
#include "pc/core/device.h"
#include "pc/core/far_procedures.h"
#include "pc/core/interrupt_line.h"
#include "pc/core/memory.h"
#include "pc/core/registers.h"
#include "pc/core/unimplemented_accesses.h"

namespace pc {

class MouseDriver final : public Device {
 public:
  static constexpr int kLine = 12;
  static constexpr std::size_t kQueueCapacity = 256;
  // Event bits of the handler's mask and of AX in its calls.
  enum Event : std::uint16_t {
    kMoved = 0x01,
    kLeftPressed = 0x02,
    kLeftReleased = 0x04,
    kRightPressed = 0x08,
    kRightReleased = 0x10,
    kMiddlePressed = 0x20,
    kMiddleReleased = 0x40,
  };

  // Without a mouse the driver answers the reset with "no mouse" and ignores all else.
  // `line` is the mouse's line of the interrupt controller, normally kLine. A function it does
  // not provide goes to `unimplemented`.
  MouseDriver(Cpu& cpu, Memory& memory, const FarProcedures& farProcedures, InterruptLine line,
              bool mousePresent, UnimplementedAccesses& unimplemented);
  // Power-on: vectors 33h and the line's taken, no input waiting, buttons up, and the state
  // a driver reset (function 0) gives.
  void reset() override;

  // Movement and buttons from the outside; taken at the next interrupt point.
  void input(const MouseInput& input);

  bool present() const { return present_; }
  // A program has asked to be called on mouse events.
  bool handlerInstalled() const { return eventMask_ != 0; }
  int x() const { return x_; }
  int y() const { return y_; }
  std::uint8_t buttons() const { return buttons_; }
  // 0 while the driver's own cursor would show; it starts hidden at -1.
  int cursorCounter() const { return cursorCounter_; }

 private:
  struct Range {
    int min = 0;
    int max = 0;
    int clamp(int v) const { return v < min ? min : (v > max ? max : v); }
  };

  void service(Registers& regs);
  void interruptService();
  // Function 0's reset of position, ranges, ratios, cursor and event handler.
  void resetDriver();
  // Applies one packet to the position and buttons; returns the events it caused.
  std::uint16_t apply(const MouseInput& input);
  std::uint16_t moveBy(int mickeysX, int mickeysY);
  std::uint8_t videoMode() const;

  Cpu& cpu_;
  UnimplementedAccesses& unimplemented_;
  Memory& memory_;
  const FarProcedures& farProcedures_;
  InterruptLine line_;
  bool present_;
  std::deque<MouseInput> pending_;

  int x_ = 0, y_ = 0;
  Range rangeX_, rangeY_;
  int ratioX_ = 8, ratioY_ = 16;         // mickeys per 8 units
  int remainderX_ = 0, remainderY_ = 0;  // mickeys × 8 not yet turned into units
  std::uint16_t mickeyCountX_ = 0, mickeyCountY_ = 0;
  std::uint8_t buttons_ = 0;
  int cursorCounter_ = -1;
  std::uint16_t eventMask_ = 0;
  SegOff handler_;
};

}  // namespace pc
