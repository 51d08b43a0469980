# REGCHECK.COM: runs a program with the BIOS keyboard service hooked and checks that the
# program's interrupt handlers leave the code they interrupt as they found it. While the
# program waits for a key in the BIOS, the hook fills every 32-bit register and DS, ES with
# patterns, spins with interrupts enabled, and compares; a register found changed is recorded.
#   REGCHECK PROGRAM.EXE ARGUMENTS
# Prints "turns N changed M" (M: a bit per register changed behind its back: 1 EAX, 2 EBX,
# 4 ECX, 8 EDX, 16 ESI, 32 EDI, 64 EBP, 128 DS, 256 ES) and exits with the program's status.
        .code16
        .text
        .globl _start
_start:
        mov     $stack_top, %sp
        mov     $0x1000, %bx            # keep 64 KiB, give the rest to the program
        mov     $0x4A, %ah
        int     $0x21

        mov     $0x81, %si              # the program's name, then its own command tail
        mov     $progname, %di
1:      lodsb
        cmp     $' ', %al
        je      1b
2:      cmp     $0x0D, %al
        je      3f
        cmp     $' ', %al
        je      3f
        stosb
        lodsb
        jmp     2b
3:      movb    $0, (%di)
        dec     %si
        mov     $childtail+1, %di
        xor     %cx, %cx
4:      lodsb
        cmp     $0x0D, %al
        je      5f
        stosb
        inc     %cx
        jmp     4b
5:      movb    $0x0D, (%di)
        mov     %cl, childtail

        mov     $0x3516, %ax
        int     $0x21
        mov     %bx, old16
        mov     %es, old16+2
        mov     $0x2516, %ax
        mov     $hook, %dx
        int     $0x21

        mov     %cs, %ax
        mov     %ax, param+4
        mov     %ax, param+8
        mov     %ax, param+12
        mov     %ax, %es
        mov     $param, %bx
        mov     $progname, %dx
        mov     %sp, saved_sp
        mov     $0x4B00, %ax
        int     $0x21
        cli
        mov     %cs, %bx
        mov     %bx, %ss
        mov     %cs:saved_sp, %sp
        sti
        mov     %bx, %ds
        mov     %bx, %es
        pushf
        push    %ds
        lds     old16, %dx
        mov     $0x2516, %ax
        int     $0x21
        pop     %ds
        popf
        jc      fail

        mov     $0x4D, %ah
        int     $0x21
        xor     %ah, %ah
        mov     %ax, status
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

print:  push    %ax
        push    %bx
        push    %cx
        push    %si
        mov     %dx, %si
        xor     %cx, %cx
1:      cmpb    $0, (%si)
        je      2f
        inc     %si
        inc     %cx
        jmp     1b
2:      mov     $1, %bx
        mov     $0x40, %ah
        int     $0x21
        pop     %si
        pop     %cx
        pop     %bx
        pop     %ax
        ret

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

hook:   cmp     $0x00, %ah
        je      wait
        cmp     $0x10, %ah
        je      wait
        ljmp    *%cs:old16

# A read: checks until a key waits, then the BIOS's own read.
wait:   push    %ax
1:      mov     $0x01, %ah
        pushf
        lcall   *%cs:old16
        jnz     2f
        call    check
        jmp     1b
2:      pop     %ax
        ljmp    *%cs:old16

check:  pushal
        push    %ds
        push    %es
        mov     $0x1234, %ax
        mov     %ax, %ds
        mov     $0x5678, %ax
        mov     %ax, %es
        mov     $0x11111111, %eax
        mov     $0x22222222, %ebx
        mov     $0x33333333, %ecx
        mov     $0x44444444, %edx
        mov     $0x55555555, %esi
        mov     $0x66666666, %edi
        mov     $0x77777777, %ebp
        sti
        movw    $2000, %cs:count
1:      decw    %cs:count
        jnz     1b
        cmp     $0x11111111, %eax
        je      1f
        orw     $1, %cs:changed
1:      cmp     $0x22222222, %ebx
        je      1f
        orw     $2, %cs:changed
1:      cmp     $0x33333333, %ecx
        je      1f
        orw     $4, %cs:changed
1:      cmp     $0x44444444, %edx
        je      1f
        orw     $8, %cs:changed
1:      cmp     $0x55555555, %esi
        je      1f
        orw     $16, %cs:changed
1:      cmp     $0x66666666, %edi
        je      1f
        orw     $32, %cs:changed
1:      cmp     $0x77777777, %ebp
        je      1f
        orw     $64, %cs:changed
1:      mov     %ds, %ax
        cmp     $0x1234, %ax
        je      1f
        orw     $128, %cs:changed
1:      mov     %es, %ax
        cmp     $0x5678, %ax
        je      1f
        orw     $256, %cs:changed
1:      pop     %es
        pop     %ds
        popal
        incw    %cs:turns
        ret

msg_turns:   .asciz "turns "
msg_changed: .asciz " changed "
msg_end:     .asciz "\r\n"
msg_fail:    .asciz "regcheck: the program could not be started\r\n"
old16:       .word 0, 0
count:       .word 0
turns:       .word 0
changed:     .word 0
status:      .word 0
saved_sp:    .word 0
param:       .word 0
             .word childtail, 0
             .word fcb, 0
             .word fcb, 0
fcb:         .byte 0
             .fill 15, 1, 0
childtail:   .byte 0
             .fill 127, 1, 0
progname:    .fill 128, 1, 0
numbuf:      .fill 8, 1, 0
numbuf_end:  .byte 0
             .fill 512, 1, 0
stack_top:
