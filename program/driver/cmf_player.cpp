// SPDX-License-Identifier: MIT
#include "program/driver/cmf_player.h"

#include "program/driver/driver_context.h"
#include "program/driver/opl_output.h"
#include "program/driver/system_timer.h"
#include "program/driver/voices.h"
#include "program/sound/cmf_format.h"

namespace driver {

namespace {

constexpr uint8_t statusStopped = 0x00;
constexpr uint8_t statusPlaying = 0xFF;
using namespace sound::cmf;

constexpr int16_t bendCentre = 0x2000;
constexpr int16_t bendStepsPerTuneStep = 32;  // +-8192 is +-2 semitones, 256 steps of 1/128

bool isNull(platform::FarPtr p) { return p.offset == 0 && p.segment == 0; }

// The next music byte; false once the offset has run past 0xFFFF.
bool readMusic(uint8_t& value) {
    if (state.musicWrapped) return false;
    value = platform::peekByte(state.musicPosition);
    state.musicPosition.offset = static_cast<uint16_t>(state.musicPosition.offset + 1);
    if (state.musicPosition.offset == 0) state.musicWrapped = 1;
    return true;
}

bool skipMusic(uint32_t count) {
    if (count == 0) return true;
    if (state.musicWrapped) return false;
    uint32_t end = static_cast<uint32_t>(state.musicPosition.offset) + count;
    if (end > 0x10000) return false;
    state.musicPosition.offset = static_cast<uint16_t>(end);
    if (end == 0x10000) state.musicWrapped = 1;
    return true;
}

// A variable-length quantity of at most four bytes.
bool readQuantity(uint32_t& value) {
    value = 0;
    for (uint8_t i = 0; i < maxQuantityBytes; ++i) {
        uint8_t b;
        if (!readMusic(b)) return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// System-exclusive data goes to the routine of function 11, when there is
// one, by far call: DX:AX the data (after its length), CX its length in bytes
// (at most 0xFFFF). The driver counts as busy meanwhile: a call into it from
// the routine answers 0xFFF8 and changes nothing.
void passToUserRoutine(platform::FarPtr data, uint32_t length) {
    if (isNull(state.userRoutine)) return;
    state.busy = 1;
    storeState();
    platform::Registers regs;
    regs.ax = data.offset;
    regs.dx = data.segment;
    regs.cx = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    platform::farCall(state.userRoutine, regs);
    state.busy = 0;
}

bool readData(uint8_t& value) {
    if (!readMusic(value)) return false;
    value &= 0x7F;
    return true;
}

void controller(uint8_t channel, uint8_t number, uint8_t value) {
    ChannelSettings& ch = state.channels[channel];
    switch (number) {
        case controllerMarker: writeStatus(value); break;
        case controllerRhythm: setRhythmMode(value != 0); break;
        case controllerTuneUp:
            ch.fineTune = value;
            refreshChannelPitch(channel);
            break;
        case controllerTuneDown:
            ch.fineTune = static_cast<int16_t>(-value);
            refreshChannelPitch(channel);
            break;
        case controllerAllNotesOff: allNotesOff(channel); break;
        default: break;
    }
}

// One event; false when the track has ended (its end event, or no more music).
bool playEvent() {
    uint8_t status;
    if (!readMusic(status)) return false;
    uint8_t first = 0;
    bool haveFirst = false;
    if (status < 0x80) {
        // Running status: this was the first data byte of a repeated event.
        if (state.runningStatus == 0) return true;  // nothing to repeat: skip the stray byte
        first = status;
        haveFirst = true;
        status = state.runningStatus;
    }
    if (status >= sysexEvent) {
        uint32_t length;
        if (status == sysexEvent || status == sysexContinuation) {
            if (!readQuantity(length)) return false;
            const platform::FarPtr data = state.musicPosition;
            if (!skipMusic(length)) return false;
            passToUserRoutine(data, length);
            return true;
        }
        if (status == metaEvent) {
            uint8_t type;
            if (!readMusic(type) || !readQuantity(length)) return false;
            if (type == metaEndOfTrack) return false;
            return skipMusic(length);
        }
        return true;  // system common and real-time bytes carry nothing here
    }
    state.runningStatus = status;
    uint8_t channel = status & 0x0F;
    uint8_t kind = status & 0xF0;
    if (!haveFirst && !readData(first)) return false;
    first &= 0x7F;
    if (kind == programEvent) {
        programChange(channel, first);
        return true;
    }
    if (kind == pressureEvent) return true;
    uint8_t second;
    if (!readData(second)) return false;
    switch (kind) {
        case noteOffEvent: noteOff(channel, first); break;
        case noteOnEvent: noteOn(channel, first, second); break;
        case aftertouchEvent: break;
        case controllerEvent: controller(channel, first, second); break;
        case pitchBendEvent:
            state.channels[channel].bend =
                static_cast<int16_t>(((first | (second << 7)) - bendCentre) / bendStepsPerTuneStep);
            refreshChannelPitch(channel);
            break;
        default: break;
    }
    return true;
}

void endOfTrack() { stopMusic(); }

}  // namespace

void writeStatus(uint8_t value) {
    if (!isNull(state.statusAddress)) platform::pokeByte(state.statusAddress, value);
}

void startMusic(platform::FarPtr music) {
    state.musicStart = music;
    state.musicPosition = music;
    state.musicWrapped = 0;
    state.runningStatus = 0;
    for (uint8_t c = 0; c < midiChannels; ++c) state.channels[c] = ChannelSettings{0, 0, 0, 0};
    setRhythmMode(false);
    uint32_t delta = 0;
    state.waitTicks = readQuantity(delta) ? delta : 0;
    state.playing = 1;
    state.paused = 0;
    writeStatus(statusPlaying);
    programSystemTimer(state.driverDivisor);
}

void stopMusic() {
    cutVoices();
    setRhythmMode(false);
    state.playing = 0;
    state.paused = 0;
    writeStatus(statusStopped);
    programSystemTimer(state.systemDivisor);
}

void playTick() {
    if (state.waitTicks > 0 && --state.waitTicks > 0) return;
    oplWriteCount = 0;
    for (uint16_t events = 0; events < maxEventsPerTick && oplWriteCount < oplWritesPerTick; ++events) {
        if (!playEvent()) {
            endOfTrack();
            return;
        }
        uint32_t delta;
        if (!readQuantity(delta)) {
            endOfTrack();
            return;
        }
        state.waitTicks = delta;
        if (delta > 0) return;
    }
}

}  // namespace driver
