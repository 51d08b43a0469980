#pragma once
// Tiny DOS programs of our own, as machine code (the assembly beside each byte run), so that
// the runner can be checked without the toolkit's DOS build and so that both PCs start a
// program at the same time of day.
#include <cstdint>
#include <vector>

namespace dostest {

// Mode 13h, every pixel at offset o = 320 y + x set to (o & FFh) XOR (o >> 8); the speaker at
// 1193182 / 2712 Hz (440 Hz) until a key; text mode; exits with the key's ASCII code.
inline const std::vector<std::uint8_t> kPictureKeyTone = {
    0xB8, 0x13, 0x00,  // mov ax, 0013h
    0xCD, 0x10,        // int 10h
    0xB8, 0x00, 0xA0,  // mov ax, A000h
    0x8E, 0xC0,        // mov es, ax
    0x31, 0xFF,        // xor di, di
    0xB9, 0x00, 0xFA,  // mov cx, 64000
    0x89, 0xF8,        // l: mov ax, di
    0x30, 0xE0,        // xor al, ah
    0xAA,              // stosb
    0xE2, 0xF9,        // loop l
    0xB0, 0xB6,        // mov al, B6h      ; timer 2, square wave
    0xE6, 0x43,        // out 43h, al
    0xB8, 0x98, 0x0A,  // mov ax, 2712
    0xE6, 0x42,        // out 42h, al
    0x88, 0xE0,        // mov al, ah
    0xE6, 0x42,        // out 42h, al
    0xE4, 0x61,        // in al, 61h
    0x0C, 0x03,        // or al, 3         ; gate and speaker on
    0xE6, 0x61,        // out 61h, al
    0x30, 0xE4,        // xor ah, ah
    0xCD, 0x16,        // int 16h          ; wait for a key
    0x88, 0xC3,        // mov bl, al
    0xE4, 0x61,        // in al, 61h
    0x24, 0xFC,        // and al, FCh      ; speaker off
    0xE6, 0x61,        // out 61h, al
    0xB8, 0x03, 0x00,  // mov ax, 0003h
    0xCD, 0x10,        // int 10h
    0x88, 0xD8,        // mov al, bl
    0xB4, 0x4C,        // mov ah, 4Ch
    0xCD, 0x21,        // int 21h
};
inline constexpr int kPictureKeyToneDivisor = 2712;

// Sets the BIOS tick count (and so DOS's time of day) to midnight just after a tick, as the
// emulated PC starts with --clock 00:00:00: a program started next reads 00:00:00.00 for the
// following 55 ms.
inline const std::vector<std::uint8_t> kClockToMidnight = {
    0xB8, 0x40, 0x00,              // mov ax, 0040h
    0x8E, 0xC0,                    // mov es, ax
    0x26, 0xA0, 0x6C, 0x00,        // mov al, es:[006Ch]
    0x26, 0x3A, 0x06, 0x6C, 0x00,  // w: cmp al, es:[006Ch]
    0x74, 0xF9,                    // je w             ; until the next tick
    0xFA,                          // cli
    0x31, 0xC0,                    // xor ax, ax
    0x26, 0xA3, 0x6C, 0x00,        // mov es:[006Ch], ax
    0x26, 0xA3, 0x6E, 0x00,        // mov es:[006Eh], ax
    0x26, 0xA2, 0x70, 0x00,        // mov es:[0070h], al ; no midnight passed
    0xFB,                          // sti
    0xB8, 0x00, 0x4C,              // mov ax, 4C00h
    0xCD, 0x21,                    // int 21h
};

// Exits with the sum of the hours, minutes, seconds and hundredths DOS gives (int 21h 2Ch).
inline const std::vector<std::uint8_t> kTimeSum = {
    0xB4, 0x2C,  // mov ah, 2Ch
    0xCD, 0x21,  // int 21h
    0x88, 0xE8,  // mov al, ch
    0x00, 0xC8,  // add al, cl
    0x00, 0xF0,  // add al, dh
    0x00, 0xD0,  // add al, dl
    0xB4, 0x4C,  // mov ah, 4Ch
    0xCD, 0x21,  // int 21h
};

}  // namespace dostest
