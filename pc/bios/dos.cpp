/*
 * Answers int 21h for the emulated program, mapping DOS file calls onto host files opened for
 * reading and console calls onto the host's sink and the video BIOS. A call enters at service(),
 * which clears carry and picks a handler by AH; a handler leaves its results in the registers or
 * ends through fail(). To open a file, the name is read from emulated memory, resolved to a host
 * path and given a number in files_, by which read, seek and close find it again. That table owns
 * the streams, so they are closed on close, reset and destruction.
 */
#include "pc/bios/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>
#include <vector>

namespace pc {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// The entry of `folder` a DOS name stands for: the one spelt exactly so, else the only one that
// matches ignoring case. Two or more such and none exact is no match: which one came first in
// the directory differs from machine to machine.
std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& folder,
                                               const std::string& name) {
  std::string want = Upper(name);
  std::optional<std::filesystem::path> found;
  int matches = 0;
  // With an error code instead of exceptions, a folder that cannot be listed ends the loop with no
  // match.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (entry == name) return it->path();
    // The scan goes on after a second match because an exact spelling may still follow. With
    // "Data.txt" and "DATA.TXT" present, "data.txt" counts two and finds nothing.
    if (Upper(entry) == want) {
      found = it->path();
      ++matches;
    }
  }
  if (matches != 1) return std::nullopt;
  return found;
}

// Whether `path` is `root` or lies under it; both canonical.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  // Paths are compared component by component, so /srv/ab is not inside /srv/a, as a plain string
  // prefix would have it.
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

constexpr std::uint16_t kFirstFileHandle = 5;  // 0-4 are the standard devices
// With numbering from 5 and the lowest free number taken first, handles run from 5 to 19.
constexpr std::size_t kMaxOpenFiles = 15;

}  // namespace

Dos::Dos(Cpu& cpu, Memory& memory, const BiosTimer& timer, ConsoleOutput consoleOutput,
         std::filesystem::path directory, UnimplementedAccesses& unimplemented)
    : cpu_(cpu),
      unimplemented_(unimplemented),
      memory_(memory),
      timer_(timer),
      consoleOutput_(std::move(consoleOutput)),
      directory_(std::move(directory)) {
  reset();
}

Dos::~Dos() {
  for (auto& [handle, file] : files_) std::fclose(file);
}

void Dos::reset() {
  for (auto& [handle, file] : files_) std::fclose(file);
  files_.clear();
  // The handler captures this object, so it must stay alive for as long as the vector can be
  // called.
  cpu_.setVector(0x21, [this](Registers& regs) { service(regs); });
}

std::optional<std::filesystem::path> Dos::resolve(const std::string& dosName,
                                                  std::uint16_t* error) const {
  std::string name = dosName;
  if (name.size() >= 2 && name[1] == ':') name = name.substr(2);  // one drive: the folder
  std::replace(name.begin(), name.end(), '\\', '/');
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each pass takes the text up to the next slash. The leading slash of "/DATA/A.TXT" gives an
  // empty part, which is skipped, so absolute and relative names both start at the folder.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root there is nothing, as in DOS.
      if (parts.empty()) {
        *error = dos_error::kPathNotFound;
        return std::nullopt;
      }
      // The parent step works on the text alone, before the disk is looked at: "X/../A" becomes
      // "A" whether or not X exists.
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) {
    *error = dos_error::kFileNotFound;
    return std::nullopt;
  }
  std::error_code ec;
  // The root must be canonical too, or Inside() would compare a path free of links with one that
  // may hold some.
  std::filesystem::path root = std::filesystem::canonical(directory_, ec);
  if (ec) {
    *error = dos_error::kPathNotFound;
    return std::nullopt;
  }
  std::filesystem::path current = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::optional<std::filesystem::path> found = FindEntry(current, parts[i]);
    // A symbolic link is followed only as far as the folder reaches.
    std::filesystem::path real;
    if (found) real = std::filesystem::canonical(*found, ec);
    bool inside = found && !ec && Inside(real, root);
    bool isDir = inside && std::filesystem::is_directory(real, ec);
    // A file is a regular file: a FIFO, a device or a socket would block a read, or never end.
    bool isFile = inside && !isDir && std::filesystem::is_regular_file(real, ec);
    // Each part but the last must be a directory. For "SUB/A.TXT", a missing SUB gives error 3, a
    // missing A.TXT error 2.
    if (!inside || (last ? !isFile : !isDir)) {
      *error = last ? dos_error::kFileNotFound : dos_error::kPathNotFound;
      return std::nullopt;
    }
    current = real;
  }
  return current;
}

std::string Dos::readAsciiz(std::uint16_t segment, std::uint16_t offset) const {
  std::string s;
  // The limit of 128 characters ends the read when the program's string has no terminating zero.
  for (std::uint32_t i = 0; i < 128; ++i) {
    char c = static_cast<char>(memory_.read8(Linear(segment, offset) + i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void Dos::fail(Registers& regs, std::uint16_t error) {
  // Carry tells the program that AX holds an error code and not a result.
  regs.carry = true;
  regs.ax = error;
}

void Dos::service(Registers& regs) {
  regs.carry = false;
  switch (regs.ah()) {
    case 0x02: {
      char c = static_cast<char>(regs.dl());
      // The explicit length of one lets a zero character through, which a C string would lose.
      console(1, std::string_view(&c, 1));
      break;
    }
    case 0x2A:  // date: a fixed day keeps runs reproducible
      regs.cx = 1994;
      regs.dx = 0x0101;
      regs.setAl(6);
      break;
    case 0x2C: {
      // The count is split by division: 4530678 hundredths give 12 hours, 35 minutes, 6 seconds
      // and 78 hundredths.
      std::uint32_t cs = timer_.hundredthsSinceMidnight();
      regs.setCh(static_cast<std::uint8_t>(cs / 360000));
      regs.setCl(static_cast<std::uint8_t>(cs / 6000 % 60));
      regs.setDh(static_cast<std::uint8_t>(cs / 100 % 60));
      regs.setDl(static_cast<std::uint8_t>(cs % 100));
      break;
    }
    case 0x3D:
      open(regs);
      break;
    case 0x3E:
      close(regs);
      break;
    case 0x3F:
      read(regs);
      break;
    case 0x40:
      write(regs);
      break;
    case 0x42:
      seek(regs);
      break;
    default:
      unimplemented_.record(UnimplementedKind::kDosFunction,
                            "AH=" + UnimplementedAccesses::Hex(regs.ah()));
      fail(regs, 1);  // invalid function
      break;
  }
}

void Dos::console(std::uint16_t handle, std::string_view text) {
  consoleOutput_(handle, text);
  for (char c : text) {
    // A register set of its own for each character keeps the teletype call from touching the
    // caller's registers, which still have to carry the DOS result.
    Registers video;
    video.setAh(0x0E);
    video.setAl(static_cast<std::uint8_t>(c));
    video.bx = 0x0007;
    cpu_.interrupt(0x10, video);
  }
}

void Dos::open(Registers& regs) {
  // The low three bits of AL are the access mode, and 0 is reading. The higher bits are ignored.
  if ((regs.al() & 7) != 0) return fail(regs, dos_error::kAccessDenied);  // read-only DOS
  std::uint16_t error = 0;
  auto path = resolve(readAsciiz(regs.ds, regs.dx), &error);
  if (!path) return fail(regs, error);
  if (files_.size() >= kMaxOpenFiles) return fail(regs, dos_error::kTooManyFiles);
  // Without waiting: a name replaced by a FIFO since it was resolved must not hold the machine
  // (and its stop signals) in open().
  int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(regs, dos_error::kAccessDenied);
  // The check is made on the open descriptor, not the path, so it concerns the very file that will
  // be read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(regs, dos_error::kAccessDenied);
  }
  // On success the stream owns the descriptor and fclose() closes both; on failure the descriptor
  // still has to be closed here.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return fail(regs, dos_error::kAccessDenied);
  }
  // The lowest free number is taken: with 5, 6 and 7 open, closing 6 makes the next file 6 again.
  std::uint16_t handle = kFirstFileHandle;
  while (files_.count(handle)) ++handle;
  files_[handle] = f;
  regs.ax = handle;
}

void Dos::close(Registers& regs) {
  auto it = files_.find(regs.bx);
  if (it == files_.end()) return fail(regs, dos_error::kInvalidHandle);
  std::fclose(it->second);
  files_.erase(it);
}

void Dos::read(Registers& regs) {
  auto it = files_.find(regs.bx);
  if (it == files_.end()) return fail(regs, dos_error::kInvalidHandle);
  std::uint32_t at = Linear(regs.ds, regs.dx);
  // The count is cut at the end of emulated memory so that fread() cannot write past it: a buffer
  // 100h bytes below the end takes 100h bytes even if CX asks for 200h.
  std::uint32_t count = std::min<std::uint32_t>(regs.cx, kMemorySize - at);
  std::size_t got = std::fread(memory_.at(at), 1, count, it->second);
  // A short read at the end of the file is a success with the smaller count in AX, down to 0; only
  // a stream error fails.
  if (got < count && std::ferror(it->second)) return fail(regs, dos_error::kAccessDenied);
  regs.ax = static_cast<std::uint16_t>(got);
}

void Dos::write(Registers& regs) {
  // Only handles 1 and 2 accept output. An open file's handle is valid but read-only, hence a
  // different error from that of an unknown one.
  if (regs.bx != 1 && regs.bx != 2) {
    if (files_.count(regs.bx)) return fail(regs, dos_error::kAccessDenied);
    return fail(regs, dos_error::kInvalidHandle);
  }
  std::uint32_t at = Linear(regs.ds, regs.dx);
  std::uint32_t count = std::min<std::uint32_t>(regs.cx, kMemorySize - at);
  console(regs.bx, std::string_view(reinterpret_cast<const char*>(memory_.at(at)), count));
  regs.ax = static_cast<std::uint16_t>(count);
}

void Dos::seek(Registers& regs) {
  auto it = files_.find(regs.bx);
  if (it == files_.end()) return fail(regs, dos_error::kInvalidHandle);
  // CX:DX is one signed 32-bit distance: FFFFh:FFF0h is -16, which moves back from the current
  // position or the end.
  auto offset = static_cast<std::int32_t>((std::uint32_t{regs.cx} << 16) | regs.dx);
  int whence = regs.al() == 0   ? SEEK_SET
               : regs.al() == 1 ? SEEK_CUR
               : regs.al() == 2 ? SEEK_END
                                : -1;
  if (whence < 0) return fail(regs, 1);
  if (whence == SEEK_SET && offset < 0) return fail(regs, 0x19);  // seek error
  if (std::fseek(it->second, whence == SEEK_SET ? static_cast<std::uint32_t>(offset) : offset,
                 whence) != 0)
    return fail(regs, 0x19);
  // The new position goes back in DX:AX, so 12345h gives DX=1 and AX=2345h. Moving by 0 from the
  // current position thus asks where the file stands.
  long pos = std::ftell(it->second);
  regs.dx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(pos) >> 16);
  regs.ax = static_cast<std::uint16_t>(pos);
}

}  // namespace pc
