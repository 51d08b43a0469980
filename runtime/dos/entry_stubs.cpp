// The assembly the C++ side of the DOS backend stands on: entry stubs for interrupt handlers
// and far procedures, the far call of a software interrupt, and the jump back for Halt.
//
// A stub saves every register, loads the program's own segment into DS and ES and, when the
// interrupt came in on someone else's stack (DOS's, a driver's), moves to a stack of its own,
// because the C++ code takes SS to be DS. Then it calls the dispatcher with a pointer to the
// saved registers and the stub's number, and returns the way it was entered (IRET or RETF).
// The stubs' stack lies below the program's own (the linker script's .stack); while a call out
// to DOS or the BIOS is under way, an interrupt on the callee's stack gets one below its frames.
#include "runtime/dos/entry_stubs.h"

#include <cstddef>
#include <cstdint>

static_assert(offsetof(rt::dos::StubFrame, slot) == 40);
static_assert(offsetof(rt::dos::StubFrame, flags) == 46);
static_assert(offsetof(rt::Registers, es) == 16 && offsetof(rt::Registers, carry) == 18 &&
              offsetof(rt::Registers, zero) == 19);

asm(R"(
  .code16
  .pushsection .text.dos_stubs, "ax", @progbits

.macro DOS_STUB_ENTRY dispatch, leave
  pushal
  pushw %ds
  pushw %es
  pushw %fs
  pushw %gs
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  cld
  movw %ss, %bx
  movl %esp, %ecx
  movzwl %sp, %edx
  cmpw %ax, %bx
  je 1f
  movw %ax, %ss
  movl dos_stub_top, %esp
  jmp 2f
1:
  movl %edx, %esp
2:
  pushl %ebx
  pushl %ecx
  movzwl %bx, %eax
  shll $4, %eax
  addl %edx, %eax
  subl _ZN2rt3dos6g_baseE, %eax
  pushl %eax
  calll \dispatch
  addl $4, %esp
  popl %ecx
  popl %ebx
  movw %bx, %ss
  movl %ecx, %esp
  popw %gs
  popw %fs
  popw %es
  popw %ds
  popal
  addw $2, %sp
  \leave
.endm

dos_interrupt_common:
  DOS_STUB_ENTRY DosDispatchInterrupt, iret
dos_far_common:
  DOS_STUB_ENTRY DosDispatchFar, lretw

  .balign 8
  .globl dos_interrupt_stubs
dos_interrupt_stubs:
  .irp slot, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
  .balign 8
  pushw $\slot
  jmp dos_interrupt_common
  .endr

  .balign 8
  .globl dos_far_stubs
dos_far_stubs:
  .irp slot, 0, 1, 2, 3, 4, 5, 6, 7
  .balign 8
  pushw $\slot
  jmp dos_far_common
  .endr

# void dos_call_real(uint32_t target, Registers* regs)
# While the callee runs, perhaps on a stack of its own, an interrupt that comes in there gets a
# stack below this call's frames (and what the callee may still push on ours before it moves).
  .globl dos_call_real
dos_call_real:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  pushl dos_stub_top
  leal -512(%esp), %eax
  movl %eax, dos_stub_top
  movl 28(%esp), %ebp
  pushl %ebp
  movw 16(%ebp), %es
  movw 2(%ebp), %bx
  movw 4(%ebp), %cx
  movw 6(%ebp), %dx
  movw 8(%ebp), %si
  movw 10(%ebp), %di
  movw 0(%ebp), %ax
  pushw 14(%ebp)
  movw 12(%ebp), %bp
  popw %ds
  pushfw
  cli
  lcallw *30(%esp)
  pushfw
  pushw %ds
  pushw %bp
  pushw %ax
  movw %cs, %ax
  movw %ax, %ds
  movl 8(%esp), %ebp
  popw 0(%ebp)
  popw 12(%ebp)
  popw 14(%ebp)
  movw %es, 16(%ebp)
  movw %bx, 2(%ebp)
  movw %cx, 4(%ebp)
  movw %dx, 6(%ebp)
  movw %si, 8(%ebp)
  movw %di, 10(%ebp)
  popw %ax
  movb %al, %bl
  andb $1, %bl
  movb %bl, 18(%ebp)
  shrb $6, %al
  andb $1, %al
  movb %al, 19(%ebp)
  popl %ebp
  movw %ds, %ax
  movw %ax, %es
  popl dos_stub_top
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  retl

# int dos_setjmp(JumpBuffer*), void dos_longjmp(JumpBuffer*, int)
  .globl dos_setjmp
dos_setjmp:
  movl 4(%esp), %eax
  movl %ebx, 0(%eax)
  movl %esi, 4(%eax)
  movl %edi, 8(%eax)
  movl %ebp, 12(%eax)
  leal 4(%esp), %ecx
  movl %ecx, 16(%eax)
  movl (%esp), %ecx
  movl %ecx, 20(%eax)
  xorl %eax, %eax
  retl

  .globl dos_longjmp
dos_longjmp:
  movl 4(%esp), %edx
  movl 8(%esp), %eax
  testl %eax, %eax
  jnz 1f
  incl %eax
1:
  movl 0(%edx), %ebx
  movl 4(%edx), %esi
  movl 8(%edx), %edi
  movl 12(%edx), %ebp
  movl 16(%edx), %esp
  jmpl *20(%edx)

  .popsection

# Where a stub moves to when it came in on someone else's stack: the stubs' own stack, or below
# the frames of a call out to real-mode code under way.
  .pushsection .data.dos_stub_top, "aw", @progbits
  .balign 4
dos_stub_top:
  .long __stub_stack_top
  .popsection
  .code16gcc
)");
