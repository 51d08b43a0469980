#pragma once
// Several consumers of the VGA's frames (window, recorder, screenshots) behind its one sink.
// Pictures are only rendered once somebody asks for them.
#include <functional>
#include <vector>

#include "pc/frame.h"
#include "pc/vga.h"

namespace host {

class FrameSinks {
 public:
  using Sink = std::function<void(const pc::Frame&)>;

  explicit FrameSinks(pc::Vga& vga) : vga_(vga) {}
  ~FrameSinks() { vga_.setFrameSink(nullptr); }
  FrameSinks(const FrameSinks&) = delete;
  FrameSinks& operator=(const FrameSinks&) = delete;

  void add(Sink sink) {
    sinks_.push_back(std::move(sink));
    if (sinks_.size() == 1) {
      vga_.setFrameSink([this](const pc::Frame& frame) {
        for (const Sink& s : sinks_) s(frame);
      });
    }
  }

 private:
  pc::Vga& vga_;
  std::vector<Sink> sinks_;
};

}  // namespace host
