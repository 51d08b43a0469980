/*
 * Turns host mouse packets into the position, buttons and events a program sees through int 33h.
 * Incoming packets are queued and raise the interrupt line; each interrupt takes one packet,
 * applies it to the state and calls the program's handler if the event mask lets an event through.
 * The int 33h functions read and change that same state, so a new range, ratio or handler takes
 * effect on packets still waiting.
 */
#include "pc/bios/mouse_driver.h"

#include <utility>

#include "pc/core/pic.h"

namespace pc {

namespace {

struct VirtualScreen {
  int width;
  int height;
  // Screen pixels to driver units: 320-pixel modes count half pixels; text rows, as the
  // front ends draw them (16 pixels), are 8 units high.
  int unitsPerPixelX;
  int pixelsPerUnitY;
};

VirtualScreen ScreenOf(std::uint8_t mode) {
  switch (mode) {
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return {640, 200, 2, 1};
    case 0x06:
    case 0x0E:
      return {640, 200, 1, 1};
    case 0x0F:
    case 0x10:
      return {640, 350, 1, 1};
    case 0x11:
    case 0x12:
      return {640, 480, 1, 1};
    default:  // text modes
      return {640, 200, 1, 2};
  }
}

std::int16_t Signed(std::uint16_t v) {
  return static_cast<std::int16_t>(v);
}

std::uint16_t Word(int v) {
  return static_cast<std::uint16_t>(v);
}

}  // namespace

MouseDriver::MouseDriver(Cpu& cpu, Memory& memory, const FarProcedures& farProcedures,
                         InterruptLine line, bool mousePresent,
                         UnimplementedAccesses& unimplemented)
    : cpu_(cpu),
      unimplemented_(unimplemented),
      memory_(memory),
      farProcedures_(farProcedures),
      line_(std::move(line)),
      present_(mousePresent) {
  reset();
}

// The driver reset, which function 0 also uses, leaves the queue and buttons alone, so a button
// held during that call still counts as down. Power-on has to clear both here.
void MouseDriver::reset() {
  pending_.clear();
  buttons_ = 0;
  resetDriver();
  cpu_.setVector(0x33, [this](Registers& regs) { service(regs); });
  cpu_.setVector(Pic::VectorOf(line_.number()), [this](Registers&) { interruptService(); });
}

std::uint8_t MouseDriver::videoMode() const {
  return static_cast<std::uint8_t>(memory_.read8(bda::kVideoMode) & 0x7F);
}

void MouseDriver::input(const MouseInput& in) {
  if (!present_) return;
  // Movements waiting side by side are one movement, so a slow program is not flooded.
  if (in.kind == MouseInput::Kind::MoveBy && !pending_.empty() &&
      pending_.back().kind == MouseInput::Kind::MoveBy) {
    // Only the newest packet absorbs a movement: move, press, move stays three packets, so the
    // press is applied between the two movements. When the queue is full, a packet that cannot
    // merge is dropped.
    pending_.back().x += in.x;
    pending_.back().y += in.y;
  } else if (pending_.size() < kQueueCapacity) {
    pending_.push_back(in);
  }
  line_.raise();
}

void MouseDriver::resetDriver() {
  // The ranges follow the video mode at this moment; a later mode change leaves them as they are
  // until the next reset or range call.
  VirtualScreen screen = ScreenOf(videoMode());
  rangeX_ = {0, screen.width - 1};
  rangeY_ = {0, screen.height - 1};
  x_ = screen.width / 2;
  y_ = screen.height / 2;
  ratioX_ = 8;
  ratioY_ = 16;
  remainderX_ = remainderY_ = 0;
  mickeyCountX_ = mickeyCountY_ = 0;
  cursorCounter_ = -1;
  eventMask_ = 0;
  handler_ = {};
}

void MouseDriver::service(Registers& regs) {
  if (regs.ax == 0x0000) {
    if (!present_) {
      regs.ax = 0;
      regs.bx = 0;
      return;
    }
    resetDriver();
    regs.ax = 0xFFFF;
    regs.bx = 3;
    return;
  }
  if (!present_) return;
  switch (regs.ax) {
    case 0x0001:
      // Hides add up but shows stop at 0: after two hides from 0, two shows are needed.
      if (cursorCounter_ < 0) ++cursorCounter_;
      break;
    case 0x0002:
      --cursorCounter_;
      break;
    case 0x0003:
      regs.bx = buttons_;
      regs.cx = Word(x_);
      regs.dx = Word(y_);
      break;
    case 0x0004:
      x_ = rangeX_.clamp(Signed(regs.cx));
      y_ = rangeY_.clamp(Signed(regs.dx));
      break;
    case 0x0007:
    case 0x0008: {
      int a = Signed(regs.cx), b = Signed(regs.dx);
      Range r{std::min(a, b), std::max(a, b)};
      if (regs.ax == 0x0007) {
        rangeX_ = r;
        x_ = r.clamp(x_);
      } else {
        rangeY_ = r;
        y_ = r.clamp(y_);
      }
      break;
    }
    case 0x000C:
      eventMask_ = static_cast<std::uint16_t>(regs.cx & 0x7F);
      handler_ = {regs.es, regs.dx};
      break;
    case 0x000F:
      // A ratio of zero or less would divide by zero; such a call changes nothing.
      if (Signed(regs.cx) > 0) ratioX_ = Signed(regs.cx);
      if (Signed(regs.dx) > 0) ratioY_ = Signed(regs.dx);
      break;
    case 0x0024:
      regs.bx = 0x0700;
      regs.cx = 0x0400;  // PS/2 mouse; its line 12 is not on the master controller
      break;
    default:
      unimplemented_.record(UnimplementedKind::kMouseFunction,
                            "AX=" + UnimplementedAccesses::Hex(regs.ax, 4));
      break;
  }
}

std::uint16_t MouseDriver::moveBy(int mickeysX, int mickeysY) {
  mickeyCountX_ = Word(mickeyCountX_ + mickeysX);
  mickeyCountY_ = Word(mickeyCountY_ + mickeysY);
  // Units = mickeys × 8 / ratio; the rest is kept so slow movements add up.
  remainderX_ += mickeysX * 8;
  remainderY_ += mickeysY * 8;
  // With the vertical ratio 16, 3 mickeys make 24: 1 unit, rest 8. The next 3 make 32: 2 units,
  // rest 0. Division rounds toward zero and the rest keeps its sign, so backward movement adds up
  // alike.
  int dx = remainderX_ / ratioX_, dy = remainderY_ / ratioY_;
  remainderX_ -= dx * ratioX_;
  remainderY_ -= dy * ratioY_;
  x_ = rangeX_.clamp(x_ + dx);
  y_ = rangeY_.clamp(y_ + dy);
  // Reports movement even when the position stayed put at a range edge or moved less than one
  // unit, unlike MoveTo, which compares positions.
  return (mickeysX != 0 || mickeysY != 0) ? kMoved : 0;
}

std::uint16_t MouseDriver::apply(const MouseInput& in) {
  switch (in.kind) {
    case MouseInput::Kind::MoveBy:
      return moveBy(in.x, in.y);
    case MouseInput::Kind::MoveTo: {
      VirtualScreen screen = ScreenOf(videoMode());
      // In mode 13h the pixel (100, 50) becomes (200, 50); in a text mode it becomes (100, 25).
      int nx = rangeX_.clamp(in.x * screen.unitsPerPixelX);
      int ny = rangeY_.clamp(in.y / screen.pixelsPerUnitY);
      bool moved = nx != x_ || ny != y_;
      x_ = nx;
      y_ = ny;
      return moved ? kMoved : 0;
    }
    case MouseInput::Kind::Press:
    case MouseInput::Kind::Release: {
      if (in.button < 0 || in.button > 2) return 0;
      auto bit = static_cast<std::uint8_t>(1u << in.button);
      bool press = in.kind == MouseInput::Kind::Press;
      if (((buttons_ & bit) != 0) == press) return 0;
      buttons_ = static_cast<std::uint8_t>(press ? buttons_ | bit : buttons_ & ~bit);
      // Pressed and released bits of button n are bits 2n+1 and 2n+2.
      return static_cast<std::uint16_t>(1u << (2 * in.button + (press ? 1 : 2)));
    }
  }
  return 0;
}

void MouseDriver::interruptService() {
  if (!pending_.empty()) {
    MouseInput in = pending_.front();
    pending_.pop_front();
    // The packet is applied before the mask is tested, so position and buttons change also for
    // events the program did not ask for.
    auto events = static_cast<std::uint16_t>(apply(in) & eventMask_);
    const FarProcedure* handler = events ? farProcedures_.at(handler_) : nullptr;
    if (handler) {
      Registers regs;
      regs.ax = events;
      regs.bx = buttons_;
      regs.cx = Word(x_);
      regs.dx = Word(y_);
      regs.si = mickeyCountX_;
      regs.di = mickeyCountY_;
      FarProcedure call = *handler;  // a copy: the handler may install another
      call(regs);
    }
  }
  // A line on the second interrupt controller needs an end of interrupt at both controllers.
  cpu_.out(0xA0, 0x20);
  cpu_.out(0x20, 0x20);
  // One interrupt takes one packet, so the line is raised again for those still waiting.
  if (!pending_.empty()) line_.raise();
}

}  // namespace pc
