// SPDX-License-Identifier: MIT
// LOADER.EXE's start-up and the real-mode glue the C++ code cannot express:
// unreal mode, interrupt and far-call thunks, software interrupts with a
// register record, far calls, and the delay loop.
//
// The program runs with CS = DS = ES = SS = the segment of its PSP. g++ -m16
// code is 32-bit code with operand- and address-size prefixes: a pointer is a
// 32-bit offset from that one segment, the stack is addressed through ESP and
// calls push 32-bit return addresses (CALLL/RETL). Data above the first 64 KB
// is reached through 32-bit offsets, which a real 386 only allows once the
// segment limits are raised to 4 GB ("unreal mode").

    .code16
    .text

// Offsets in an interrupt frame after the thunk's pushes (see thunkBody):
// GS FS ES DS, then PUSHAD's EDI ESI EBP ESP EBX EDX ECX EAX, then the slot.
    .set frameSlot, 40

// ---------------------------------------------------------------------------
// Entry: DOS jumps here with CS:IP = PSP:0100 and SS:SP from the header.
    .section .text.dosstart, "ax"
    .globl dosStart
dosStart:
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $__stack_top, %sp
    sti
    cld

    // A 386 or better: on an 8086 flag bits 12-15 are stuck at 1, on a 286
    // in real mode bits 12-14 are stuck at 0.
    pushfw
    popw %ax
    movw %ax, %cx
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je not386
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0x7000, %ax
    jz not386
    pushw %cx
    popfw

    // Under a memory manager the program runs in virtual-8086 mode (PE set
    // in the machine status word) and cannot switch segment limits.
    smsw %ax
    testb $1, %al
    jnz inV86

    movzwl %sp, %esp
    calll enterUnrealMode

    // Zero every static record that the image does not carry: the small
    // ones below the stacks and the large ones behind the assets.
    movl $__bss_start, %edi
    movl $__low_bss_end, %ecx
    calll zeroRange
    movl $__high_bss_start, %edi
    movl $__bss_end, %ecx
    calll zeroRange

    // Run the static constructors.
    movl $__init_array_start, %esi
1:  cmpl $__init_array_end, %esi
    jae 2f
    pushl %esi
    calll *(%esi)
    popl %esi
    addl $4, %esi
    jmp 1b
2:
    calll dosMain
    // dosMain ends the process itself; should it return, end with status 0.
    movw $0x4C00, %ax
    int $0x21

zeroRange:
    subl %edi, %ecx
    xorl %eax, %eax
    cld
    addr32 rep stosb
    retl

not386:
    movw $not386Message, %dx
    movw $0x4C03, %bx
    jmp refuse
inV86:
    movw $v86Message, %dx
    movw $0x4C03, %bx
refuse:
    movb $0x09, %ah
    int $0x21
    movw %bx, %ax
    int $0x21

    .section .rodata.dosstart, "a"
not386Message:
    .ascii "This loader needs a 386 or better.\r\n$"
v86Message:
    .ascii "This loader needs real mode, but the CPU runs in virtual 8086 mode.\r\n"
    .ascii "Start it without a memory manager (EMM386, QEMM) or Windows.\r\n$"

// ---------------------------------------------------------------------------
// Unreal mode: a trip into protected mode to load DS, ES, FS and GS with a
// data descriptor of 4 GB limit. Back in real mode the segment registers get
// real-mode values again, but the limits in their descriptor caches stay, so
// 32-bit offsets beyond 0xFFFF work. SS keeps its 64 KB limit.
    .text
enterUnrealMode:
    pushfw
    cli
    // The GDT's linear base: this segment * 16 + the table's offset.
    xorl %eax, %eax
    movw %cs, %ax
    shll $4, %eax
    addl $unrealGdt, %eax
    movl %eax, unrealGdtBase
    lgdtl unrealGdtLimit
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  movw $8, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    xorw %ax, %ax
    movw %ax, %fs
    movw %ax, %gs
    popfw
    retl

    .data
    .balign 8
unrealGdt:
    .quad 0
    // Base 0, limit 0xFFFFF pages (4 GB), present, writable data, 16-bit.
    .word 0xFFFF, 0x0000
    .byte 0x00, 0x92, 0x8F, 0x00
    .balign 4
    .word 0
unrealGdtLimit:
    .word 15
unrealGdtBase:
    .long 0

// ---------------------------------------------------------------------------
// Thunks. Every entry into C++ from an interrupt or from a far call pushes a
// slot number (32 bits) and jumps to one of three bodies:
//   isrEntry          an interrupt handler of the program's own (vector
//                     table entry points at dosIsrSlots + 8 * slot)
//   stubIsrEntry      an interrupt entered through a driver-image stub:
//                     PUSH CS / JMP FAR, so the block's segment is on the stack
//   stubCallEntry     a far call entered through the same kind of stub
// The body saves every register including FS and GS, loads the program's
// segments, moves to a stack of the program's own unless it is already on it,
// and calls dosDispatch(frameSegment, frameOffset) in C++, which finds the
// slot in the frame. On the way out the body restores every register, drops
// what the entry pushed and returns with IRET or RETF, or, when the handler
// asked for it (jumpToHandler), leaves by a far jump to the chained handler
// with the interrupt's own frame still on the stack.

    .macro thunkBody drop, leave
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, %dx
    movzwl %sp, %ebx
    cmpw %ax, %dx
    je 1f
    // Entered on somebody else's stack (the BIOS, DOS): use our own.
    movw %ax, %ss
    movl $__isr_stack_top, %esp
    jmp 2f
1:  movl %ebx, %esp
2:  cld
    pushl %edx
    pushl %ebx
    pushl %ebx
    pushl %edx
    calll dosDispatch
    addl $8, %esp
    popl %ebx
    popl %edx
    movw %dx, %ss
    movl %ebx, %esp
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    addw $\drop, %sp
    cmpw $0, %cs:dosChainPending
    jne 3f
    \leave
3:  movw $0, %cs:dosChainPending
    pushw %cs:dosChainSegment
    pushw %cs:dosChainOffset
    lretw
    .endm

isrEntry:
    thunkBody 4, iretw
stubIsrEntry:
    thunkBody 6, iretw
stubCallEntry:
    thunkBody 6, lretw

// Eight vector entry points for the program's own handlers, 8 bytes apart.
    .balign 8
    .globl dosIsrSlots
dosIsrSlots:
    .irp slot, 0, 1, 2, 3, 4, 5, 6, 7
    .balign 8
    pushl $\slot
    jmp isrEntry
    .endr

// The far targets of the driver image's three stubs.
    .globl dosDriverEntryThunk, dosDriverTimerThunk, dosDriverKeyboardThunk
dosDriverEntryThunk:
    pushl $16
    jmp stubCallEntry
dosDriverTimerThunk:
    pushl $17
    jmp stubIsrEntry
dosDriverKeyboardThunk:
    pushl $18
    jmp stubIsrEntry

    .data
    .balign 2
    .globl dosChainPending, dosChainOffset, dosChainSegment
dosChainPending:
    .word 0
dosChainOffset:
    .word 0
dosChainSegment:
    .word 0

// ---------------------------------------------------------------------------
// Calls out with a register record: ax bx cx dx si di bp ds es cs flags, 16
// bits each. callWithRecord loads the record's AX BX CX DX SI DI BP DS ES
// (the record's address is the stack argument at \recordArg), makes the call
// and stores every register and the flags back into the record.
    .macro callWithRecord recordArg, call:vararg
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl \recordArg+16(%esp), %eax
    pushl %eax
    movw 2(%eax), %bx
    movw 4(%eax), %cx
    movw 6(%eax), %dx
    movw 8(%eax), %si
    movw 10(%eax), %di
    movw 12(%eax), %bp
    movw 16(%eax), %es
    pushw 14(%eax)
    movw 0(%eax), %ax
    popw %ds
    \call
    pushfw
    pushw %ds
    pushw %ax
    movw %cs, %ax
    movw %ax, %ds
    movzwl %sp, %esp
    movl 6(%esp), %eax
    popw 0(%eax)
    popw 14(%eax)
    popw 20(%eax)
    movw %bx, 2(%eax)
    movw %cx, 4(%eax)
    movw %dx, 6(%eax)
    movw %si, 8(%eax)
    movw %di, 10(%eax)
    movw %bp, 12(%eax)
    movw %es, 16(%eax)
    pushw %ds
    popw %es
    cld
    popl %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .endm

// dosInterrupt10/16/21(Registers*): a software interrupt.
    .text
    .globl dosInterrupt10, dosInterrupt16, dosInterrupt21
dosInterrupt10:
    callWithRecord 4, int $0x10
dosInterrupt16:
    callWithRecord 4, int $0x16
dosInterrupt21:
    callWithRecord 4, int $0x21

// dosFarCall(FarPtr* target, Registers*): a far CALL; the callee's RETF
// comes back here.
    .globl dosFarCall
dosFarCall:
    movl 4(%esp), %eax
    movl (%eax), %eax
    movl %eax, farCallTarget
    callWithRecord 8, lcallw *%cs:farCallTarget

    .data
    .balign 4
farCallTarget:
    .long 0

// dosDelayLoop(passes): MOV CX,passes / LOOP $, an empty countdown.
    .text
    .globl dosDelayLoop
dosDelayLoop:
    movl 4(%esp), %ecx
    jcxz 2f
1:  loop 1b
2:  retl

// The stacks: the program's own, and the one interrupt handlers use when
// they arrive on somebody else's.
    .section .stack, "aw", @nobits
    .balign 16
    .space 8192
    .globl __stack_top
__stack_top:
    .space 2048
    .globl __isr_stack_top
__isr_stack_top:
