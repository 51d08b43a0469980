// The page's build records WAV only: FLAC would need libsndfile in the page.
#include <fmt/format.h>

#include "host/capture/flac_writer.h"

namespace host {

std::unique_ptr<SoundFileWriter> OpenFlacWriter(outfile::OutputFile&, const std::string& path,
                                                int) {
  throw RecordError(fmt::format("cannot write '{}': this build records WAV only", path));
}

}  // namespace host
