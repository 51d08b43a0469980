#pragma once
// One line of the interrupt controller as the device on it sees it: the device can raise it
// and knows its number, nothing more. A line made without a controller goes nowhere.
#include <functional>
#include <utility>

namespace pc {

class InterruptLine {
 public:
  InterruptLine() = default;
  InterruptLine(int number, std::function<void(int line)> raise)
      : number_(number), raise_(std::move(raise)) {}

  int number() const { return number_; }
  void raise() const {
    if (raise_) raise_(number_);
  }

 private:
  int number_ = -1;
  std::function<void(int)> raise_;
};

}  // namespace pc
