#pragma once
// A machine with its VGA and a runtime session for the graphics library, a trace of port
// accesses and video-memory accesses, and direct views of the planes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen_state.h"
#include "pc/machine.h"
#include "runtime/session.h"

namespace gfxtest {

// Counts what reaches the A000h window and passes it on to the VGA.
class CountingVideo final : public pc::VideoMemory {
 public:
  explicit CountingVideo(pc::VideoMemory& inner) : inner_(inner) {}
  std::uint8_t read(std::uint16_t offset) override {
    ++reads;
    return inner_.read(offset);
  }
  void write(std::uint16_t offset, std::uint8_t value) override {
    ++writes;
    inner_.write(offset, value);
  }
  void write16(std::uint16_t offset, std::uint16_t value) override {
    ++wordWrites;
    inner_.write16(offset, value);
  }
  std::uint64_t reads = 0, writes = 0, wordWrites = 0;

 private:
  pc::VideoMemory& inner_;
};

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() { ResetScreenState(); }
  ~GraphicsTest() override { machine.attachVideoMemory(&machine.vga()); }

  // From now on every port access and window access is recorded.
  void StartTrace() {
    ports.clear();
    video.reads = video.writes = video.wordWrites = 0;
    machine.ports().setObserver([this](const pc::PortAccess& a) { ports.push_back(a); });
    machine.attachVideoMemory(&video);
  }
  // Port writes as text: "3C4=0F02" for a 16-bit OUT, "3C5=0F" for an 8-bit one.
  std::vector<std::string> PortWrites() const;
  // The values written to the Map Mask, through the index port or the data port alone.
  std::vector<int> MapMaskWrites() const;
  std::size_t PortReads() const;

  std::uint8_t PlaneByte(int plane, std::uint32_t address) {
    return machine.vga().planes().planeByte(plane, address);
  }
  // Pixel (x, y) of `page` of the current logical screen, straight from the planes.
  std::uint8_t Pixel(int page, int x, int y);
  void SetPixelDirect(int page, int x, int y, std::uint8_t colour);
  void ClearPlanes() { machine.vga().planes().clear(0, 0x10000); }
  // Fills all four planes with a pattern that differs at every address and plane.
  void FillPlanesWithPattern();

  pc::Machine machine;
  rt::Session session{machine};
  std::vector<pc::PortAccess> ports;
  CountingVideo video{machine.vga()};
};

std::uint32_t PixelOffset(int page, int x, int y);

}  // namespace gfxtest
