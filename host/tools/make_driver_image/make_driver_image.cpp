// SPDX-License-Identifier: MIT
// Writes the FM music driver's image, program/assets/data/fm_driver.bin, from the
// layout in program/driver/driver_image.h:
//   make_driver_image OUTPUT
// The file is written beside OUTPUT first and renamed, so a reader never sees
// half an image.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program/driver/default_bank.h"
#include "program/driver/driver_image.h"
#include "host/file_output/output_group.h"
#include "machine/native_code.h"

namespace {

// Lays down five bytes: the two-byte native-call opcode, the callback number with its low byte
// first, then the return instruction. The return must match how the stub is entered: RETF for a
// far call, IRET for an interrupt, which also pops the flags.
void putStub(std::vector<uint8_t>& image, uint16_t at, uint16_t callback, uint8_t returnOpcode) {
    image[at] = machine::nativeStubOpcode;
    image[at + 1] = machine::nativeStubModrm;
    image[at + 2] = static_cast<uint8_t>(callback);
    image[at + 3] = static_cast<uint8_t>(callback >> 8);
    image[at + 4] = returnOpcode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_driver_image OUTPUT\n");
        return 2;
    }
    using namespace driver;
    // Starts zeroed, so the gaps between the pieces placed below stay zero.
    std::vector<uint8_t> image(imageSize, 0);
    // A near jump counts from the end of its own three bytes, which sit at offset 0: a stub at
    // 0x20 would be stored as 0x1D.
    uint16_t jump = entryStubOffset - 3;
    image[0] = machine::opcodeNearJump;
    image[1] = static_cast<uint8_t>(jump);
    image[2] = static_cast<uint8_t>(jump >> 8);
    std::memcpy(&image[signatureOffset], signature, signatureLength);
    image[versionOffset] = static_cast<uint8_t>(driverVersion);
    image[versionOffset + 1] = static_cast<uint8_t>(driverVersion >> 8);
    putStub(image, entryStubOffset, entryCallback, machine::opcodeRetf);
    putStub(image, timerStubOffset, timerCallback, machine::opcodeIret);
    putStub(image, keyboardStubOffset, keyboardCallback, machine::opcodeIret);
    // Keeps the pieces in ascending order without overlap: moving an offset too close stops the
    // build, where the state copied below would otherwise overwrite a stub.
    static_assert(timerStubOffset >= entryStubOffset + machine::nativeStubSize);
    static_assert(keyboardStubOffset >= timerStubOffset + machine::nativeStubSize);
    static_assert(stateOffset >= keyboardStubOffset + machine::nativeStubSize);

    constexpr DriverState state = imageState();
    std::memcpy(&image[stateOffset], &state, sizeof state);
    std::memcpy(&image[defaultBankOffset], defaultBank, sizeof defaultBank);

    std::string error;
    if (!file_output::writeFiles({{"OUTPUT", argv[1], image.data(), image.size()}}, error)) {
        std::fprintf(stderr, "make_driver_image: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
