// SPDX-License-Identifier: MIT
// The binding: the program's objects reached by far address in the machine's
// memory, and its read-only objects guarded there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "machine/errors.h"
#include "machine/machine.h"
#include "machine/binding/machine_binding.h"

using machine::Machine;

// Each test binds a backend to a fresh machine, asks for the far address of a host object and then
// uses the platform's peek, poke and copy calls on it. Writes through a far address must show up
// in the host object itself, or raise a fault if the object was mapped from const data. The
// binding is declared after its machine and backend, so it is released before they are destroyed.
TEST(MachineBinding, ProgramObjectsAreReachableByFarAddress) {
    Machine m;
    platform::MachineBackend backend(m);
    platform::ScopedBinding bind(backend);
    static uint8_t record[40] = {1, 2, 3};
    platform::FarPtr p = platform::farAddressOf(record, sizeof record);
    EXPECT_EQ(platform::peekByte(platform::farOffset(p, 2)), 3);
    platform::pokeByte(platform::farOffset(p, 39), 0x5A);
    EXPECT_EQ(record[39], 0x5A);
    platform::FarPtr inner = platform::farAddressOf(&record[8], 1);
    // An address inside a mapped object must lead to the same mapping. Linear addresses are
    // compared because different segment and offset pairs can name the same byte.
    EXPECT_EQ(machine::linearAddress(inner.segment, inner.offset), machine::linearAddress(p.segment, p.offset) + 8);
}

// A const object of the program lies in the host's read-only memory: each way
// the program (or a service it calls) can write into it is a machine fault
// that names the far address, never a write into the host's read-only pages.
TEST(MachineBinding, WritesIntoReadOnlyProgramObjectsAreMachineFaults) {
    // The 600 bytes leave room for the highest target, 200h (512), and the nonzero start lets a
    // read prove that the mapping shows the real contents.
    static const uint8_t asset[600] = {7, 8, 9};
    struct Case {
        const char* how;
        uint16_t at;
        std::function<void(platform::FarPtr)> write;
    };
    const Case cases[] = {
        {"pokeByte", 5, [](platform::FarPtr p) { platform::pokeByte(p, 0x11); }},
        {"pokeWord", 0x101, [](platform::FarPtr p) { platform::pokeWord(p, 0x2211); }},
        {"copyToFar", 0x200, [](platform::FarPtr p) { platform::copyToFar(p, "ab", 2); }},
        {"copyWordsToFar", 0x20, [](platform::FarPtr p) { platform::copyWordsToFar(p, "abcd", 2); }},
        {"the VESA BIOS's info block", 0,
         [](platform::FarPtr p) {
             platform::Registers r;
             r.ax = 0x4F00;
             r.es = p.segment;
             r.di = p.offset;
             // Function 4F00h writes its information block to ES:DI, so here the BIOS service does
             // the writing, not a direct poke or copy.
             platform::videoBios(r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        machine::MachineConfig config;
        // The info block case needs a VESA BIOS to answer the call; the other cases merely share
        // the setup.
        config.video.vesaBios = true;
        Machine m(config);
        platform::MachineBackend backend(m);
        platform::ScopedBinding bind(backend);
        platform::FarPtr p = platform::farAddressOf(asset, sizeof asset);
        EXPECT_EQ(platform::peekByte(platform::farOffset(p, 2)), 9);
        platform::FarPtr target = platform::farOffset(p, c.at);
        char where[16];
        // The fault is expected to name the address with an offset below 16: for 101h that is the
        // segment plus 10h, offset 0001. The sum leaves out p.offset, so it relies on the object
        // starting at offset 0.
        std::snprintf(where, sizeof where, "%04X:%04X", p.segment + (c.at >> 4), c.at & 0xF);
        try {
            c.write(target);
            // Reached only if nothing was thrown; it records the failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "the write went through";
        } catch (const machine::MachineFault& fault) {
            EXPECT_NE(std::string(fault.what()).find(where), std::string::npos) << fault.what();
            EXPECT_NE(std::string(fault.what()).find("read-only"), std::string::npos) << fault.what();
        }
        // Only the case at offset 0 lands on an initialised byte, 7; the others must still read 0.
        EXPECT_EQ(asset[c.at], c.at < 3 ? c.at + 7 : 0);
    }
}

TEST(MachineBinding, AnObjectMappedReadOnlyThenWritableTakesWrites) {
    Machine m;
    platform::MachineBackend backend(m);
    platform::ScopedBinding bind(backend);
    static uint8_t record[16] = {};
    const uint8_t* view = record;
    // The const pointer makes this request read-only, although the record itself is writable.
    platform::FarPtr readOnly = platform::farAddressOf(view, sizeof record);
    platform::FarPtr writable = platform::farAddressOf(record, sizeof record);
    // The second request must keep the segment, so that far pointers handed out earlier still name
    // the object.
    EXPECT_EQ(readOnly.segment, writable.segment);
    platform::pokeByte(platform::farOffset(writable, 3), 0x44);
    EXPECT_EQ(record[3], 0x44);
}
