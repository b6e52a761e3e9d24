// LOADER.EXE after start-up: the program as DOS loaded it, the show, and the
// exit with the show's status.
#include "dos/real_mode.h"
#include "loader/program.h"
#include "platform/platform.h"

extern "C" void dosMain() {
    startProgram();
    const uint16_t status = runLoader();
    platform::Registers regs;
    regs.ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    platform::dosCall(regs);
}
