#pragma once
// FLAC through libsndfile, which writes through our own calls so that a failed write is told
// as the system told it. Through a pipe the total length in its STREAMINFO stays 0, "unknown",
// as the format allows. The page's build has no libsndfile: there it refuses (web_flac_writer).
#include <memory>
#include <string>

#include "host/capture/sound_file_writer.h"

namespace host {

std::unique_ptr<SoundFileWriter> OpenFlacWriter(outfile::OutputFile& out, const std::string& path,
                                                int rate);

}  // namespace host
