#!/usr/bin/env bash
# Builds STANDIN.EXE (a small DOS program for trying the web page without the
# real LOADER.EXE) into the folder given, default build/standin/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-build/standin}
mkdir -p "$out"
as --32 -o "$out/standin.o" "$here/standin.S"
ld -m elf_i386 -Ttext 0 --oformat binary -o "$out/standin.bin" "$out/standin.o"
python3 - "$out/standin.bin" "$out/STANDIN.EXE" <<'PY'
import struct, sys
code = open(sys.argv[1], "rb").read()
size = 32 + len(code)
# MZ header of 2 paragraphs, no relocations; 64 KB for image and stack
# (SS = CS, SP = FFFE); minalloc = maxalloc so DOS keeps the rest free.
extra = 0x1000 - (len(code) + 15) // 16
header = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", size % 512, (size + 511) // 512, 0, 2,
                     extra, extra, 0, 0xFFFE, 0, 0, 0, 0x1C, 0)
open(sys.argv[2], "wb").write(header.ljust(32, b"\0") + code)
PY
echo "$out/STANDIN.EXE"
