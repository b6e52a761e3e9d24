# A stand-in for LOADER.EXE while developing the web page: sets VGA mode 13h,
# draws an XOR pattern in the default palette, sounds one OPL2 note, waits for
# Escape, silences the note, returns to text mode, prints a line and exits.
# make.sh wraps it in an MZ header (CS:IP = image start, DS = the PSP at entry).
        .code16
        .text
        .globl _start
_start:
        push    %cs                     # data lives in the code segment
        pop     %ds
        mov     $0x0013, %ax            # BIOS: 320x200 in 256 colours
        int     $0x10
        push    $0xA000
        pop     %es
        xor     %di, %di
        xor     %dx, %dx                # row
1:      xor     %cx, %cx                # column
2:      mov     %cl, %al
        xor     %dl, %al                # colour = column XOR row
        stosb
        inc     %cx
        cmp     $320, %cx
        jb      2b
        inc     %dx
        cmp     $200, %dx
        jb      1b

        mov     $note_on, %si           # register/value pairs for the OPL2
        mov     $note_on_end - note_on, %cx
        call    opl_table

3:      mov     $0x00, %ah              # BIOS: wait for a key
        int     $0x16
        cmp     $0x1b, %al
        jne     3b

        mov     $0xb0, %al              # key off on channel 0
        mov     $0x11, %ah
        call    opl_write
        mov     $0x0003, %ax            # BIOS: 80x25 text
        int     $0x10
        mov     $message, %dx
        mov     $0x09, %ah              # DOS: print string
        int     $0x21
        mov     $0x4c00, %ax            # DOS: exit 0
        int     $0x21

# Writes CX/2 register/value byte pairs from DS:SI to the OPL2.
opl_table:
        shr     %cx
4:      lodsw
        call    opl_write
        loop    4b
        ret

# Writes AH to OPL2 register AL, with the chip's address and data delays.
opl_write:
        push    %cx
        mov     $0x388, %dx
        out     %al, %dx
        mov     $6, %cx
5:      in      %dx, %al
        loop    5b
        inc     %dx
        mov     %ah, %al
        out     %al, %dx
        dec     %dx
        mov     $35, %cx
6:      in      %dx, %al
        loop    6b
        pop     %cx
        ret

note_on:
        .byte 0x20, 0x01, 0x40, 0x10, 0x60, 0xf0, 0x80, 0x77
        .byte 0x23, 0x01, 0x43, 0x00, 0x63, 0xf0, 0x83, 0x77
        .byte 0xa0, 0x98, 0xb0, 0x31
note_on_end:
message:
        .ascii  "Stand-in ended.\r\n$"
