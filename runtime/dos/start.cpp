// Program start and end on DOS. The entry code checks for a 386 in real mode, sets up the
// program's segment and stack, makes the data segments span 4 GiB ("unreal" mode: the flat
// pointers reach the whole first megabyte, video memory included), clears the zeroed data and
// hands over to DosInit and main. DosExit puts back what start-up changed and ends through DOS.
#include "runtime/dos/start.h"

#include <cstdint>

#include "runtime/system.h"

// The entry point, at offset 0100h. Until the processor check has passed, only 8086
// instructions. Failures print one line and end with status 255.
asm(R"(
  .pushsection .text.dos_start, "ax", @progbits
  .code16
  .globl _start
_start:
  pushfw
  popw %ax
  movw %ax, %cx
  xorw $0x7000, %ax
  pushw %ax
  popfw
  pushfw
  popw %ax
  pushw %cx
  popfw
  xorw %cx, %ax
  testw $0x7000, %ax
  jz 8f
  smsw %ax
  testb $1, %al
  jnz 7f
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  cli
  movw %ax, %ss
  movl $__stack_top, %esp
  sti
  cld
  # PSP:0002h is the segment past the program's memory block.
  movzwl 2, %edx
  movzwl %ax, %ebx
  subl %ebx, %edx
  shll $4, %edx
  cmpl $__memory_end, %edx
  jb 6f
  calll dos_enter_unreal
  movl $__bss_start, %edi
  movl $__bss_end, %ecx
  subl %edi, %ecx
  xorl %eax, %eax
  addr32 rep stosb
  movl $__far_bss_start, %edi
  movl $__far_bss_end, %ecx
  subl %edi, %ecx
  addr32 rep stosb
  calll DosInit
  pushl %eax
  pushl $1
  calll main
  addl $8, %esp
  pushl %eax
  calll DosExit
6:
  movw $dos_no_memory, %dx
  jmp 9f
7:
  movw $dos_v86, %dx
  jmp 9f
8:
  movw $dos_no_386, %dx
9:
  pushw %cs
  popw %ds
  movb $0x09, %ah
  int $0x21
  movw $0x4CFF, %ax
  int $0x21

# void dos_enter_unreal(): the 4 GiB descriptor into DS, ES, FS and GS.
  .globl dos_enter_unreal
dos_enter_unreal:
  pushl %ebx
  movw $0x08, %bx
  jmp 1f
# void dos_leave_unreal(): back to 64 KiB limits, as real mode has them.
  .globl dos_leave_unreal
dos_leave_unreal:
  pushl %ebx
  movw $0x10, %bx
1:
  pushfl
  movw %cs, %ax
  movzwl %ax, %eax
  shll $4, %eax
  addl $dos_gdt, %eax
  movl %eax, dos_gdtr + 2
  cli
  lgdtl dos_gdtr
  movl %cr0, %eax
  orb $1, %al
  movl %eax, %cr0
  jmp 2f
2:
  movw %bx, %ds
  movw %bx, %es
  movw %bx, %fs
  movw %bx, %gs
  andb $0xFE, %al
  movl %eax, %cr0
  jmp 3f
3:
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  xorw %ax, %ax
  movw %ax, %fs
  movw %ax, %gs
  popfl
  popl %ebx
  retl

# void dos_terminate(int status): int 21h, function 4Ch.
  .globl dos_terminate
dos_terminate:
  movb 4(%esp), %al
  movb $0x4C, %ah
  int $0x21

dos_no_386:
  .ascii "This program needs a 386 or better.\r\n$"
dos_v86:
  .ascii "This program needs real mode: remove the memory manager that runs DOS in virtual 8086 mode (EMM386, a Windows DOS box).\r\n$"
dos_no_memory:
  .ascii "Not enough memory to run this program.\r\n$"
  .code16gcc
  .popsection

  .pushsection .data.dos_gdt, "aw", @progbits
  .balign 8
dos_gdt:
  .quad 0
  .word 0xFFFF, 0x0000
  .byte 0x00, 0x92, 0x8F, 0x00
  .word 0xFFFF, 0x0000
  .byte 0x00, 0x92, 0x00, 0x00
dos_gdtr:
  .word 23
  .long 0
  .popsection
)");

extern "C" {
void dos_leave_unreal();
[[noreturn]] void dos_terminate(int status);
char** DosInit();
[[noreturn]] void DosExit(int status);
}

namespace rt::dos {

std::uint32_t g_base = 0;
volatile std::uint8_t* g_video = nullptr;

namespace {

bool g_a20Enabled = false;  // by us, at start

// Whether linear 0x100500 is a megabyte away from 0x500 rather than an alias of it.
bool A20On() {
  auto* low = Flat(0x000500);
  auto* high = Flat(0x100500);
  std::uint8_t saved = *reinterpret_cast<volatile std::uint8_t*>(low);
  *reinterpret_cast<volatile std::uint8_t*>(low) = 0x00;
  *reinterpret_cast<volatile std::uint8_t*>(high) = 0xFF;
  bool on = *reinterpret_cast<volatile std::uint8_t*>(low) == 0x00;
  *reinterpret_cast<volatile std::uint8_t*>(low) = saved;
  return on;
}

// Port 92h bit 1, the fast gate; bit 0 would reset the machine.
void EnableA20() {
  if (A20On()) return;
  OutPort(0x92, static_cast<std::uint8_t>((InPort(0x92) | 0x02) & 0xFE));
  g_a20Enabled = true;
}

void DisableA20() {
  if (g_a20Enabled) OutPort(0x92, static_cast<std::uint8_t>(InPort(0x92) & 0xFC));
}

char* g_argv[2] = {nullptr, nullptr};

}  // namespace

}  // namespace rt::dos

extern "C" {

using InitFunction = void (*)();
extern InitFunction __init_array_start[];
extern InitFunction __init_array_end[];
extern std::uint8_t __memory_end[];

char** DosInit() {
  std::uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  rt::dos::g_base = std::uint32_t{cs} * 16;
  rt::dos::g_video = rt::dos::Flat(0xA0000);
  rt::dos::EnableA20();
  rt::dos::InitMemory(__memory_end);
  for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)();
  rt::dos::GuardDosBreaks();
  rt::dos::g_argv[0] = rt::dos::ProgramPath();
  return rt::dos::g_argv;
}

void DosExit(int status) {
  rt::dos::RestoreVectors();
  rt::dos::DisableA20();
  dos_leave_unreal();
  dos_terminate(status);
}

}  // extern "C"
