// SPDX-License-Identifier: MIT
#include "machine/vga/vga.h"

#include <cstddef>
#include <utility>

#include "machine/bios_data_area.h"
#include "machine/machine.h"
#include "machine/vga/mode_tables.h"
#include "machine/vga/ports.h"
#include "machine/vga/video_bios.h"

namespace machine {
namespace {
// Connects the CPU's memory and port accesses to the emulated display. Window accesses are decoded
// against the current memory map and pass through the chipset's address translation into display
// memory, while port accesses read or change the shared register file, the DAC or the chipset's
// extension registers. Beam state is derived from the clock and the start time of the current
// frame, so nothing has to run between retraces; one scheduled event per frame moves that start
// time on. A counter of possible picture changes backs the picture stamp, and code that changes
// registers or memory without going through a port or the window has to bump it separately.
constexpr uint8_t crtcProtect = 0x80;  // CRTC 11h bit 7: registers 00h-07h are read-only
constexpr uint8_t crtcLastProtected = 0x07;
constexpr uint8_t overflowLineCompare = 0x10;  // the one overflow bit that stays writable
constexpr uint8_t inputStatus0 = 0x10;         // switch sense: a colour monitor answers
constexpr uint8_t attributeIndexMask = 0x3F;

// One choice of CPU address range, as a first linear address and a length in bytes.
struct Window {
    uint32_t start, size;
};
// Indexed by the memory map value, which must be 0 to 3. Map 3, for example, starts at B8000h and
// ends just before C0000h.
constexpr Window windows[4] = {{0xA0000, 0x20000}, {0xA0000, 0x10000}, {0xB0000, 0x8000}, {0xB8000, 0x8000}};
}  // namespace

// The order of the body matters: powering on the BIOS sets a mode, which uses the chipset, the
// display memory and the retrace slot, so it comes last.
Vga::Vga(Machine& machine, const VideoConfig& config)
    : machine_(machine),
      config_(config),
      vesaBios_(config.card == VideoCard::vesa || config.vesaBios),
      vesaGranularityKb_(machine::vesaGranularityKb(config)),
      vram_(installedMemoryBytes(config)),
      chipset_(makeChipset(config.card, installedMemoryBytes(config))) {
    machine_.memory().attachVideo(this);
    PortBus& bus = machine_.ports();
    bus.map(vgaport::firstGeneral, vgaport::lastGeneral, this);
    bus.map(vgaport::crtcIndex, vgaport::crtcData, this);
    bus.map(vgaport::inputStatus1, vgaport::inputStatus1, this);
    chipset_->attachPorts(bus);
    // The slot has to exist before powerOn(), because the mode set there ends in restartFrame(),
    // which schedules on it.
    retraceSlot_ = machine_.scheduler().addSlot([this](Nanoseconds due) { onRetraceStart(due); });
    bios_ = std::make_unique<VideoBios>(machine_, *this);
    bios_->powerOn();
}

// Defined here rather than in the header, where VideoBios is only declared: destroying the
// unique_ptr needs the complete type.
Vga::~Vga() = default;

// --- Memory window -------------------------------------------------------------

uint32_t Vga::decodeWindow(uint32_t linear, bool& decoded) const {
    const Window& w = windows[registers_.memoryMap()];
    decoded = linear >= w.start && linear < w.start + w.size;
    // For an address below the window this unsigned subtraction wraps to a huge number, so callers
    // must test decoded before using the offset.
    return linear - w.start;
}

uint8_t Vga::readVideo(uint32_t linear) {
    bool decoded;
    uint32_t offset = decodeWindow(linear, decoded);
    if (!decoded) return 0xFF;
    // The chipset maps the window offset to a display memory address. The remainder keeps the
    // index inside the array: with 80000h bytes installed, address 80010h lands on byte 10h.
    return vram_[chipset_->readAddress(offset, registers_.memoryMap()) % vram_.size()];
}

void Vga::writeVideo(uint32_t linear, uint8_t value) {
    bool decoded;
    uint32_t offset = decodeWindow(linear, decoded);
    if (!decoded) return;
    vram_[chipset_->writeAddress(offset, registers_.memoryMap()) % vram_.size()] = value;
    // Counted even when the byte stored equals the old one; a write outside the window has already
    // returned and leaves the stamp alone.
    ++pictureChanges_;
}

// --- Registers -------------------------------------------------------------------

// The sequencer, the graphics controller and the CRTC each put an index port in
// front of a file of registers. An index past the VGA's own reaches the
// chipset's extensions; one the chipset does not decode reads 00h and drops
// writes.
namespace {
// The register count is deduced from the array, so the bound cannot drift from its size. Chip and
// Ask are parameters so that port reads can pass a non-const chipset member and the peeks a const
// one.
template <typename Chip, typename Ask, size_t count>
uint8_t readIndexed(Chip& chipset, Ask ask, const uint8_t (&file)[count], uint8_t index) {
    if (index < count) return file[index];
    uint8_t value = 0;
    // The chipset's yes or no decides the result, so whatever it left in value is ignored when it
    // declines the index.
    return (chipset.*ask)(index, value) ? value : 0x00;
}

template <size_t count>
void writeIndexed(Chipset& chipset, bool (Chipset::*write)(uint8_t, uint8_t), uint8_t (&file)[count], uint8_t index,
                  uint8_t value) {
    if (index < count) {
        file[index] = value;
    } else {
        (chipset.*write)(index, value);
    }
}
}  // namespace

// Applies the write protection of the timing registers before handing over to writeIndexed(). The
// protect bit sits in register 11h, above the protected range, so a program can always clear it
// again.
void Vga::writeCrtc(uint8_t value) {
    uint8_t index = registers_.crtcIndex;
    if (index <= crtcLastProtected && (registers_.crtc[crtc::verticalRetraceEnd] & crtcProtect)) {
        if (index == crtc::overflow) {
            // Only bit 4 comes from the new value. With 1Fh stored, writing 00h while protected
            // leaves 0Fh.
            registers_.crtc[index] =
                static_cast<uint8_t>((registers_.crtc[index] & ~overflowLineCompare) | (value & overflowLineCompare));
        }
        return;
    }
    writeIndexed(*chipset_, &Chipset::writeCrtc, registers_.crtc, index, value);
}

// One port takes index and data in turn, and the flip-flop says which is due. Reading Input Status
// 1 puts it back to index, which is how a program gets into a known state.
void Vga::writeAttribute(uint8_t value) {
    if (!registers_.attributeFlipFlopData) {
        registers_.attributeIndex = value & attributeIndexMask;
    } else {
        // The stored index also holds the palette address source bit, which is not part of the
        // register number and is masked off here.
        uint8_t index = registers_.attributeIndex & attr::indexMask;
        if (index < attributeCount) registers_.attribute[index] = value;
    }
    // Toggles even when the data write was dropped for an index out of range, so the index and
    // data sequence stays in step.
    registers_.attributeFlipFlopData = !registers_.attributeFlipFlopData;
}

uint8_t Vga::inputStatus() const {
    Nanoseconds now = machine_.now();
    // Reduces the time to a position in the current frame, so the answer holds even if several
    // periods have passed. With a start of 1000, a period of 100 and a time of 1250, the position
    // is 50. The period must not be zero here.
    Nanoseconds inFrame = now >= frameStart_ ? (now - frameStart_) % timing_.periodNs : 0;
    return timing_.status(inFrame);
}

// Returns an absolute time up to which a repeated read gives the same value, or 0 when no such
// promise is made.
Nanoseconds Vga::answerStableUntil(uint16_t port) const {
    // Reading 3DAh again only resets the flip-flop the first read reset.
    if (port != vgaport::inputStatus1 || timing_.periodNs == 0) return 0;
    Nanoseconds now = machine_.now();
    if (now < frameStart_) return 0;
    Nanoseconds inFrame = (now - frameStart_) % timing_.periodNs;
    // Subtracting the position gives the start of this frame, to which the next edge is added. At
    // time 1250 and position 50, an edge at 80 within the frame gives 1280.
    return now - inFrame + timing_.statusStableUntil(inFrame);
}

uint8_t Vga::readPort(uint16_t port) {
    switch (port) {
        case vgaport::attributeIndexData: return registers_.attributeIndex;
        case vgaport::attributeDataRead: return peekAttribute(registers_.attributeIndex & attr::indexMask);
        case vgaport::miscOutputWrite: return inputStatus0;
        case vgaport::sequencerIndex: return registers_.sequencerIndex;
        case vgaport::sequencerData:
            return readIndexed(*chipset_, &Chipset::readSequencer, registers_.sequencer, registers_.sequencerIndex);
        case vgaport::dacPixelMask: return dac_.pixelMask();
        case vgaport::dacReadIndex: return dac_.state();
        case vgaport::dacWriteIndex: return dac_.writeIndex();
        case vgaport::dacData: return dac_.readData();
        case vgaport::featureControlRead: return registers_.featureControl;
        case vgaport::miscOutputRead: return registers_.miscOutput;
        case vgaport::graphicsIndex: return registers_.graphicsIndex;
        case vgaport::graphicsData:
            return readIndexed(*chipset_, &Chipset::readGraphics, registers_.graphics, registers_.graphicsIndex);
        case vgaport::crtcIndex: return registers_.crtcIndex;
        case vgaport::crtcData:
            return readIndexed(*chipset_, &Chipset::readCrtc, registers_.crtc, registers_.crtcIndex);
        // The reset is a side effect of the port read; peekInputStatus() returns the same status
        // without it.
        case vgaport::inputStatus1: registers_.attributeFlipFlopData = false; return inputStatus();
        default: return 0xFF;
    }
}

void Vga::writePort(uint16_t port, uint8_t value) {
    // A write to a data register (the attribute port is index and data in
    // one, and its index holds the palette address source that blanks the
    // screen) may change the picture; the index and DAC index ports and the
    // feature control cannot.
    switch (port) {
        // The bump does not check whether the write has an effect, so a protected CRTC register
        // counts too. That can cost a needless redraw but not a stale picture.
        case vgaport::attributeIndexData:
        case vgaport::miscOutputWrite:
        case vgaport::sequencerData:
        case vgaport::dacPixelMask:
        case vgaport::dacData:
        case vgaport::graphicsData:
        case vgaport::crtcData: ++pictureChanges_; break;
        default: break;
    }
    switch (port) {
        case vgaport::attributeIndexData: writeAttribute(value); break;
        case vgaport::miscOutputWrite: registers_.miscOutput = value; break;
        case vgaport::sequencerIndex: registers_.sequencerIndex = value; break;
        case vgaport::sequencerData:
            writeIndexed(*chipset_, &Chipset::writeSequencer, registers_.sequencer, registers_.sequencerIndex, value);
            break;
        case vgaport::dacPixelMask: dac_.setPixelMask(value); break;
        case vgaport::dacReadIndex: dac_.setReadIndex(value); break;
        case vgaport::dacWriteIndex: dac_.setWriteIndex(value); break;
        case vgaport::dacData: dac_.writeData(value); break;
        case vgaport::graphicsIndex: registers_.graphicsIndex = value; break;
        case vgaport::graphicsData:
            writeIndexed(*chipset_, &Chipset::writeGraphics, registers_.graphics, registers_.graphicsIndex, value);
            break;
        case vgaport::crtcIndex: registers_.crtcIndex = value; break;
        case vgaport::crtcData: writeCrtc(value); break;
        // The address is shared: reads return Input Status 1, while writes go to the feature
        // control register, which is read back at another port.
        case vgaport::inputStatus1: registers_.featureControl = value; break;
        default: break;
    }
}

// --- Peeks ------------------------------------------------------------------------

uint8_t Vga::peekSequencer(uint8_t index) const {
    // The const view makes the compiler refuse a chipset member that could change state.
    return readIndexed(std::as_const(*chipset_), &Chipset::peekSequencer, registers_.sequencer, index);
}

uint8_t Vga::peekGraphics(uint8_t index) const {
    return readIndexed(std::as_const(*chipset_), &Chipset::peekGraphics, registers_.graphics, index);
}

uint8_t Vga::peekCrtc(uint8_t index) const {
    return readIndexed(std::as_const(*chipset_), &Chipset::peekCrtc, registers_.crtc, index);
}

uint8_t Vga::peekAttribute(uint8_t index) const { return index < attributeCount ? registers_.attribute[index] : 0x00; }

uint8_t Vga::peekInputStatus() const { return inputStatus(); }

void Vga::peekTextScreen(uint8_t out[4000]) const {
    // The start address counts cells of two bytes here. A start of 50h gives byte A0h, one
    // 80-column row further down.
    uint32_t start = static_cast<uint32_t>(registers_.startAddress()) * 2;
    for (uint32_t i = 0; i < 4000; ++i) out[i] = vram_[(start + i) % vram_.size()];
}

CursorPosition Vga::cursor() const {
    const Memory& mem = machine_.memory();
    // The position is a little-endian word with the row in its high byte: 050Ah is stored as 0Ah,
    // 05h and reads as row 5, column 10.
    return CursorPosition{mem.read8(bda::cursorPositions + 1), mem.read8(bda::cursorPositions)};
}

// --- Frames -----------------------------------------------------------------------

void Vga::loadMode(const ModeRegisters& mode) {
    registers_.miscOutput = mode.miscOutput;
    for (int i = 0; i < sequencerCount; ++i) registers_.sequencer[i] = mode.sequencer[i];
    // Stored directly rather than through writeCrtc(), so a protect bit left by the previous mode
    // cannot block the new timing.
    for (int i = 0; i < crtcCount; ++i) registers_.crtc[i] = mode.crtc[i];
    for (int i = 0; i < graphicsCount; ++i) registers_.graphics[i] = mode.graphics[i];
    for (int i = 0; i < attributeCount; ++i) registers_.attribute[i] = mode.attribute[i];
    // The BIOS ends with the palette address source set, which turns the
    // screen back on, and the flip-flop at "index".
    registers_.attributeIndex = attr::paletteAddressSource;
    registers_.attributeFlipFlopData = false;
    ++pictureChanges_;
}

// The CRTC starts a new frame at the top of the display with the timing just
// loaded.
void Vga::restartFrame() {
    // Needs the new registers in place, so it follows loadMode().
    timing_ = FrameTiming::fromRegisters(registers_);
    frameStart_ = machine_.now();
    machine_.scheduler().schedule(retraceSlot_, frameStart_ + timing_.retraceStartNs);
    // A remembered Input Status 1 answer was based on the old timing.
    machine_.forgetPortAnswer();
}

void Vga::onRetraceStart(Nanoseconds due) {
    // Worked out from the due time, not the current time, so late delivery does not build up
    // drift. With retrace at 80 and a period of 100, an event due at 1080 gives a start of 1000
    // and a next event at 1180.
    frameStart_ = due - timing_.retraceStartNs;
    machine_.forgetPortAnswer();
    // Taken before the frame count moves, to compare with the phase after it; only a text frame
    // where a blink flips needs a new stamp.
    const uint8_t phase = textBlinkPhase();
    ++frameCount_;
    if (!isGraphicsMode() && textBlinkPhase() != phase) ++pictureChanges_;
    machine_.scheduler().schedule(retraceSlot_, due + timing_.periodNs);
    // The hook is optional and runs last, when the frame count and the next event are already up
    // to date.
    if (machine_.onRetrace) machine_.onRetrace();
}

}  // namespace machine
