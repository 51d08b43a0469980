#pragma once
// Mouse input as it reaches the machine from a front end or a script.
namespace pc {

struct MouseInput {
  enum class Kind { MoveTo, MoveBy, Press, Release };
  enum Button { kLeft = 0, kRight = 1, kMiddle = 2 };
  Kind kind = Kind::MoveBy;
  int x = 0;  // MoveTo: screen pixel; MoveBy: mickeys
  int y = 0;
  int button = kLeft;
};

}  // namespace pc
