# HALFRATE.COM: mode 13h, one pixel changed every second display frame (found by the vertical
# retrace bit of 3DAh) until a key: 35.04 new pictures a second, to check how frames are
# counted in a video capture.
        .code16
        .text
        .globl _start
_start:
        mov     $0x0013, %ax
        int     $0x10
        mov     $0xA000, %ax
        mov     %ax, %es
        xor     %bx, %bx
1:      call    retrace
        call    retrace
        incb    %es:(%bx)
        inc     %bx
        mov     $0x01, %ah
        int     $0x16
        jz      1b
        xor     %ah, %ah
        int     $0x16
        mov     $0x0003, %ax
        int     $0x10
        mov     $0x4C00, %ax
        int     $0x21

# Waits for the start of the next vertical retrace.
retrace:
        mov     $0x3DA, %dx
1:      in      %dx, %al
        test    $8, %al
        jnz     1b
2:      in      %dx, %al
        test    $8, %al
        jz      2b
        ret
