// The page's PNG writer: the browser's own encoder makes the file (the page has no libpng),
// which then appears whole in the module's file system. The 4:3 pixel aspect is not recorded.
#include <emscripten.h>
#include <fmt/format.h>

#include "host/png_writer.h"

namespace host {

// clang-format off
// Leaves `error` empty when written, else says what went wrong.
EM_JS(void, page_write_png, (const char* path, const std::uint8_t* rgb, int width, int height,
                             char* error, int errorSize), {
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
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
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
  page_write_png(path.c_str(), frame.rgb.data(), frame.width, frame.height, error, sizeof error);
  if (error[0] != 0) throw PngError(fmt::format("cannot write '{}': {}", path, error));
}

}  // namespace host
