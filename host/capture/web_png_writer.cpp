// The page's PNG writer: the browser's own encoder makes the file (the page has no libpng), the
// 4:3 pixel aspect goes in after its header as in the native files, and the file then appears
// whole in the module's file system.
#include <emscripten.h>
#include <fmt/format.h>

#include "host/capture/png_writer.h"

namespace host {

// clang-format off
// Leaves `error` empty when written, else says what went wrong.
EM_JS(void, page_write_png, (const char* path, const std::uint8_t* rgb, int width, int height,
                             int unitX, int unitY, char* error, int errorSize), {
  try {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    const image = context.createImageData(width, height);
    for (let i = 0, j = 0; i < width * height * 3; i += 3, j += 4) {
      image.data[j] = HEAPU8[rgb + i];
      image.data[j + 1] = HEAPU8[rgb + i + 1];
      image.data[j + 2] = HEAPU8[rgb + i + 2];
      image.data[j + 3] = 255;
    }
    context.putImageData(image, 0, 0);
    const base64 = canvas.toDataURL("image/png").split(",")[1];
    const encoded = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    // pHYs: length, type, pixels per unit across and down, unit 0 (none), CRC of type and data.
    const chunk = new Uint8Array(21);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, 9);
    chunk.set([0x70, 0x48, 0x59, 0x73], 4);
    view.setUint32(8, unitX);
    view.setUint32(12, unitY);
    let crc = -1;
    for (const b of chunk.subarray(4, 17)) {
      crc ^= b;
      for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    view.setUint32(17, ~crc >>> 0);
    // After the signature (8 bytes) and IHDR (25), before the picture's data.
    const headerEnd = 33;
    const bytes = new Uint8Array(encoded.length + chunk.length);
    bytes.set(encoded.subarray(0, headerEnd));
    bytes.set(chunk, headerEnd);
    bytes.set(encoded.subarray(headerEnd), headerEnd + chunk.length);
    FS.writeFile(UTF8ToString(path), bytes);
  } catch (e) {
    stringToUTF8(String(e.message || e), error, errorSize);
  }
});
// clang-format on

void WritePng(const pc::Frame& frame, const std::string& path) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3) {
    throw PngError(fmt::format("cannot write '{}': no picture", path));
  }
  char error[200] = "";
  page_write_png(path.c_str(), frame.rgb.data(), frame.width, frame.height, kPixelsPerUnitX,
                 kPixelsPerUnitY, error, sizeof error);
  if (error[0] != 0) throw PngError(fmt::format("cannot write '{}': {}", path, error));
}

}  // namespace host
