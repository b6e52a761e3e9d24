// SPDX-License-Identifier: MIT
// The VGA's I/O ports in the colour configuration (Misc Output bit 0 = 1),
// and the Tseng extension ports.
#pragma once

#include <cstdint>

namespace machine::vgaport {

constexpr uint16_t attributeIndexData = 0x3C0;  // write: index, then data (flip-flop)
constexpr uint16_t attributeDataRead = 0x3C1;
constexpr uint16_t miscOutputWrite = 0x3C2;  // read: Input Status 0
constexpr uint16_t sequencerIndex = 0x3C4;
constexpr uint16_t sequencerData = 0x3C5;
constexpr uint16_t dacPixelMask = 0x3C6;
constexpr uint16_t dacReadIndex = 0x3C7;  // read: DAC state
constexpr uint16_t dacWriteIndex = 0x3C8;
constexpr uint16_t dacData = 0x3C9;
constexpr uint16_t featureControlRead = 0x3CA;
constexpr uint16_t miscOutputRead = 0x3CC;
constexpr uint16_t graphicsIndex = 0x3CE;
constexpr uint16_t graphicsData = 0x3CF;
constexpr uint16_t crtcIndex = 0x3D4;
constexpr uint16_t crtcData = 0x3D5;
constexpr uint16_t inputStatus1 = 0x3DA;  // write: Feature Control

constexpr uint16_t firstGeneral = 0x3C0;
constexpr uint16_t lastGeneral = 0x3CF;

// Tseng Labs.
constexpr uint16_t tsengSegmentSelect = 0x3CD;
constexpr uint16_t tsengHerculesCompatibility = 0x3BF;  // first half of the KEY
constexpr uint16_t tsengModeControl = 0x3D8;            // second half of the KEY (colour)

}  // namespace machine::vgaport
