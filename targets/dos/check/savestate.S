// SPDX-License-Identifier: MIT
// SAVESTAT.COM: run right after LOADER.EXE in DOSBox, writes SAVESTAT.BIN:
//   byte     the exit status of the program that ended last (INT 21h AH=4Dh)
//   4 bytes  the BIOS keyboard buffer's head and tail pointers (0040:001A)
//   32 bytes the keyboard buffer (0040:001E)
//   byte     the video mode (0040:0049)
//   word     the cursor position of page 0 (0040:0050)
//   4000     text memory at B800:0000
    .code16
    .text
    .globl _start
_start:
    movb $0x4D, %ah
    int $0x21
    movb %al, status

    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw $0x1A, %si
    movw $keyboard, %di
    movw $36, %cx
    rep movsb
    movb 0x49, %al
    movw 0x50, %bx
    popw %ds
    movb %al, mode
    movw %bx, cursor

    movb $0x3C, %ah
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    jc fail
    movw %ax, %bx

    movb $0x40, %ah
    movw $40, %cx
    movw $status, %dx
    int $0x21
    jc fail

    pushw %ds
    movw $0xB800, %ax
    movw %ax, %ds
    movb $0x40, %ah
    movw $4000, %cx
    xorw %dx, %dx
    int $0x21
    popw %ds
    jc fail

    movb $0x3E, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21
fail:
    movw $0x4C01, %ax
    int $0x21

name:
    .asciz "SAVESTAT.BIN"
status:
    .byte 0
keyboard:
    .space 36
mode:
    .byte 0
cursor:
    .word 0
