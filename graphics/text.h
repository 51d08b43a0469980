#pragma once
// Text in bitmap fonts up to 8 pixels wide, drawn into the active page: only a glyph's set
// pixels are written, in one colour. Not clipped: past the right edge the address runs on.
//
// A glyph is Height row bytes (plus one advance byte in a proportional font, Advance = 0). In
// the video ROM's tables (segment C000h) bit 7 is the leftmost pixel; in every other table
// bit 0 is.
#include <cstdint>
#include <string_view>

#include "graphics/screen_state.h"

// Copies the descriptor into CurrentFont.
void SetFont(const FontDescriptor& font);
// Draws the glyph of `code` with its top-left corner at (x, y); returns its advance.
std::uint16_t DrawChar(std::uint16_t x, std::uint16_t y, std::uint8_t code, std::uint8_t colour);
// Left to right on one line; every character is drawn as a glyph, control codes too. At most
// 255 characters, as a string holds.
void DrawText(std::uint16_t x, std::uint16_t y, std::string_view text, std::uint8_t colour);
