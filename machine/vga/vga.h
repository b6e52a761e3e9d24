// The VGA and its SuperVGA personality. (Being filled in: registers, DAC,
// retrace, chipsets, video BIOS.)
#pragma once

#include <cstdint>
#include <vector>

#include "machine/config.h"
#include "machine/memory.h"

namespace machine {

class Machine;

class Vga : public VideoMemory {
public:
    Vga(Machine& machine, const VideoConfig& config);
    uint8_t readVideo(uint32_t linear) override;
    void writeVideo(uint32_t linear, uint8_t value) override;

private:
    Machine& machine_;
    VideoConfig config_;
    std::vector<uint8_t> vram_;
};

}  // namespace machine
