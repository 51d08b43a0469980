#pragma once
// `--dump-state TIME:FOLDER`: the machine's state at a virtual time, or at the end of the run
// (`exit:FOLDER`), written into a folder: "state.txt" (every register by name, the DAC, the
// display start and panning, the timer, the interrupt controllers, the DMA channels, the sound
// cards, the vectors set since power-on), "palette.png" (the DAC as a strip), "plane0.png" to
// "plane3.png" (each plane's 64 KiB, 256 bytes a row) and "page0.png" on (the logical screen's
// pages in the graphics modes). Each file goes through an outfile::OutputFile.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/video/frame.h"

namespace host {

struct StateDumpRequest {
  std::optional<pc::Nanos> time;  // none: at the end of the run
  std::string folder;
};

struct StateDumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "1.5:FOLDER" or "exit:FOLDER"; throws StateDumpError saying what is wrong, also for a path
// that exists and is not a folder.
StateDumpRequest ParseStateDump(std::string_view text);

// The text of "state.txt" for the machine as it is now.
std::string DescribeMachine(pc::Machine& machine);

// The pictures: the DAC, plane `plane` (0-3) and page `page` of the logical screen. The
// logical screen is as wide as the CRTC's offset register says (8 pixels a unit, 4 planes an
// address) and each page 200 rows, the pages following each other from address 0.
pc::Frame PalettePicture(const pc::Vga& vga);
pc::Frame PlanePicture(const pc::Vga& vga, int plane);
int PageCount(const pc::Vga& vga);
pc::Frame PagePicture(const pc::Vga& vga, int page);

// Writes everything into `folder`, creating it if missing; throws StateDumpError naming the
// file and what went wrong.
void WriteStateDump(pc::Machine& machine, const std::string& folder);

// Takes the requested dumps at their times (events the program cannot see) and the `exit:` ones
// at atExit(). Failures are said on standard error, naming the file; the run goes on.
class StateDumps {
 public:
  StateDumps(pc::Machine& machine, std::vector<StateDumpRequest> requests, std::string programName);
  StateDumps(const StateDumps&) = delete;
  StateDumps& operator=(const StateDumps&) = delete;
  void atExit();
  bool failed() const { return failed_; }

 private:
  void write(const std::string& folder);

  pc::Machine& machine_;
  std::vector<StateDumpRequest> requests_;
  std::vector<bool> taken_;
  std::vector<pc::Registration> events_;
  std::string programName_;
  bool failed_ = false;
};

}  // namespace host
