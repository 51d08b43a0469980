# CPUMETER.COM: runs a program and measures how much of the processor it leaves to its own
# waiting for a key. While the program waits in the BIOS (int 16h: 00h/10h read, 01h/11h
# poll), this hook spins a fixed loop of CHUNK iterations (two instructions each) with
# interrupts enabled per turn and counts the turns; whatever the program does elsewhere (its interrupt handlers, its main
# loop) takes turns away. The same count a second for a program that does nothing but wait
# is 100 % idle.
#   CPUMETER PROGRAM.EXE ARGUMENTS
# Prints "turns N ticks T pit P status S" and exits with S. T: BIOS timer ticks from the first
# turn to the end, so that the program's start-up is left out. P: input clocks of the interval
# timer's channel 2 (1193182 a second) over the first N turns: the time base, because a
# program that reprograms channel 0 changes how fast the BIOS ticks come (TUNEPLAY on the DMA
# card chains the BIOS handler 22 times a second).
        .code16
        .set CHUNK, 1000
        .text
        .globl _start
_start:
        mov     $stack_top, %sp
        call    child_command
        call    hook_keyboard

        # Channel 2 free-running: gate on, speaker off, mode 2, count 65536.
        in      $0x61, %al
        mov     %al, saved61
        and     $0xFC, %al
        or      $0x01, %al
        out     %al, $0x61
        mov     $0xB4, %al
        out     %al, $0x43
        xor     %al, %al
        out     %al, $0x42
        out     %al, $0x42

        call    run_child
        jc      fail

        call    ticks
        sub     start_ticks, %ax
        sbb     start_ticks+2, %dx
        mov     %ax, run_ticks
        mov     %dx, run_ticks+2

        call    unhook_keyboard
        mov     saved61, %al
        out     %al, $0x61

        call    child_status

        mov     $msg_turns, %dx
        call    print
        mov     pit_turns, %ax
        mov     pit_turns+2, %dx
        call    print_number
        mov     $msg_ticks, %dx
        call    print
        mov     run_ticks, %ax
        mov     run_ticks+2, %dx
        call    print_number
        mov     $msg_pit, %dx
        call    print
        mov     pit_sum, %ax
        mov     pit_sum+2, %dx
        call    print_number
        mov     $msg_status, %dx
        call    print
        mov     status, %ax
        xor     %dx, %dx
        call    print_number
        mov     $msg_end, %dx
        call    print
        mov     status, %al
        mov     $0x4C, %ah
        int     $0x21

fail:   mov     saved61, %al
        out     %al, $0x61
        call    unhook_keyboard
        mov     $msg_fail, %dx
        call    print
        mov     $0x4CFF, %ax
        int     $0x21

# DX:AX = the BIOS tick count.
ticks:  push    %es
        mov     $0x40, %ax
        mov     %ax, %es
        cli
        mov     %es:0x6C, %ax
        mov     %es:0x6E, %dx
        sti
        pop     %es
        ret

# AX = channel 2's count (it counts down).
pit:    pushf
        cli
        mov     $0x80, %al
        out     %al, $0x43
        in      $0x42, %al
        mov     %al, %ah
        in      $0x42, %al
        xchg    %al, %ah
        popf
        ret

# Writes DX:AX in decimal.
print_number:
        mov     $numbuf_end, %di
        movb    $0, (%di)
        mov     %ax, %si                # DX:SI = the number
        mov     $10, %cx
1:      mov     %dx, %ax                # high word / 10
        xor     %dx, %dx
        div     %cx
        mov     %ax, %bx
        mov     %si, %ax                # (remainder:low word) / 10
        div     %cx
        mov     %ax, %si
        add     $'0', %dl
        dec     %di
        mov     %dl, (%di)
        mov     %bx, %dx
        or      %si, %bx
        jnz     1b
        mov     %di, %dx
        call    print
        ret

turn:   sti
        push    %ax
        push    %cx
        push    %dx
        mov     %cs:turns, %cx          # the first turn starts the measured stretch
        or      %cs:turns+2, %cx
        jnz     1f
        call    ticks
        mov     %ax, %cs:start_ticks
        mov     %dx, %cs:start_ticks+2
        call    pit
        mov     %ax, %cs:pit_last
1:
        # The count in memory: nothing here depends on a register an interrupt might change.
        movw    $CHUNK, %cs:count
2:      decw    %cs:count
        jnz     2b
        addw    $1, %cs:turns
        adcw    $0, %cs:turns+2
        # The timer every 8 turns (its port reads take time of their own), well within the
        # 55 ms after which its count would wrap: the count's difference is the time.
        testw   $7, %cs:turns
        jnz     3f
        call    pit
        mov     %cs:pit_last, %cx
        mov     %ax, %cs:pit_last
        sub     %ax, %cx
        add     %cx, %cs:pit_sum
        adcw    $0, %cs:pit_sum+2
        mov     %cs:turns, %ax
        mov     %ax, %cs:pit_turns
        mov     %cs:turns+2, %ax
        mov     %ax, %cs:pit_turns+2
3:      pop     %dx
        pop     %cx
        pop     %ax
        ret

# Next to `wait`, so that the jumps to it stay short.
hook:   cmp     $0x00, %ah
        je      wait
        cmp     $0x10, %ah
        je      wait
        cmp     $0x01, %ah
        je      poll
        cmp     $0x11, %ah
        je      poll
        ljmp    *%cs:old16

poll:   call    turn
        ljmp    *%cs:old16

        .include "dos_child.inc"

msg_turns:  .asciz "turns "
msg_ticks:  .asciz " ticks "
msg_pit:    .asciz " pit "
msg_status: .asciz " status "
msg_end:    .asciz "\r\n"
msg_fail:   .asciz "cpumeter: the program could not be started\r\n"
count:      .word 0
turns:      .word 0, 0
start_ticks: .word 0, 0
run_ticks:  .word 0, 0
pit_last:   .word 0
pit_sum:    .word 0, 0
pit_turns:  .word 0, 0
saved61:    .byte 0
numbuf:     .fill 12, 1, 0
numbuf_end: .byte 0
            .fill 512, 1, 0
stack_top:
