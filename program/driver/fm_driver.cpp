// SPDX-License-Identifier: MIT
#include "program/driver/fm_driver.h"

#include "program/driver/cmf_player.h"
#include "program/driver/driver_context.h"
#include "program/driver/opl_output.h"
#include "program/driver/system_timer.h"
#include "program/driver/voices.h"

namespace driver {

namespace {

// Serves far calls, timer interrupts and keyboard interrupts for the music driver. A call picks
// its function by BX, takes arguments in AX, DX and CX, and answers in AX or DX:AX. Calls and
// timer ticks copy the variables in from the block named by CS, work on the shared copy and store
// it back before they end. The timer path plays music, steps the volume fade and passes on enough
// interrupts to keep the system clock's rate. The keyboard path reads just its saved vector and
// goes on to the old handler.
constexpr uint16_t answerOk = 0;
constexpr uint16_t answerInstalled = 1;
constexpr uint16_t answerNoChip = 0;
constexpr uint16_t answerUnknown = 0xFFFF;
constexpr uint16_t answerAlreadyPlaying = 0xFFFE;
constexpr uint16_t answerNotPlaying = 0xFFFD;
constexpr uint16_t answerNotPaused = 0xFFFC;
constexpr uint16_t answerClockTooFast = 0xFFFB;
constexpr uint16_t answerBusy = 0xFFF8;

constexpr uint8_t timerVector = 0x08;
constexpr uint8_t keyboardVector = 0x09;
constexpr uint16_t picCommandPort = 0x20;
constexpr uint8_t picEndOfInterrupt = 0x20;
// A PIT divisor of 0 counts 65,536, which does not fit in 16 bits, so periods are compared as
// 32-bit values.
constexpr uint32_t fullTimerPeriod = 0x10000;

enum Function : int16_t {
    functionVersion = 0,
    functionStatusAddress = 1,
    functionInstruments = 2,
    functionSystemClock = 3,
    functionDriverClock = 4,
    functionTransposition = 5,
    functionPlay = 6,
    functionStop = 7,
    functionReset = 8,
    functionPause = 9,
    functionResume = 10,
    functionUserRoutine = 11,
    functionChannelTable = 12,
    functionPosition = 13,
    functionFadeVolume = 14,
    functionInitialise = -1,
    functionUninstall = -2,
    functionBasePort = -3,
};

platform::FarPtr farArgument(const platform::Registers& regs) { return platform::FarPtr{regs.ax, regs.dx}; }

void answerFar(platform::Registers& regs, platform::FarPtr p) {
    regs.ax = p.offset;
    regs.dx = p.segment;
}

// Puts the interrupt flag back as it was instead of enabling interrupts, because fmDriverEntry
// still needs them off after the hook.
void setVectorWithInterruptsOff(uint8_t vector, platform::FarPtr handler) {
    uint16_t flags = platform::saveFlags();
    platform::disableInterrupts();
    platform::writeVector(vector, handler);
    platform::restoreFlags(flags);
}

// Answers 1 for success; 0 here means no chip, although the other functions use 0 for success. A
// repeated call stops at the installed check: saving the vectors again would save the driver's own
// stubs, and chaining would then lead back into them.
uint16_t initialise() {
    if (state.installed) return answerInstalled;
    if (!oplAnswers()) return answerNoChip;
    resetOpl();
    // The saved vectors reach the block only at fmDriverEntry's storeState, so interrupts must
    // stay off until then: the keyboard handler reads its vector from the block.
    state.savedTimerVector = platform::readVector(timerVector);
    state.savedKeyboardVector = platform::readVector(keyboardVector);
    setVectorWithInterruptsOff(timerVector, inBlock(timerStubOffset));
    setVectorWithInterruptsOff(keyboardVector, inBlock(keyboardStubOffset));
    state.installed = 1;
    return answerInstalled;
}

uint16_t uninstall() {
    if (state.playing) stopMusic();
    // Covers a PIT rate set by function 4 while no music played, which stopMusic above did not
    // undo.
    if (state.timerDivisor != state.systemDivisor) programSystemTimer(state.systemDivisor);
    if (state.installed) {
        setVectorWithInterruptsOff(keyboardVector, state.savedKeyboardVector);
        setVectorWithInterruptsOff(timerVector, state.savedTimerVector);
        state.installed = 0;
    }
    return answerOk;
}

// The music has to stop before the settings are applied, since those clear the playing flag and
// the voice records. The system divisor and the user routine survive a reset.
void resetDriver() {
    if (state.playing) stopMusic();
    applyStartSettings(state);
}

// Moves the volume by one unit every ticksPerStep timer interrupts: from 127 to 100 with 4 ticks
// per step takes 27 steps, or 108 interrupts. Targets above 127 become 127, and 0 ticks per step
// applies the target at once.
void fadeVolume(uint16_t target, uint16_t ticksPerStep) {
    state.fadeTarget = static_cast<uint8_t>(target > fullVolume ? fullVolume : target);
    state.fadeTicksPerStep = ticksPerStep;
    state.fadeCountdown = ticksPerStep;
    if (ticksPerStep == 0) {
        state.volume = state.fadeTarget;
        refreshLevels();
    }
}

// One step of a volume fade in progress.
void fadeTick() {
    if (state.volume == state.fadeTarget) return;
    // A countdown of 4 passes through 3, 2 and 1 on three ticks, and the fourth tick makes the
    // step.
    if (state.fadeCountdown > 1) {
        --state.fadeCountdown;
        return;
    }
    state.fadeCountdown = state.fadeTicksPerStep;
    state.volume = static_cast<uint8_t>(state.volume < state.fadeTarget ? state.volume + 1 : state.volume - 1);
    refreshLevels();
}

// The selector is read as signed, so BX = 0xFFFF is function -1. AX carries both argument and
// answer, so each case must use its argument before writing the answer.
void dispatch(platform::Registers& regs) {
    switch (static_cast<int16_t>(regs.bx)) {
        case functionVersion: regs.ax = driverVersion; break;
        case functionStatusAddress: {
            platform::FarPtr old = state.statusAddress;
            state.statusAddress = farArgument(regs);
            // The new address is already in place, so the zero goes there and not to the old one,
            // which is handed back to the caller.
            writeStatus(0);
            answerFar(regs, old);
            break;
        }
        case functionInstruments:
            state.instruments = farArgument(regs);
            state.instrumentCount = static_cast<uint8_t>(regs.cx);
            state.ownInstruments = 0;
            // Program numbers remembered by the voices refer to the previous bank; the same number
            // may now mean another instrument.
            forgetVoicePrograms();
            regs.ax = answerOk;
            break;
        case functionSystemClock:
            if (!divisorServed(regs.ax)) {
                regs.ax = answerClockTooFast;
                break;
            }
            // Only recorded here: the PIT gets it when music stops or the driver is uninstalled,
            // while the timer handler uses it for chaining from its next tick.
            state.systemDivisor = regs.ax;
            regs.ax = answerOk;
            break;
        case functionDriverClock:
            // A clock too fast to serve is refused: the driver keeps the one it has.
            if (!divisorServed(regs.ax)) {
                regs.ax = answerClockTooFast;
                break;
            }
            state.driverDivisor = regs.ax;
            programSystemTimer(regs.ax);
            regs.ax = answerOk;
            break;
        case functionTransposition:
            state.transposition = static_cast<int16_t>(regs.ax);
            regs.ax = answerOk;
            break;
        case functionPlay:
            // Paused music still counts as playing, so it must be stopped before another piece can
            // start.
            if (state.playing) {
                regs.ax = answerAlreadyPlaying;
                break;
            }
            startMusic(farArgument(regs));
            regs.ax = answerOk;
            break;
        case functionStop:
            if (!state.playing) {
                regs.ax = answerNotPlaying;
                break;
            }
            stopMusic();
            regs.ax = answerOk;
            break;
        case functionReset:
            resetDriver();
            regs.ax = answerOk;
            break;
        case functionPause:
            if (!state.playing) {
                regs.ax = answerNotPlaying;
                break;
            }
            if (!state.paused) silenceVoices();
            // The playing flag stays 1; the timer handler skips playTick, so the position and the
            // remaining wait are kept for resuming.
            state.paused = 1;
            regs.ax = answerOk;
            break;
        case functionResume:
            if (!state.paused) {
                regs.ax = answerNotPaused;
                break;
            }
            state.paused = 0;
            regs.ax = answerOk;
            break;
        case functionUserRoutine:
            state.userRoutine = farArgument(regs);
            regs.ax = answerOk;
            break;
        // The caller gets the table's address inside the block and can change it directly; the
        // next loadState picks the changes up.
        case functionChannelTable: answerFar(regs, inBlock(channelTableOffset)); break;
        case functionPosition: answerFar(regs, state.musicPosition); break;
        case functionFadeVolume:
            fadeVolume(regs.ax, regs.cx);
            regs.ax = answerOk;
            break;
        case functionInitialise: regs.ax = initialise(); break;
        case functionUninstall: regs.ax = uninstall(); break;
        case functionBasePort:
            state.basePort = regs.ax;
            regs.ax = answerOk;
            break;
        default: regs.ax = answerUnknown; break;
    }
}

}  // namespace

void fmDriverEntry(platform::Registers& regs) {
    platform::FarPtr busy{busyOffset, regs.cs};
    // Busy is tested in the block before loadState, because a nested call that loaded the
    // variables would overwrite the working copy of the activation it interrupted.
    if (platform::peekByte(busy) != 0) {
        regs.ax = answerBusy;
        return;
    }
    // The timer handler works on the same variables: none may run between
    // copying them in and copying them back.
    uint16_t flags = platform::saveFlags();
    platform::disableInterrupts();
    platform::pokeByte(busy, 1);
    loadState(regs.cs);
    dispatch(regs);
    // storeState writes the whole record, busy included; left at 1, it would make every later call
    // answer 0xFFF8.
    state.busy = 0;
    storeState();
    platform::restoreFlags(flags);
}

void fmDriverTimerInterrupt(platform::Registers& regs) {
    loadState(regs.cs);
    // The period that has just ended, before a tick can reprogram the PIT.
    uint32_t elapsed = state.timerDivisor == 0 ? fullTimerPeriod : state.timerDivisor;
    // A tick that arrives while the driver is busy leaves music and fade alone, but its period is
    // still counted below.
    if (!state.busy) {
        if (state.playing && !state.paused) playTick();
        fadeTick();
    }
    // Pass the interrupt on whenever a full period of the system clock has
    // gone by, so the BIOS's time of day keeps its 18.2 Hz.
    uint32_t systemPeriod = state.systemDivisor == 0 ? fullTimerPeriod : state.systemDivisor;
    state.chainAccumulator += elapsed;
    bool chain = state.installed && state.chainAccumulator >= systemPeriod;
    // The remainder is carried over so the average rate stays right. With divisor 12,428 and a
    // system period of 65,536, the sixth tick brings the sum to 74,568: it chains and leaves
    // 9,032.
    if (chain) state.chainAccumulator -= systemPeriod;
    platform::FarPtr old = state.savedTimerVector;
    // The record must be stored before the jump, as the old handler may enable interrupts and let
    // another tick load it.
    storeState();
    if (chain) {
        platform::jumpToHandler(old);  // the old handler sends the EOI
    } else {
        // Without a chained handler the EOI has to come from here, or the interrupt controller
        // would hold back further timer interrupts.
        platform::portOut(picCommandPort, picEndOfInterrupt);
    }
}

// Reads the vector straight from the block, offset word first and segment two bytes later, so the
// shared working copy is left untouched.
void fmDriverKeyboardInterrupt(platform::Registers& regs) {
    platform::FarPtr saved{savedKeyboardVectorOffset, regs.cs};
    platform::FarPtr old{platform::peekWord(saved), platform::peekWord(platform::farOffset(saved, 2))};
    platform::jumpToHandler(old);
}

}  // namespace driver
