#pragma once
// Console output through DOS standard output, and number-to-text conversion.
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// The console unit's initialiser; programs list it among their units.
void ConsoleInit();

void Write(std::string_view text);
void WriteLn(std::string_view text = {});
// A number right-aligned in a field of `width` characters (no padding when it is wider).
std::string IntToStr(std::int64_t value, int width = 0);
void WriteInt(std::int64_t value, int width = 0);

}  // namespace rt
