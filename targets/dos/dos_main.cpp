// SPDX-License-Identifier: MIT
// LOADER.EXE after start-up: the program as DOS loaded it, the show, and the
// exit with the show's status. The exit is the start-up code's, as returning
// from main is a C program's: it is not one of the program's own DOS calls.
#include "targets/dos/real_mode.h"
#include "targets/dos/trace.h"
#include "program/loader/program.h"
#include "platform/platform.h"

extern "C" void dosMain() {
    loader::startProgram();
    const uint16_t status = loader::runLoader();
    dos::trace::finish();
    platform::Registers regs;
    regs.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    dosInterrupt21(&regs);
}
