#include "machine/vga/vga.h"

#include "machine/machine.h"

namespace machine {

Vga::Vga(Machine& machine, const VideoConfig& config) : machine_(machine), config_(config), vram_(config.memoryBytes) {
    machine_.memory().attachVideo(this);
}

uint8_t Vga::readVideo(uint32_t linear) { return vram_[(linear - videoWindowStart) % vram_.size()]; }
void Vga::writeVideo(uint32_t linear, uint8_t value) { vram_[(linear - videoWindowStart) % vram_.size()] = value; }

}  // namespace machine
