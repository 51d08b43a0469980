# REGCHECK.COM: runs a program with the BIOS keyboard service hooked and checks that the
# program's interrupt handlers leave the code they interrupt as they found it. While the
# program waits for a key in the BIOS, the hook fills every 32-bit register, DS, ES and the
# flags with patterns, spins with interrupts enabled, and compares; what it finds changed is
# recorded.
#   REGCHECK PROGRAM.EXE ARGUMENTS
# Prints "turns N changed M" (M: a bit per register changed behind its back: 1 EAX, 2 EBX,
# 4 ECX, 8 EDX, 16 ESI, 32 EDI, 64 EBP, 128 DS, 256 ES, 512 the flags) and exits with the
# program's status.
        .code16
        .text
        .globl _start
_start:
        mov     $stack_top, %sp
        call    child_command
        call    hook_keyboard
        call    run_child
        pushf
        call    unhook_keyboard
        popf
        jc      fail

        call    child_status
        mov     $msg_turns, %dx
        call    print
        mov     turns, %ax
        call    print_number
        mov     $msg_changed, %dx
        call    print
        mov     changed, %ax
        call    print_number
        mov     $msg_end, %dx
        call    print
        mov     status, %al
        mov     $0x4C, %ah
        int     $0x21
fail:   mov     $msg_fail, %dx
        call    print
        mov     $0x4CFF, %ax
        int     $0x21

# Writes AX in decimal.
print_number:
        mov     $numbuf_end, %di
        movb    $0, (%di)
        mov     $10, %cx
1:      xor     %dx, %dx
        div     %cx
        add     $'0', %dl
        dec     %di
        mov     %dl, (%di)
        test    %ax, %ax
        jnz     1b
        mov     %di, %dx
        call    print
        ret

# Two spins a turn. The first counts in memory and checks every register; the second counts
# in CX with LOOP, which leaves the flags alone, and checks the flags as well (arithmetic
# flags and DF all set on odd turns, all clear on even ones) and ECX's high half. Each spin
# ends with a snapshot; the snapshot is compared with interrupts disabled, so that an
# interrupt cannot change the comparison's own flags.
turn:   pushal
        push    %ds
        push    %es
        movl    $0x33333333, %cs:expect+8
        movw    $0, %cs:flagmask
        call    patterns
        sti
        movw    $2000, %cs:count
1:      decw    %cs:count
        jnz     1b
        call    snapshot
        call    compare

        movl    $0x33330000, %cs:expect+8
        movw    $0x0202, %cs:expect+32
        testw   $1, %cs:turns
        jz      1f
        movw    $0x0ED7, %cs:expect+32
1:      movw    $0x0FD5, %cs:flagmask
        call    patterns
        mov     $2000, %cx
        pushw   %cs:expect+32
        popfw
1:      loop    1b
        call    snapshot
        call    compare
        cld
        sti
        pop     %es
        pop     %ds
        popal
        incw    %cs:turns
        ret

# The registers' patterns (ECX's from expect+8), interrupts disabled.
patterns:
        cli
        mov     $0x1234, %ax
        mov     %ax, %ds
        mov     $0x5678, %ax
        mov     %ax, %es
        mov     $0x11111111, %eax
        mov     $0x22222222, %ebx
        mov     %cs:expect+8, %ecx
        mov     $0x44444444, %edx
        mov     $0x55555555, %esi
        mov     $0x66666666, %edi
        mov     $0x77777777, %ebp
        ret

# Copies the flags and registers to `seen` without changing any.
snapshot:
        pushfw
        popw    %cs:seen+32
        mov     %eax, %cs:seen
        mov     %ebx, %cs:seen+4
        mov     %ecx, %cs:seen+8
        mov     %edx, %cs:seen+12
        mov     %esi, %cs:seen+16
        mov     %edi, %cs:seen+20
        mov     %ebp, %cs:seen+24
        mov     %ds, %cs:seen+28
        mov     %es, %cs:seen+30
        ret

# `seen` against `expect`: a bit in `changed` for each that differs.
compare:
        cli
        cld
        push    %cs
        pop     %ds
        xor     %bx, %bx
        mov     $1, %dx
1:      mov     seen(%bx), %eax
        cmp     expect(%bx), %eax
        je      2f
        or      %dx, changed
2:      shl     %dx
        add     $4, %bx
        cmp     $28, %bx
        jb      1b
        mov     seen+28, %ax
        cmp     expect+28, %ax
        je      1f
        orw     $128, changed
1:      mov     seen+30, %ax
        cmp     expect+30, %ax
        je      1f
        orw     $256, changed
1:      mov     seen+32, %ax
        xor     expect+32, %ax
        test    flagmask, %ax
        jz      1f
        orw     $512, changed
1:      ret

# Next to `wait`, so that the jumps to it stay short.
hook:   cmp     $0x00, %ah
        je      wait
        cmp     $0x10, %ah
        je      wait
        ljmp    *%cs:old16

        .include "dos_child.inc"

msg_turns:   .asciz "turns "
msg_changed: .asciz " changed "
msg_end:     .asciz "\r\n"
msg_fail:    .asciz "regcheck: the program could not be started\r\n"
count:       .word 0
flagmask:    .word 0
expect:      .long 0x11111111, 0x22222222, 0x33333333, 0x44444444
             .long 0x55555555, 0x66666666, 0x77777777
             .word 0x1234, 0x5678, 0
seen:        .fill 34, 1, 0
turns:       .word 0
changed:     .word 0
numbuf:      .fill 8, 1, 0
numbuf_end:  .byte 0
             .fill 512, 1, 0
stack_top:
