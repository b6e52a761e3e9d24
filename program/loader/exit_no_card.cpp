// SPDX-License-Identifier: MIT
#include "program/loader/program.h"
#include "platform/platform.h"

namespace loader {
namespace {

constexpr uint16_t dosPrintString = 0x0900;  // AH = 09h, DS:DX = text ending in '$'
constexpr uint16_t dosTerminate = 0x4C00;    // AH = 4Ch, AL = exit status
// The no-card run ends with status 1, so that a batch file can tell it from a
// completed show (status 0).
constexpr uint8_t noCardExitStatus = 1;

// Each line ends LF then CR and begins with a space; '$' ends the text for
// DOS and is not printed.
const char noCardMessage[] =
    " It appears that you do not have a TSENG, TRIDENT, PARADISE,\n\r"
    " OR 100% VESA SUPER VGA video card, which is required for this \n\r"
    " awesome loader.  If you do and see this message, please notify\n\r"
    " Copper Surveyor <KeLP> Senior Staff, THANX!!! \n\r$";

}  // namespace

void exitNoCard() {
    // Without the trailing NUL that C++ adds.
    const platform::FarPtr message = platform::farAddressOf(noCardMessage, sizeof noCardMessage - 1);
    platform::Registers regs;
    regs.ax = dosPrintString;
    regs.ds = message.segment;
    regs.dx = message.offset;
    platform::dosCall(regs);

    // Nothing has been changed yet, so there is nothing to undo.
    platform::Registers exit;
    exit.ax = dosTerminate | noCardExitStatus;
    platform::dosCall(exit);
}

}  // namespace loader
