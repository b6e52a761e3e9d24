// SPDX-License-Identifier: MIT
// BOOTDOS.BIN: the first 17 sectors of the Bochs check's boot floppy, which
// runs an MZ executable with no DOS to be had: a boot sector, and a small
// stand-in for DOS that the boot sector loads. The executable follows on the
// floppy from sector 17 (LBA), byte for byte as the file.
//
// The stand-in reads the executable into memory, applies its relocations,
// builds a PSP at segment 1000h, gives the program the memory its header
// asks for and starts it, as DOS does. It serves the INT 21h functions the
// program calls (09h print, 48h allocate, 4Ch exit; INT 20h too); any other
// is reported and ends the run. Everything goes out on Bochs's port E9h as
// records, "\n@@LOADER-E9 NAME LENGTH\n" and LENGTH bytes:
//   palette   the 768 DAC bytes at the show loop's first keyboard peek
//             (INT 16h AH=01h), the picture revealed and its colours loaded
//   display   the 307,200 bytes of display memory at the program's first
//             return to text mode (INT 10h AX=0003h), the music stopped: the
//             reveal is the only writer of display memory, so this is the
//             picture the show had on the screen. Read through the VESA window
//             in the BIOS's own granularity (asked of it, 64 KB when it does
//             not answer), the window put back; palette[display[i]] is the
//             screen's pixel i
//   window    that granularity in KB, a word
//   stdout    what the program printed through INT 21h AH=09h
//   exit      at INT 21h AH=4Ch: SAVESTAT.BIN's layout (targets/dos/check/
//             savestate.S): status, the BIOS keyboard buffer's pointers and
//             contents, the video mode, the cursor, then 4000 bytes of text
//             memory
//   vectors   vectors 08h and 09h as the program found them and as it left
//             them, four far addresses (offset word, segment word)
//   times     the BIOS tick count (18.2 a second) when the program started,
//             at the first peek, when the keys were typed and at the exit
//   failure   a text saying why the run could not go on (a read error, an
//             unsupported DOS function, a processor exception)
// then it ends at `finish` (0000:7DC0), where a debugger breakpoint quits
// Bochs; without one the "Shutdown" string at port 8900h powers it off.
//
// At the keyboard peek given in the parameter block the stand-in types
// a, b, 1, Enter and Escape through the keyboard controller (command D2h puts
// a byte in its output buffer and raises IRQ 1 as a key would), so the show
// ends and the keys other than Escape meet the program's keyboard guard.
//
// Mode 1 in the parameter block runs the program as a virtual-8086 task of a
// small protected-mode monitor (IOPL 3, every IRQ masked at the PICs, no I/O
// permission bitmap): its INT 21h reaches the monitor through the IDT, which
// serves AH=09h and AH=4Ch and reports from real mode again.
    .code16
    .text
    .globl _start

    .set standinSectors, 16
    .set exeFirstLba, 1 + standinSectors
    .set sectorsPerTrack, 18
    .set floppyHeads, 2
    .set trackBuffer, 0x1000     // 18 sectors, inside the first 64 KB page (no DMA boundary)
    .set stackTop, 0x7C00
    .set pspSegment, 0x1000
    .set e9, 0xE9
    .set shutdownPort, 0x8900
    .set stdoutBytes, 2048

// --- Boot sector: loaded at 0000:7C00 by the BIOS, DL = the boot drive.
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $stackTop, %sp
    ljmp $0, $1f
1:  sti
    cld
    movb %dl, bootDrive
    movb $3, %bl
2:  movw $0x0200 + standinSectors, %ax   // read sectors 2-17 of track 0, head 0
    movw $0x0002, %cx
    xorb %dh, %dh
    movb bootDrive, %dl
    pushw %bx
    movw $standin, %bx
    int $0x13
    popw %bx
    jnc standin
    xorb %ah, %ah
    int $0x13
    decb %bl
    jnz 2b
    movw $bootFailedText, %si
1:  lodsb
    testb %al, %al
    jz 1f
    outb %al, $e9
    jmp 1b
    jmp finish
bootFailedText:
    .asciz "\n@@LOADER-E9 failure 30\nthe boot sector could not read\n"

// The end of every run, at 0000:7DC0: a debugger breakpoint here lets Bochs
// quit cleanly (its WAV then gets its sizes); without one, the "Shutdown"
// string at port 8900h powers Bochs off.
    .org 0x1C0
finish:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw $shutdownPort, %dx
    movw $shutdownText, %si
1:  lodsb
    testb %al, %al
    jz 2f
    outb %al, %dx
    jmp 1b
2:  hlt
    jmp 2b
shutdownText:
    .asciz "Shutdown"

// The parameter block, patched by the check into the floppy image.
    .org 0x1F0
parameters:
runMode:
    .byte 0             // 0: the program in real mode; 1: as a virtual-8086 task
bootDrive:
    .byte 0
keysAtPeek:
    .word 240           // the keyboard peek at which the keys are typed
    .org 510
    .word 0xAA55

// --- The stand-in, at 0000:7E00.
standin:
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    call readExecutable
    call relocate
    call allocateProgramMemory
    call buildPsp
    // The vectors the program's report compares against.
    movl 0x08 * 4, %eax
    movl %eax, vector08Before
    movl 0x09 * 4, %eax
    movl %eax, vector09Before
    cli
    movw $dosService, 0x21 * 4
    movw %cs, 0x21 * 4 + 2
    movw $dosTerminate, 0x20 * 4
    movw %cs, 0x20 * 4 + 2
    movl 0x16 * 4, %eax
    movl %eax, oldKeyboardBios
    movw $keyboardBios, 0x16 * 4
    movw %cs, 0x16 * 4 + 2
    movl 0x10 * 4, %eax
    movl %eax, oldVideoBios
    movw $videoBios, 0x10 * 4
    movw %cs, 0x10 * 4 + 2
    movl 0x46C, %eax
    movl %eax, startTicks
    sti
    cmpb $1, runMode
    je enterVirtual8086
    // As DOS starts an EXE: DS = ES = the PSP, SS:SP and CS:IP from the header.
    cli
    movw loadSegment, %ax
    addw mzSs, %ax
    movw %ax, %ss
    movw mzSp, %sp
    movw loadSegment, %ax
    addw mzCs, %ax
    pushw %ax
    pushw mzIp
    movw $pspSegment, %ax
    movw %ax, %ds
    movw %ax, %es
    xorw %ax, %ax
    sti
    lret

// Reads the MZ file from LBA exeFirstLba so that its load module starts at
// the PSP's end: the header lands just below, where relocate reads its table.
readExecutable:
    movl $exeFirstLba, %eax
    movw $1, %cx
    call readSectors
    cmpw $0x5A4D, trackBuffer
    jne notAnExe
    movw $trackBuffer, %si
    movw $mzHeader, %di
    movw $28, %cx
    rep movsb
    // The file's length: pages of 512 bytes, the last one partly used.
    movzwl mzPages, %eax
    shll $9, %eax
    movzwl mzLastPageBytes, %ebx
    testw %bx, %bx
    jz 1f
    subl $512, %eax
    addl %ebx, %eax
1:  movl %eax, fileBytes
    movzwl mzHeaderParagraphs, %ebx
    shll $4, %ebx
    subl %ebx, %eax
    movl %eax, loadBytes
    movl $pspSegment * 16 + 256, %eax
    subl %ebx, %eax
    cmpl $workEnd, %eax
    jb headerTooLarge
    movl %eax, fileLinear
    // Whole tracks, or what is left of one, through the track buffer.
    movl fileBytes, %ecx
    addl $511, %ecx
    shrl $9, %ecx                 // sectors to read
    movl $exeFirstLba, %eax
    movl fileLinear, %edi
2:  jecxz 3f
    pushl %eax
    pushl %ecx
    pushl %edi
    xorl %edx, %edx
    movl $sectorsPerTrack, %ebx
    divl %ebx                     // edx = sector in its track
    movl $sectorsPerTrack, %ebx
    subl %edx, %ebx
    popl %edi
    popl %ecx
    popl %eax
    cmpl %ecx, %ebx
    jbe 4f
    movl %ecx, %ebx
4:  pushl %ecx
    movw %bx, %cx
    call readSectors
    // Copy CX sectors from the track buffer to EDI.
    pushl %edi
    pushw %es
    movl %edi, %edx
    shrl $4, %edx
    movw %dx, %es
    andw $0x0F, %di
    movw $trackBuffer, %si
    shlw $9, %cx
    rep movsb
    popw %es
    popl %edi
    popl %ecx
    movzwl %bx, %ebx
    addl %ebx, %eax
    subl %ebx, %ecx
    shll $9, %ebx
    addl %ebx, %edi
    jmp 2b
3:  ret

// Reads CX sectors from LBA EAX into the track buffer (they lie in one
// track); three tries with a reset between.
readSectors:
    pushal
    xorl %edx, %edx
    movl $sectorsPerTrack, %ebx
    divl %ebx
    incb %dl
    movb %dl, %cl                 // sector, 1-based (cylinders < 256)
    xorl %edx, %edx
    movl $floppyHeads, %ebx
    divl %ebx
    movb %al, %ch                 // cylinder
    movb %dl, %dh                 // head
    movb bootDrive, %dl
    movw %sp, %bp
    movb 24(%bp), %al             // the saved CX: the count
    movb $3, %bl
1:  pushw %ax
    movb $0x02, %ah
    pushw %bx
    movw $trackBuffer, %bx
    int $0x13
    popw %bx
    popw %ax
    jnc 2f
    pushw %ax
    xorb %ah, %ah
    int $0x13
    popw %ax
    decb %bl
    jnz 1b
    movw $readErrorText, %si
    jmp failWithText
2:  popal
    ret

// Every relocation: the word at load segment + its segment : its offset gets
// the load segment added.
relocate:
    movw mzRelocations, %cx
    jcxz 2f
    movl fileLinear, %esi
    movzwl mzRelocationTable, %eax
    addl %eax, %esi
1:  movl %esi, %eax
    shrl $4, %eax
    movw %ax, %fs
    movw %si, %bx
    andw $0x0F, %bx
    movw %fs:(%bx), %di           // offset
    movw %fs:2(%bx), %ax          // segment, from the load segment
    addw loadSegment, %ax
    movw %ax, %fs
    movw loadSegment, %ax
    addw %ax, %fs:(%di)
    addl $4, %esi
    loop 1b
2:  ret

// The program's block: the PSP, the load module, and minalloc to maxalloc
// paragraphs more as memory allows. What lies above is free for AH=48h.
allocateProgramMemory:
    int $0x12                     // KB of conventional memory
    shlw $6, %ax
    movw %ax, memoryTop
    movl loadBytes, %eax
    addl $15, %eax
    shrl $4, %eax
    addw $pspSegment + 0x10, %ax  // the load module's end
    movw memoryTop, %bx
    subw %ax, %bx                 // what is left above it
    jb outOfMemory
    cmpw mzMinimum, %bx
    jb outOfMemory
    movw mzMaximum, %cx
    cmpw %bx, %cx
    jbe 1f
    movw %bx, %cx
1:  addw %cx, %ax
    movw %ax, freeSegment
    ret

buildPsp:
    pushw %es
    movw $pspSegment, %ax
    movw %ax, %es
    xorw %di, %di
    xorw %ax, %ax
    movw $128, %cx
    rep stosw
    movw $0x20CD, %es:0           // INT 20h
    movw freeSegment, %ax
    movw %ax, %es:2               // the segment after the program's memory
    movw $0x21CD, %es:0x50        // INT 21h / RETF
    movb $0xCB, %es:0x52
    movb $0x0D, %es:0x81          // an empty command tail
    popw %es
    ret

notAnExe:
    movw $notAnExeText, %si
    jmp failWithText
headerTooLarge:
    movw $headerTooLargeText, %si
    jmp failWithText
outOfMemory:
    movw $outOfMemoryText, %si
    jmp failWithText

// --- INT 21h in real mode. Every register but the results is kept.
dosService:
    cmpb $0x09, %ah
    je dosPrint
    cmpb $0x48, %ah
    je dosAllocate
    cmpb $0x4C, %ah
    je dosExit
    pushw %cs
    popw %ds
    movb %ah, failureByte
    movb $1, failureHasByte
    movw $unsupportedText, %si
    jmp failWithText

dosTerminate:
    xorb %al, %al
    jmp dosExit

// DS:DX: text up to '$', kept until the exit's report. AL = '$' after.
dosPrint:
    pushal
    pushw %es
    pushw %cs
    popw %es
    movw %dx, %si
    movw %cs:stdoutLength, %di
1:  lodsb
    cmpb $'$', %al
    je 2f
    cmpw $stdoutBytes, %di
    jae 1b
    movb %al, %es:stdoutBuffer(%di)
    incw %di
    jmp 1b
2:  movw %di, %cs:stdoutLength
    popw %es
    popal
    movb $'$', %al
    iret

// BX paragraphs: AX = the segment and CF clear, or AX = 8 (not enough
// memory), BX = the largest block and CF set.
dosAllocate:
    pushw %bp
    movw %sp, %bp
    pushw %cx
    movw %cs:memoryTop, %cx
    subw %cs:freeSegment, %cx
    cmpw %bx, %cx
    jb 1f
    movw %cs:freeSegment, %ax
    addw %bx, %cs:freeSegment
    andw $0xFFFE, 6(%bp)
    popw %cx
    popw %bp
    iret
1:  movw %cx, %bx
    movw $8, %ax
    orw $1, 6(%bp)
    popw %cx
    popw %bp
    iret

// AL = the exit status: the report, then power off.
dosExit:
    cli
    xorw %bx, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %ss
    movw $stackTop, %sp
    movb %al, exitStatus
    cld
    call reportStdout
    movw $exitName, %si
    movl $40 + 4000, %eax
    call recordHeader
    movb exitStatus, %al
    outb %al, $e9
    movl $0x41A, %ebx             // keyboard buffer head, tail and the buffer
    movl $36, %ecx
    call emitRange
    movl $0x449, %ebx             // video mode
    movl $1, %ecx
    call emitRange
    movl $0x450, %ebx             // page 0's cursor
    movl $2, %ecx
    call emitRange
    movl $0xB8000, %ebx
    movl $4000, %ecx
    call emitRange
    movw $vectorsName, %si
    movl $16, %eax
    call recordHeader
    movl vector08Before, %eax
    call emitLong
    movl 0x08 * 4, %eax
    call emitLong
    movl vector09Before, %eax
    call emitLong
    movl 0x09 * 4, %eax
    call emitLong
    movl 0x46C, %eax
    movl %eax, exitTicks
    movw $timesName, %si
    movl $16, %eax
    call recordHeader
    movl $startTicks, %ebx
    movl $16, %ecx
    call emitRange
    jmp powerOff

reportStdout:
    movw $stdoutName, %si
    movzwl stdoutLength, %eax
    call recordHeader
    movl $stdoutBuffer, %ebx
    movzwl stdoutLength, %ecx
    jmp emitRange

// DS = 0, SI = a text that says what went wrong: reported, then power off.
failWithText:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %ss
    movw $stackTop, %sp
    cld
    call reportStdout
    pushw %si
    xorl %eax, %eax
1:  cmpb $0, (%si)
    je 2f
    incw %si
    incl %eax
    jmp 1b
2:  cmpb $0, failureHasByte
    je 3f
    addl $2, %eax
3:  movw $failureName, %si
    call recordHeader
    popw %si
    call emitText
    cmpb $0, failureHasByte
    je powerOff
    movb failureByte, %al
    call emitHexByte

powerOff:
    jmp finish

// --- Output on port E9h (DS = 0).
emitText:                         // SI: a zero-terminated text
    pushw %ax
1:  lodsb
    testb %al, %al
    jz 2f
    outb %al, $e9
    jmp 1b
2:  popw %ax
    ret

emitLong:                         // EAX, little-endian
    pushw %cx
    movw $4, %cx
1:  outb %al, $e9
    shrl $8, %eax
    loop 1b
    popw %cx
    ret

emitHexByte:                      // AL as two hex digits
    pushw %ax
    shrb $4, %al
    call 1f
    popw %ax
    andb $0x0F, %al
1:  addb $'0', %al
    cmpb $'9', %al
    jbe 2f
    addb $'a' - '9' - 1, %al
2:  outb %al, $e9
    ret

emitDecimal:                      // EAX in decimal
    pushal
    movl $10, %ebx
    xorw %cx, %cx
1:  xorl %edx, %edx
    divl %ebx
    pushw %dx
    incw %cx
    testl %eax, %eax
    jnz 1b
2:  popw %ax
    addb $'0', %al
    outb %al, $e9
    loop 2b
    popal
    ret

recordHeader:                     // SI: the name, EAX: the length
    pushw %si
    movw $recordMark, %si
    call emitText
    popw %si
    call emitText
    pushw %ax
    movb $' ', %al
    outb %al, $e9
    popw %ax
    call emitDecimal
    pushw %ax
    movb $'\n', %al
    outb %al, $e9
    popw %ax
    ret

// ECX bytes from linear address EBX, in pieces of 32 KB or less.
emitRange:
    pushal
    pushw %ds
    movw $e9, %dx
1:  jecxz 3f
    movl %ecx, %edi
    cmpl $0x8000, %edi
    jbe 2f
    movl $0x8000, %edi
2:  movl %ebx, %eax
    shrl $4, %eax
    movw %ax, %ds
    movw %bx, %si
    andw $0x0F, %si
    pushl %ecx
    movw %di, %cx
    rep outsb
    popl %ecx
    addl %edi, %ebx
    subl %edi, %ecx
    jmp 1b
3:  popw %ds
    popal
    ret

// --- INT 16h: the show loop's keyboard peeks, then the BIOS's own service.
keyboardBios:
    cmpb $0x01, %ah
    jne 3f
    incw %cs:peeks
    cmpw $1, %cs:peeks
    jne 1f
    call reportPalette
1:  movw %cs:keysAtPeek, %ax
    cmpw %ax, %cs:peeks
    jne 2f
    call typeKeys
2:  movb $0x01, %ah
3:  ljmp *%cs:oldKeyboardBios

// The DAC as the show loop found it.
reportPalette:
    pushal
    pushw %ds
    xorw %ax, %ax
    movw %ax, %ds
    movl 0x46C, %eax
    movl %eax, firstPeekTicks
    movw $paletteName, %si
    movl $768, %eax
    call recordHeader
    xorb %al, %al
    movw $0x3C7, %dx
    outb %al, %dx
    movw $768, %cx
    movw $0x3C9, %dx
1:  inb %dx, %al
    outb %al, $e9
    loop 1b
    popw %ds
    popal
    ret

// INT 10h: at the first AX=0003h, display memory is reported before the
// BIOS's own service sets the text mode.
videoBios:
    cmpw $0x0003, %ax
    jne 1f
    cmpb $0, %cs:displayReported
    jne 1f
    movb $1, %cs:displayReported
    call reportDisplay
1:  ljmp *%cs:oldVideoBios

// The BIOS's video service from inside the stand-in.
callVideoBios:
    pushfw
    lcall *%cs:oldVideoBios
    ret

// Display memory through window A, each granule at its own position; the
// window is put back where it was.
reportDisplay:
    pushal
    pushw %ds
    pushw %es
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movw $0x4F01, %ax
    movw $0x0101, %cx
    movw $modeInformation, %di
    call callVideoBios
    movw $64, %bx
    cmpw $0x004F, %ax
    jne 1f
    movw modeInformation + 4, %ax // the window granularity, KB
    testw %ax, %ax
    jz 1f
    cmpw $64, %ax
    ja 1f
    movw %ax, %cx
    movw $64, %ax
    xorw %dx, %dx
    divw %cx
    testw %dx, %dx
    jnz 1f
    movw %cx, %bx
1:  movw %bx, granularityKb
    movw $windowName, %si
    movl $2, %eax
    call recordHeader
    movw granularityKb, %ax
    outb %al, $e9
    movb %ah, %al
    outb %al, $e9
    movw $0x4F05, %ax
    movw $0x0100, %bx
    call callVideoBios
    movw %dx, savedWindow
    movw $displayName, %si
    movl $307200, %eax
    call recordHeader
    movl $307200, %ecx
    xorw %dx, %dx                 // the window position
2:  pushl %ecx
    pushw %dx
    movw $0x4F05, %ax
    xorw %bx, %bx
    call callVideoBios
    popw %dx
    popl %ecx
    movzwl granularityKb, %eax
    shll $10, %eax
    cmpl %ecx, %eax
    jbe 3f
    movl %ecx, %eax
3:  pushl %ecx
    movl %eax, %ecx
    movl $0xA0000, %ebx
    call emitRange
    popl %ecx
    subl %eax, %ecx
    incw %dx
    testl %ecx, %ecx
    jnz 2b
    movw $0x4F05, %ax
    xorw %bx, %bx
    movw savedWindow, %dx
    call callVideoBios
    popw %es
    popw %ds
    popal
    ret

// Each byte through the keyboard controller's output buffer, once the
// program's IRQ 1 handler has taken the one before.
typeKeys:
    pushal
    pushw %ds
    xorw %ax, %ax
    movw %ax, %ds
    sti
    movw $typedKeys, %si
1:  lodsb
    testb %al, %al
    jz 3f
    movb %al, %ah
    call waitForController
    movb $0xD2, %al
    outb %al, $0x64
    call waitForController
    movb %ah, %al
    outb %al, $0x60
    jmp 1b
3:  call waitForController
    movl 0x46C, %eax
    movl %eax, keysTicks
    cli
    popw %ds
    popal
    ret

// Until both of the controller's buffers are empty, or about a second.
waitForController:
    pushl %ecx
    pushw %ax
    movl $2000000, %ecx
1:  inb $0x64, %al
    testb $0x03, %al
    jz 2f
    loopl 1b
2:  popw %ax
    popl %ecx
    ret

// --- The program as a virtual-8086 task.
enterVirtual8086:
    cli
    movb $0xFF, %al
    outb %al, $0x21
    outb %al, $0xA1
    // The gates: exceptions 0-31 each to its own stub, INT 21h to the DOS
    // service, anything else to the stub for unexpected interrupts; all
    // 32-bit interrupt gates that code in ring 3 may use.
    movw $idt, %di
    xorw %bx, %bx
1:  movw $unexpectedInterrupt, %ax
    cmpw $32, %bx
    jae 2f
    movw %bx, %ax
    shlw $3, %ax
    addw $exceptionStubs, %ax
2:  cmpw $0x21, %bx
    jne 3f
    movw $virtualDosService, %ax
3:  movw %ax, (%di)
    movw $codeSelector, 2(%di)
    movw $0xEE00, 4(%di)
    movw $0, 6(%di)
    addw $8, %di
    incw %bx
    cmpw $256, %bx
    jb 1b
    movw $tss, %ax
    movw %ax, tssDescriptor + 2
    lgdtl gdtPointer
    lidtl idtPointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    ljmpl $codeSelector, $protectedMode

    .code32
protectedMode:
    movw $dataSelector, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl $ring0StackTop, %esp
    movw $tssSelector, %ax
    ltr %ax
    // IRET into virtual-8086 mode: GS FS DS ES SS ESP EFLAGS CS EIP.
    pushl $0
    pushl $0
    pushl $pspSegment
    pushl $pspSegment
    movzwl loadSegment, %eax
    addw mzSs, %ax
    pushl %eax
    movzwl mzSp, %eax
    pushl %eax
    pushl $0x00023002             // VM, IOPL 3
    movzwl loadSegment, %eax
    addw mzCs, %ax
    pushl %eax
    movzwl mzIp, %eax
    pushl %eax
    iretl

// INT 21h from the task: EIP CS EFLAGS ESP SS ES DS FS GS on the stack (the
// processor has cleared DS ES FS GS on the way in).
virtualDosService:
    pushal
    movw $dataSelector, %ax
    movw %ax, %ds
    movw %ax, %es
    movl 28(%esp), %eax
    cmpb $0x09, %ah
    je 1f
    cmpb $0x4C, %ah
    je 3f
    movb %ah, failureByte
    movb $1, failureHasByte
    movl $unsupportedText, leaveWith
    jmp leaveProtectedMode
1:  movzwl 32 + 24(%esp), %esi    // the task's DS
    shll $4, %esi
    movzwl 20(%esp), %eax         // DX
    addl %eax, %esi
    movzwl stdoutLength, %edi
2:  lodsb
    cmpb $'$', %al
    je 4f
    cmpl $stdoutBytes, %edi
    jae 2b
    movb %al, stdoutBuffer(%edi)
    incl %edi
    jmp 2b
4:  movw %di, stdoutLength
    popal
    movb $'$', %al
    iretl
3:  movb %al, exitStatus
    movl $0, leaveWith
    jmp leaveProtectedMode

// Exception N: its stub, 8 bytes from the one before, pushes N.
    .balign 8
exceptionStubs:
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    .balign 8
    pushl $\n
    jmp exception
    .endr
exception:
    movw $dataSelector, %ax
    movw %ax, %ds
    popl %eax
    movb %al, failureByte
    movb $1, failureHasByte
    movl $exceptionText, leaveWith
    jmp leaveProtectedMode
unexpectedInterrupt:
    movw $dataSelector, %ax
    movw %ax, %ds
    movl $unexpectedText, leaveWith

// Back to real mode, then the exit's report (leaveWith 0) or the failure
// text leaveWith points at.
leaveProtectedMode:
    cli
    ljmp $code16Selector, $1f
    .code16
1:  movw $data16Selector, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl %cr0, %eax
    andb $0xFE, %al
    movl %eax, %cr0
    ljmp $0, $2f
2:  xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movw $stackTop, %sp
    lidtl realModeIdtPointer
    movw leaveWith, %si
    testw %si, %si
    jnz failWithText
    movb exitStatus, %al
    jmp dosExit

// --- Data.
recordMark:
    .asciz "\n@@LOADER-E9 "
paletteName:
    .asciz "palette"
displayName:
    .asciz "display"
timesName:
    .asciz "times"
windowName:
    .asciz "window"
stdoutName:
    .asciz "stdout"
exitName:
    .asciz "exit"
vectorsName:
    .asciz "vectors"
failureName:
    .asciz "failure"
readErrorText:
    .asciz "a floppy read failed"
notAnExeText:
    .asciz "the floppy holds no MZ executable at sector 17"
headerTooLargeText:
    .asciz "the MZ header is too large"
outOfMemoryText:
    .asciz "not enough memory for the program"
unsupportedText:
    .asciz "unsupported INT 21h function, AH = "
exceptionText:
    .asciz "processor exception in the virtual-8086 task, vector "
unexpectedText:
    .asciz "an unexpected interrupt in the virtual-8086 task"
typedKeys:
    .byte 0x1E, 0x9E, 0x30, 0xB0, 0x02, 0x82, 0x1C, 0x9C, 0x01, 0x81, 0

    .balign 8
gdt:
    .quad 0
    .set codeSelector, . - gdt
    .word 0xFFFF, 0
    .byte 0, 0x9A, 0xCF, 0
    .set dataSelector, . - gdt
    .word 0xFFFF, 0
    .byte 0, 0x92, 0xCF, 0
    .set code16Selector, . - gdt
    .word 0xFFFF, 0
    .byte 0, 0x9A, 0x00, 0
    .set data16Selector, . - gdt
    .word 0xFFFF, 0
    .byte 0, 0x92, 0x00, 0
    .set tssSelector, . - gdt
tssDescriptor:
    .word 103, 0                  // base filled in (it lies below 64 KB)
    .byte 0, 0x89, 0x00, 0
    .set gdtBytes, . - gdt
    .balign 4
    .word 0
gdtPointer:
    .word gdtBytes - 1
    .long gdt
    .word 0
idtPointer:
    .word 256 * 8 - 1
    .long idt
    .word 0
realModeIdtPointer:
    .word 0x3FF
    .long 0

// A 32-bit TSS: ring 0's stack, and the I/O bitmap's offset at its limit (no
// bitmap: every port access of the task faults).
    .balign 4
tss:
    .long 0
    .long ring0StackTop
    .long dataSelector
    .fill 22, 4, 0
    .word 0, 104

mzHeader:
mzSignature:        .word 0
mzLastPageBytes:    .word 0
mzPages:            .word 0
mzRelocations:      .word 0
mzHeaderParagraphs: .word 0
mzMinimum:          .word 0
mzMaximum:          .word 0
mzSs:               .word 0
mzSp:               .word 0
mzChecksum:         .word 0
mzIp:               .word 0
mzCs:               .word 0
mzRelocationTable:  .word 0
mzOverlay:          .word 0

loadSegment:    .word pspSegment + 0x10
memoryTop:      .word 0
freeSegment:    .word 0
fileBytes:      .long 0
loadBytes:      .long 0
fileLinear:     .long 0
vector08Before: .long 0
vector09Before: .long 0
oldKeyboardBios: .long 0
oldVideoBios:   .long 0
startTicks:     .long 0           // the times record, in this order
firstPeekTicks: .long 0
keysTicks:      .long 0
exitTicks:      .long 0
displayReported: .byte 0
peeks:          .word 0
granularityKb:  .word 0
savedWindow:    .word 0
stdoutLength:   .word 0
leaveWith:      .long 0
exitStatus:     .byte 0
failureByte:    .byte 0
failureHasByte: .byte 0

    .org (1 + standinSectors) * 512

// Working memory above the image (not on the floppy).
    .section .bss
    .balign 16
stdoutBuffer:
    .space stdoutBytes
modeInformation:
    .space 256
    .balign 8
idt:
    .space 256 * 8
    .balign 16
    .space 2048
ring0StackTop:
workEnd:
