# IDLE.COM: waits for a key and ends (status 0): the program that leaves all of the processor
# to the waiting, for CPUMETER's calibration.
        .code16
        .text
        .globl _start
_start:
        xor     %ah, %ah
        int     $0x16
        mov     $0x4C00, %ax
        int     $0x21
