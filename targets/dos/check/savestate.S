// SPDX-License-Identifier: MIT
// SAVESTAT.COM [FILE]: run right after LOADER.EXE in DOSBox (and before it,
// to keep what the program must put back), writes FILE, SAVESTAT.BIN when
// none is named:
//   byte     the exit status of the program that ended last (INT 21h AH=4Dh)
//   4 bytes  the BIOS keyboard buffer's head and tail pointers (0040:001A)
//   32 bytes the keyboard buffer (0040:001E)
//   byte     the video mode (0040:0049)
//   word     the cursor position of page 0 (0040:0050)
//   4000     text memory at B800:0000
//   8 bytes  interrupt vectors 08h and 09h (offset, segment), as INT 21h AH=35h reads them
    .code16
    .text
    .globl _start
_start:
    // The file's name: the first word of the command tail (PSP:0081h, its
    // length at PSP:0080h), if there is one. A .COM starts with DS = ES = PSP.
    movw $0x81, %si
    xorb %ch, %ch
    movb 0x80, %cl
skip:
    jcxz named
    cmpb $' ', (%si)
    jne word
    incw %si
    decw %cx
    jmp skip
word:
    movw $tailName, %di
    movw %di, nameAt
copy:
    lodsb
    cmpb $' ', %al
    je ended
    cmpb $'\r', %al
    je ended
    stosb
    loop copy
ended:
    movb $0, (%di)
named:

    movb $0x4D, %ah
    int $0x21
    movb %al, status

    movw $0x3508, %ax
    int $0x21
    movw %bx, vectors
    movw %es, vectors + 2
    movw $0x3509, %ax
    int $0x21
    movw %bx, vectors + 4
    movw %es, vectors + 6

    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw $0x1A, %si
    movw $keyboard, %di
    pushw %cs
    popw %es
    movw $36, %cx
    rep movsb
    movb 0x49, %al
    movw 0x50, %bx
    popw %ds
    movb %al, mode
    movw %bx, cursor

    movb $0x3C, %ah
    xorw %cx, %cx
    movw nameAt, %dx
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

    movb $0x40, %ah
    movw $8, %cx
    movw $vectors, %dx
    int $0x21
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
nameAt:
    .word name
status:
    .byte 0
keyboard:
    .space 36
mode:
    .byte 0
cursor:
    .word 0
vectors:
    .space 8
tailName:
    .space 128
