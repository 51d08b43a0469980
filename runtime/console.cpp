/*
 * Writes text to DOS standard output and formats numbers. Write copies the text piece by piece
 * into one 256-byte buffer in the session's memory, because int 21h takes a segment:offset
 * address; WriteLn and WriteInt go through it. A 600-byte text goes out as 256, 256 and 88.
 */
#include "runtime/console.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "runtime/cpu.h"
#include "runtime/session.h"

namespace rt {

namespace {

constexpr std::uint32_t kConsoleBufferSize = 256;

std::uint8_t* ConsoleBuffer() {
  static const char kOwner = 0;
  return Session::Current().staticArea(&kOwner, kConsoleBufferSize, 16);
}

}  // namespace

void ConsoleInit() {
  ConsoleBuffer();
}

void Write(std::string_view text) {
  while (!text.empty()) {
    std::size_t n = std::min<std::size_t>(text.size(), kConsoleBufferSize);
    std::uint8_t* buf = ConsoleBuffer();
    std::memcpy(buf, text.data(), n);
    SegOff so = SegOfs(buf);
    Registers r;
    r.setAh(0x40);
    r.bx = 1;
    r.cx = static_cast<std::uint16_t>(n);
    r.ds = so.segment;
    r.dx = so.offset;
    Intr(0x21, r);
    text.remove_prefix(n);
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

std::string IntToStr(std::int64_t value, int width) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  auto n = static_cast<std::size_t>(end - digits);
  // Taking the larger of n and width, with a negative width as 0, keeps the unsigned subtraction
  // from wrapping: 42 in width 5 gets 3 spaces, in width 1 none.
  std::string text(std::max<std::size_t>(n, static_cast<std::size_t>(std::max(width, 0))) - n, ' ');
  text.append(digits, n);
  return text;
}

void WriteInt(std::int64_t value, int width) {
  Write(IntToStr(value, width));
}

}  // namespace rt
