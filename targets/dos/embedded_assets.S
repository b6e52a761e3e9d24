// SPDX-License-Identifier: MIT
// The assets as LOADER.EXE carries them, under the names assets.cpp reaches
// them by. Each sits in a slot of fixed place and capacity, listed in the
// asset directory below, so that a program can put other assets of the same
// formats into a finished LOADER.EXE.
//
// The FM driver image is the committed one except for its three stubs: on
// real hardware each becomes PUSH CS / JMP FAR to a thunk of this program, so
// the driver copied into its DOS block finds its code here and its variables
// through the block's CS. The JMP's segment word holds 0xFFF0, the program's
// segment relative to the load segment, and is listed as an MZ relocation.

    .macro asset symbol, file, capacity
    .balign 16
    .globl \symbol
\symbol:
    .incbin "\file"
    .org \symbol + \capacity, 0
    .endm

    .macro driverStub thunk
    .byte 0x0E, 0xEA            // PUSH CS, JMP FAR ptr16:16
    .word \thunk
1:  .word 0xFFF0
    .pushsection .mzrelocs, "a"
    .long 1b
    .popsection
    .endm

    .macro slotEntry tag, symbol, capacity
    .ascii "\tag"
    .long \symbol - assetDirectory
    .long \capacity
    .endm

    .section .assets, "a"
// The asset directory: a 16-byte mark, then for each slot a 4-character tag,
// the slot's distance from the mark and its capacity in bytes (32 bits each,
// little-endian). A slot holds its asset from its first byte; the rest of a
// slot is zero.
    .balign 16
assetDirectory:
    .ascii "LOADER ASSETS 1\0"
    slotEntry "PICT", _ZN6assets8embedded12picture_dataE, 307200
    slotEntry "PALE", _ZN6assets8embedded12palette_dataE, 768
    slotEntry "TEXT", _ZN6assets8embedded15end_screen_dataE, 4000
    slotEntry "SONG", _ZN6assets8embedded9song_dataE, 65520
    slotEntry "FMDR", _ZN6assets8embedded14fm_driver_dataE, 5300
    .long 0
    asset _ZN6assets8embedded12picture_dataE, "picture.bin", 307200
    asset _ZN6assets8embedded12palette_dataE, "palette.bin", 768
    asset _ZN6assets8embedded15end_screen_dataE, "end_screen.bin", 4000
    asset _ZN6assets8embedded9song_dataE, "song.bin", 65520

    .balign 16
    .globl _ZN6assets8embedded14fm_driver_dataE
_ZN6assets8embedded14fm_driver_dataE:
driverImage:
    .incbin "fm_driver.bin", 0, 0x10
    driverStub dosDriverEntryThunk
    .incbin "fm_driver.bin", 0x16, 2
    driverStub dosDriverTimerThunk
    .incbin "fm_driver.bin", 0x1E, 2
    driverStub dosDriverKeyboardThunk
    .incbin "fm_driver.bin", 0x26
    .org driverImage + 5300, 0
