; A DOS program for measuring an emulator's window cost: the load the loader's
; show puts on a PC. It sets the VESA mode 101h (640x480x256), fills the five
; 64 KB banks with every colour, then until a key is pressed waits for each
; vertical retrace, rotates 16 DAC entries on every other one and plays a
; note on the OPL2 (channel 0) that changes every 16 retraces.
; Build: nasm -f bin -o CYCLE.COM cycle.asm
        org 100h

start:  mov ax, 4F02h
        mov bx, 101h
        int 10h
        ; the picture: byte = low byte of (offset + bank * 37), every colour
        xor dx, dx
.bank:  push dx
        mov ax, 4F05h
        xor bx, bx
        int 10h
        pop dx
        mov ax, 0A000h
        mov es, ax
        xor di, di
        mov bl, dl
        mov al, 37
        mul bl
        mov bl, al
        mov cx, 0
.fill:  mov ax, di
        add al, ah
        add al, bl
        stosb
        loop .fill
        inc dx
        cmp dx, 5
        jb .bank
        ; the palette: a grey ramp, with entries 240-255 in bright colours
        mov dx, 3C8h
        xor al, al
        out dx, al
        inc dx
        xor cx, cx
.pal:   mov al, cl
        shr al, 2
        out dx, al
        out dx, al
        out dx, al
        inc cx
        cmp cx, 256
        jb .pal
        ; the OPL2: an organ-like voice on channel 0
        mov si, voice
.voice: lodsw
        cmp al, 0FFh
        je .ready
        call opl
        jmp .voice
.ready: xor bp, bp                  ; retrace count
.frame: mov dx, 3DAh
.wait1: in al, dx                   ; out of the retrace, then into the next
        test al, 8
        jnz .wait1
.wait2: in al, dx
        test al, 8
        jz .wait2
        inc bp
        test bp, 1
        jnz .notes
        ; rotate the 16 cycled entries and write them to the DAC
        mov si, cycle
        mov al, [si]
        mov ah, [si+1]
        mov bl, [si+2]
        mov cx, 45
        mov di, si
        push ds
        pop es
        add si, 3
        rep movsb
        mov [di], al
        mov [di+1], ah
        mov [di+2], bl
        mov dx, 3C8h
        mov al, 240
        out dx, al
        inc dx
        mov si, cycle
        mov cx, 48
        rep outsb
.notes: test bp, 15
        jnz .key
        mov bx, bp
        shr bx, 4
        and bx, 7
        mov al, [notes+bx]
        mov ah, 0
        push ax
        mov ax, 00B0h               ; key off
        call opl
        pop ax
        mov ah, al                  ; F-number low byte
        mov al, 0A0h
        call opl
        mov ax, 31B0h               ; key on, block 4, F-number high bits 1
        call opl
.key:   mov ah, 1
        int 16h
        jz .frame
        xor ah, ah
        int 16h
        mov ax, 00B0h
        call opl
        mov ax, 3
        int 10h
        mov ax, 4C00h
        int 21h

; OPL2 register AL <- AH, with the waits the chip needs between writes
opl:    push cx
        push dx
        mov dx, 388h
        out dx, al
        mov cx, 6
.w1:    in al, dx
        loop .w1
        inc dx
        mov al, ah
        out dx, al
        dec dx
        mov cx, 35
.w2:    in al, dx
        loop .w2
        pop dx
        pop cx
        ret

voice:  db 20h, 01h, 23h, 01h, 40h, 10h, 43h, 00h, 60h, 0F0h, 63h, 0F0h
        db 80h, 77h, 83h, 77h, 0C0h, 00h, 0FFh, 0FFh
notes:  db 6Bh, 81h, 98h, 0B0h, 0CAh, 0E5h, 02h, 20h
cycle:  db 63,0,0, 63,16,0, 63,32,0, 63,48,0, 63,63,0, 32,63,0, 0,63,0, 0,63,32
        db 0,63,63, 0,32,63, 0,0,63, 32,0,63, 63,0,63, 63,0,32, 48,48,48, 63,63,63
