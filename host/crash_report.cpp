#include "host/crash_report.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "outfile/pending_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOST_UNDER_SANITIZER 1
#endif
#if defined(HOST_UNDER_SANITIZER)
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace host {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler reads is plain data, set before it can run.
char gProgram[64];
struct sigaction gBefore[NSIG];
struct CodeRange {
  std::uintptr_t begin, end;
};
std::uintptr_t gLoadBias = 0;
CodeRange gCode[8];
int gCodeRanges = 0;
bool gPrepared = false;
std::atomic<bool> gCrashing{false};
// So that the stack overflowing can still be reported.
alignas(16) char gAltStack[64 * 1024];

// Text into a fixed buffer, always ended by a 0; what does not fit is dropped.
struct Text {
  char* data;
  std::size_t size;
  std::size_t length = 0;
  void put(const char* s, std::size_t n) {
    while (n-- > 0 && length + 1 < size) data[length++] = *s++;
    data[length] = 0;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void hex(std::uintptr_t v) {
    char digits[2 + 2 * sizeof v];
    std::size_t n = sizeof digits;
    do {
      digits[--n] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    put("0x");
    put(digits + n, sizeof digits - n);
  }
};

// --- Names as the compiler writes them (the Itanium C++ ABI's mangling), as far as a function's
// qualified name goes.

bool Number(const char*& s, std::size_t& value) {
  if (*s < '0' || *s > '9') return false;
  value = 0;
  while (*s >= '0' && *s <= '9') {
    value = value * 10 + static_cast<std::size_t>(*s++ - '0');
    if (value > 4096) return false;
  }
  return true;
}

// <length><identifier>; `last` keeps it for a constructor or destructor that follows.
bool SourceName(const char*& s, Text& out, const char** last, std::size_t* lastLength) {
  std::size_t n = 0;
  if (!Number(s, n)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] == 0) return false;
  if (n >= 10 && std::strncmp(s, "_GLOBAL__N", 10) == 0) {
    out.put("(anonymous namespace)");
  } else {
    out.put(s, n);
  }
  if (last) {
    *last = s;
    *lastLength = n;
  }
  s += n;
  return true;
}

const char* OperatorName(const char* code) {
  static constexpr const char* kOperators[][2] = {{"cl", "()"},
                                                  {"ix", "[]"},
                                                  {"eq", "=="},
                                                  {"ne", "!="},
                                                  {"lt", "<"},
                                                  {"gt", ">"},
                                                  {"le", "<="},
                                                  {"ge", ">="},
                                                  {"pl", "+"},
                                                  {"mi", "-"},
                                                  {"ml", "*"},
                                                  {"dv", "/"},
                                                  {"aS", "="},
                                                  {"pt", "->"},
                                                  {"nw", " new"},
                                                  {"dl", " delete"},
                                                  {"cv", " (conversion)"}};
  for (const auto& op : kOperators)
    if (code[0] == op[0][0] && code[1] == op[0][1]) return op[1];
  return nullptr;
}

// N [qualifiers] components E: "a::b::c". Template arguments and substitutions end it early.
bool NestedName(const char*& s, Text& out) {
  ++s;
  while (*s == 'r' || *s == 'V' || *s == 'K') ++s;
  if (*s == 'R' || *s == 'O') ++s;
  const char* last = nullptr;
  std::size_t lastLength = 0;
  bool any = false;
  while (*s != 0 && *s != 'E') {
    if (*s == 'L') {  // internal linkage
      ++s;
      continue;
    }
    if (*s == 'B') {  // an ABI tag: [abi:cxx11]
      std::size_t n = 0;
      ++s;
      if (!Number(s, n) || std::strlen(s) < n) return any;
      s += n;
      continue;
    }
    bool standard = *s == 'S' && s[1] == 't';
    bool source = *s >= '0' && *s <= '9';
    bool structor =
        (*s == 'C' && s[1] >= '1' && s[1] <= '5') || (*s == 'D' && s[1] >= '0' && s[1] <= '5');
    bool lambda = *s == 'U' && s[1] == 'l';
    const char* op = *s >= 'a' && *s <= 'z' && s[1] != 0 ? OperatorName(s) : nullptr;
    if (!standard && !source && !(structor && last) && !lambda && !op) return any;
    if (any) out.put("::");
    any = true;
    if (standard) {
      out.put("std");
      s += 2;
    } else if (source) {
      if (!SourceName(s, out, &last, &lastLength)) return true;
    } else if (structor) {
      if (*s == 'D') out.put("~");
      out.put(last, lastLength);
      s += 2;
    } else if (lambda) {
      out.put("{lambda}");
      return true;
    } else {
      out.put("operator");
      out.put(op);
      s += 2;
    }
  }
  return any;
}

bool EncodingName(const char*& s, Text& out, int depth) {
  if (depth > 8) return false;
  if (*s == 'L') ++s;
  if (*s == 'N') return NestedName(s, out);
  // A local entity (a lambda, a local class): the function it is in.
  if (*s == 'Z') return EncodingName(++s, out, depth + 1);
  if (*s == 'S' && s[1] == 't') {
    s += 2;
    out.put("std::");
  }
  if (const char* op = *s >= 'a' && *s <= 'z' && s[1] != 0 ? OperatorName(s) : nullptr) {
    out.put("operator");
    out.put(op);
    return true;
  }
  return SourceName(s, out, nullptr, nullptr);
}

// --- The binary's own symbol table.

struct Image {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

Image MapOwnBinary() {
  Image image;
  int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return image;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr)))) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      image.data = static_cast<const unsigned char*>(p);
      image.size = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
  return image;
}

bool Within(const Image& image, std::uint64_t offset, std::uint64_t size) {
  return offset <= image.size && size <= image.size - offset;
}

// The function symbol that holds `address` (as the binary counts addresses), or none.
const char* FunctionSymbolAt(const Image& image, std::uintptr_t address) {
  ElfW(Ehdr) header;
  if (image.size < sizeof header) return nullptr;
  std::memcpy(&header, image.data, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_shentsize != sizeof(ElfW(Shdr)) ||
      !Within(image, header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr))))
    return nullptr;
  auto section = [&](std::size_t i) {
    ElfW(Shdr) s;
    std::memcpy(&s, image.data + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  // The full table when the binary has it (static functions too), else the dynamic one.
  for (std::uint32_t wanted : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
      ElfW(Shdr) symbols = section(i);
      if (symbols.sh_type != wanted || symbols.sh_link >= header.e_shnum) continue;
      ElfW(Shdr) names = section(symbols.sh_link);
      if (!Within(image, symbols.sh_offset, symbols.sh_size) ||
          !Within(image, names.sh_offset, names.sh_size) || names.sh_size == 0 ||
          image.data[names.sh_offset + names.sh_size - 1] != 0)
        continue;
      for (std::uint64_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.sh_size;
           at += sizeof(ElfW(Sym))) {
        ElfW(Sym) sym;
        std::memcpy(&sym, image.data + symbols.sh_offset + at, sizeof sym);
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF) continue;
        std::uint64_t size = sym.st_size != 0 ? sym.st_size : 1;
        if (address < sym.st_value || address - sym.st_value >= size) continue;
        if (sym.st_name < names.sh_size)
          return reinterpret_cast<const char*>(image.data + names.sh_offset + sym.st_name);
      }
    }
  }
  return nullptr;
}

#if defined(HOST_UNDER_SANITIZER)
// A sanitizer that finds a fault before any signal ends the process its own way, through its
// death callback. Each sanitizer runtime loaded as a library of its own (the address and the
// undefined behaviour sanitizers apart, as GCC has them) keeps a callback of its own.
int RemoveFilesAtSanitizersDeath(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "san") == nullptr) return 0;
  if (void* library = ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD)) {
    using SetCallback = void (*)(void (*)());
    if (auto set =
            reinterpret_cast<SetCallback>(::dlsym(library, "__sanitizer_set_death_callback")))
      set(outfile::RemovePendingFiles);
    ::dlclose(library);
  }
  return 0;
}
#endif

bool InOwnCode(std::uintptr_t address) {
  for (int i = 0; i < gCodeRanges; ++i)
    if (address >= gCode[i].begin && address < gCode[i].end) return true;
  return false;
}

int FindOwnCode(dl_phdr_info* info, std::size_t, void*) {
  // The program itself is the one without a file name.
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0) return 0;
  gLoadBias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum && gCodeRanges < 8; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || (p.p_flags & PF_X) == 0) continue;
    gCode[gCodeRanges++] = {info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz};
  }
  return 1;
}

std::uintptr_t InterruptedAt(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

const char* Describe(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    default:
      return "a signal";
  }
}

// " in NAME", or where it was when no name is known.
void SayWhere(void* context, Text& out) {
  std::uintptr_t pc = InterruptedAt(context);
  void* frames[64];
  int count = ::backtrace(frames, 64);
  // The interrupted frame and its callers: what lies beyond this handler's own frames.
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (reinterpret_cast<std::uintptr_t>(frames[i]) == pc) first = i;
  Image image = MapOwnBinary();
  bool ownCode = false;
  for (int i = first < 0 ? -1 : first; i < (first < 0 ? 0 : count); ++i) {
    std::uintptr_t address = i < 0 ? pc : reinterpret_cast<std::uintptr_t>(frames[i]);
    // A caller's frame holds the address after its call.
    if (i > first) --address;
    if (!InOwnCode(address)) continue;
    ownCode = true;
    if (const char* symbol = FunctionSymbolAt(image, address - gLoadBias)) {
      char name[256];
      FunctionName(symbol, name, sizeof name);
      out.put(" in ");
      out.put(name);
      return;
    }
    out.put(" in the program, at ");
    out.hex(address - gLoadBias);
    out.put(" (no symbol there)");
    return;
  }
  if (!ownCode) {
    out.put(" outside the program's own code, at ");
    out.hex(pc);
  }
}

extern "C" void OnCrash(int sig, siginfo_t* info, void* context) {
  if (!gCrashing.exchange(true)) {
    outfile::RemovePendingFiles();
    char line[512];
    Text out{line, sizeof line};
    out.put(gProgram);
    out.put(": crashed: ");
    out.put(Describe(sig));
    SayWhere(context, out);
    out.put("\n");
    (void)!::write(STDERR_FILENO, line, out.length);
    // What was there before: a sanitizer's report, a terminal given back.
    const struct sigaction& before = gBefore[sig];
    ::sigaction(sig, &before, nullptr);
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      if (before.sa_sigaction != nullptr) before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(sig);
    }
  }
  // Then the signal ends the process as it would have, once this handler returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void FunctionName(const char* mangled, char* out, std::size_t size) {
  if (size == 0) return;
  Text text{out, size};
  const char* s = mangled;
  if (std::strncmp(s, "_Z", 2) != 0 || !EncodingName(s += 2, text, 0)) {
    text.length = 0;
    // A compiler's clone of a function (".cold", ".constprop.0") is named after it.
    const char* dot = std::strchr(mangled, '.');
    text.put(mangled,
             dot != nullptr ? static_cast<std::size_t>(dot - mangled) : std::strlen(mangled));
  }
}

void ReportCrashes(const std::string& programName) {
  std::size_t n = std::min(programName.size(), sizeof gProgram - 1);
  std::memcpy(gProgram, programName.data(), n);
  gProgram[n] = 0;
  if (!gPrepared) {
    gPrepared = true;
#if defined(HOST_UNDER_SANITIZER)
    __sanitizer_set_death_callback(outfile::RemovePendingFiles);
    ::dl_iterate_phdr(RemoveFilesAtSanitizersDeath, nullptr);
#endif
    ::dl_iterate_phdr(FindOwnCode, nullptr);
    // The first unwinding loads what it needs, which a signal handler must not.
    void* frames[2];
    ::backtrace(frames, 2);
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
      stack_t alt{};
      alt.ss_sp = gAltStack;
      alt.ss_size = sizeof gAltStack;
      ::sigaltstack(&alt, nullptr);
    }
  }
  for (int sig : kCrashSignals) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnCrash) continue;
    gBefore[sig] = current;
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One crash at a time: another while reporting ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int other : kCrashSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace host
