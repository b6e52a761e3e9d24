// SPDX-License-Identifier: MIT
// The frame dump: one PNG per vertical retrace into a folder, frame_000001.png,
// frame_000002.png, ... Each file appears under its name when complete. A
// frame whose picture did not change since the previous one is the previous
// file's bytes again, not a new encoding. The dump stops at its first write
// error, which it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga/frame.h"

namespace frontend {

class FrameDump {
public:
    // Creates `folder` when it is missing; refuses one that holds frames
    // already, so that no run's frames are mixed with another's.
    bool open(const std::string& folder, std::string& error);
    bool isOpen() const { return !folder_.empty(); }
    // `changed`: the picture differs from the previous frame's.
    void frame(const machine::Frame& frame, bool changed);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    uint64_t count() const { return number_; }
    // Whether `path` names a file a dump into `folder` may write (a frame_NNNNNN.png there).
    static bool mayWrite(const std::string& folder, const std::string& path);

private:
    std::string folder_;
    uint64_t number_ = 0;
    std::vector<uint8_t> png_;  // the previous frame's file
    std::string error_;
};

}  // namespace frontend
