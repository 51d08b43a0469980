#pragma once
// What start-up and the program's end call in the other parts of the DOS backend.
#include <cstdint>

#include "runtime/cpu.h"

namespace rt::dos {

// The heap: from the end of the stack to the end of the program's memory block.
void InitMemory(const std::uint8_t* imageEnd);
// Ctrl+C, Ctrl+Break and DOS's critical errors handled by the program itself.
void GuardDosBreaks();
// For a halt inside interrupt handlers: their interrupts are ended at the controller.
void LeaveHandlers();
// Vectors that still lead into this program's entry stubs get their first value back.
void RestoreVectors();
// The program's full name from the environment (DOS 3 and later), or its 8.3 name.
char* ProgramPath();

// The data segments' limits to 4 GiB ("unreal" mode), as start-up set them.
extern "C" void dos_enter_unreal();

// The far call a software interrupt makes: flags pushed, interrupts off, registers from
// `regs`, and the results back into it.
extern "C" void dos_call_real(std::uint32_t target, Registers* regs);

// A jump back to a place the program passed before, for Halt without exceptions: the frames
// in between are left as they are.
struct JumpBuffer {
  std::uint32_t ebx, esi, edi, ebp, esp, eip;
};
extern "C" __attribute__((returns_twice)) int dos_setjmp(JumpBuffer* buffer);
extern "C" [[noreturn]] void dos_longjmp(JumpBuffer* buffer, int value);

}  // namespace rt::dos
