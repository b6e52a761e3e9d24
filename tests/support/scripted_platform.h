// SPDX-License-Identifier: MIT
// A platform for testing DOS-side code without the machine: it records every
// operation in order and answers reads from handlers the test sets. Far
// memory is a flat 1 MB array; the program's own objects are mapped at
// paragraphs from 0x1000:0000 up, like on the machine, so a far address the
// code hands out reaches the object itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace testing_support {

struct Access {
    enum class Kind {
        in,
        out,
        outWord,
        cli,
        sti,
        pushf,
        popf,
        vecRead,
        vecWrite,
        jump,
        videoBios,
        keyboardPeek,
        dos,
        farCall,
        peek,
        poke,
        delay
    };
    Kind kind;
    uint16_t port = 0;   // port, vector number, or delay passes
    uint16_t value = 0;  // byte or word moved
    platform::FarPtr address{0, 0};
    platform::Registers regs{};  // registers going in (BIOS, DOS, far call)

    // "out 3ce 09", "outw 3ce 050f", "in 3cf 00", "int10 ax=4f02 bx=0101", ...
    std::string text() const;
};

class ScriptedPlatform : public platform::Backend {
public:
    ScriptedPlatform();

    std::vector<Access> log;
    bool interruptsEnabled = true;
    // Answers port reads; default 0xFF (nothing on the bus).
    std::function<uint8_t(uint16_t port)> onIn;
    std::function<void(uint16_t port, uint8_t value)> onOut;
    std::function<void(platform::Registers&)> onVideoBios;
    std::function<void(platform::Registers&)> onDos;
    std::function<void(platform::FarPtr, platform::Registers&)> onFarCall;
    std::function<uint16_t()> onKeyboardPeek;  // default: nothing waiting
    std::vector<uint8_t> memory;               // 1 MB of far memory
    platform::FarPtr vectors[256]{};

    // Only the accesses of these kinds, as text, in order.
    std::vector<std::string> texts(std::initializer_list<Access::Kind> kinds) const;
    // Every port access (in, out, outWord) as text, in order.
    std::vector<std::string> portTexts() const;
    void clear() { log.clear(); }

    uint32_t linear(platform::FarPtr p) const { return ((uint32_t{p.segment} << 4) + p.offset) & 0xFFFFF; }
    uint8_t* hostByte(platform::FarPtr p);

    uint8_t portIn(uint16_t port) override;
    void portOut(uint16_t port, uint8_t value) override;
    void portOutWord(uint16_t port, uint16_t value) override;
    void portInString(uint16_t port, uint8_t* buffer, uint16_t count) override;
    void portOutString(uint16_t port, const uint8_t* buffer, uint16_t count) override;
    void disableInterrupts() override;
    void enableInterrupts() override;
    uint16_t saveFlags() override;
    void restoreFlags(uint16_t flags) override;
    platform::FarPtr readVector(uint8_t vector) override;
    void writeVector(uint8_t vector, platform::FarPtr handler) override;
    platform::FarPtr interruptHandlerAddress(platform::InterruptHandler handler) override;
    void jumpToHandler(platform::FarPtr target) override;
    void videoBios(platform::Registers& regs) override;
    uint16_t keyboardPeek() override;
    void dosCall(platform::Registers& regs) override;
    void farCall(platform::FarPtr target, platform::Registers& regs) override;
    uint8_t peekByte(platform::FarPtr address) override;
    void pokeByte(platform::FarPtr address, uint8_t value) override;
    uint16_t peekWord(platform::FarPtr address) override;
    void pokeWord(platform::FarPtr address, uint16_t value) override;
    void copyWordsToFar(platform::FarPtr destination, const void* source, uint16_t count) override;
    void copyToFar(platform::FarPtr destination, const void* source, uint16_t count) override;
    void copyFromFar(void* destination, platform::FarPtr source, uint16_t count) override;
    platform::FarPtr farAddressOf(const void* object, uint32_t size, bool writable) override;
    void delayLoop(uint16_t passes) override;

    // The handler functions given out by interruptHandlerAddress, by address.
    platform::InterruptHandler handlerAt(platform::FarPtr address) const;

private:
    struct Mapping {
        uint32_t linear;
        uint32_t size;
        uint8_t* host;
    };
    std::vector<Mapping> mappings_;
    uint32_t nextMapping_ = 0x10000;
    std::vector<std::pair<platform::InterruptHandler, platform::FarPtr>> handlers_;
};

}  // namespace testing_support
