// SPDX-License-Identifier: MIT
#include "machine/keyboard/scan_codes.h"

namespace machine {
namespace {
constexpr uint8_t fakeLeftShift = 0x2A;
constexpr uint8_t printScreenCode = 0x37;
constexpr uint8_t breakCode = 0x46;  // Ctrl+Pause sends Scroll Lock's code behind E0
// Pause: E1 and Ctrl's make, Num Lock's make, then E1 and both breaks, all at
// once on the press.
// Ctrl+Pause: Scroll Lock's make and break behind E0, both on the press.
constexpr uint8_t breakSequence[] = {scanPrefixE0, breakCode, scanPrefixE0, breakCode | scanBreakBit};
constexpr uint8_t pauseSequence[] = {scanPrefixE1, 0x1D, 0x45, scanPrefixE1, 0x9D, 0xC5};

ScanBytes plain(KeyCode key, bool release) {
    ScanBytes out;
    if (isExtended(key)) out.add(scanPrefixE0);
    out.add(static_cast<uint8_t>(makeCode(key) | (release ? scanBreakBit : 0)));
    return out;
}
}  // namespace

ScanBytes pressBytes(KeyCode key, HeldModifiers held) {
    ScanBytes out;
    if (key == keyPause) {
        if (held.ctrl) {
            for (uint8_t b : breakSequence) out.add(b);
        } else {
            for (uint8_t b : pauseSequence) out.add(b);
        }
        return out;
    }
    if (key == keyPrintScreen) {
        if (held.alt) {
            out.add(static_cast<uint8_t>(keySysRq));
        } else {
            if (!held.shift && !held.ctrl) {
                out.add(scanPrefixE0);
                out.add(fakeLeftShift);
            }
            out.add(scanPrefixE0);
            out.add(printScreenCode);
        }
        return out;
    }
    return plain(key, false);
}

ScanBytes releaseBytes(KeyCode key, HeldModifiers held) {
    ScanBytes out;
    if (key == keyPause) return out;
    if (key == keyPrintScreen) {
        if (held.alt) {
            out.add(static_cast<uint8_t>(keySysRq | scanBreakBit));
        } else {
            out.add(scanPrefixE0);
            out.add(printScreenCode | scanBreakBit);
            if (!held.shift && !held.ctrl) {
                out.add(scanPrefixE0);
                out.add(fakeLeftShift | scanBreakBit);
            }
        }
        return out;
    }
    return plain(key, true);
}

ScanBytes repeatBytes(KeyCode key, HeldModifiers held) {
    ScanBytes out;
    if (key == keyPause) return out;
    if (key == keyPrintScreen) {
        // The fake shift goes out once, with the first make.
        if (held.alt) {
            out.add(static_cast<uint8_t>(keySysRq));
        } else {
            out.add(scanPrefixE0);
            out.add(printScreenCode);
        }
        return out;
    }
    return plain(key, false);
}

}  // namespace machine
