// SPDX-License-Identifier: MIT
// The frame dump: one PNG per vertical retrace into a folder, frame_000001.png,
// frame_000002.png, ... The files go into a temporary folder of the run's
// output group and appear when the group commits (file_output/output_folder.h):
// a failed run, a full disk, leaves none. A frame whose picture did not
// change since the previous one is the previous file's bytes again, not a new
// encoding. The dump stops at its first write error, which it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"
#include "machine/vga/frame.h"

namespace frontend {

class FrameDump {
public:
    // Claims `folder` in `group` (made when missing, at the commit); refuses
    // one that holds frames already, so that no run's frames are mixed with
    // another's.
    bool open(file_output::OutputGroup& group, const std::string& folder, std::string& error);
    bool isOpen() const { return folder_ != nullptr; }
    // `changed`: the picture differs from the previous frame's.
    void frame(const machine::Frame& frame, bool changed);
    bool failed() const { return folder_ && folder_->failed(); }
    std::string error() const { return folder_ ? folder_->error() : std::string(); }
    uint64_t count() const { return number_; }
    // Whether `path` names a file a dump into `folder` may write (a frame_NNNNNN.png there).
    static bool mayWrite(const std::string& folder, const std::string& path);
    // The group committed or abandoned the folder.
    void close() { folder_ = nullptr; }

private:
    file_output::OutputFolder* folder_ = nullptr;
    uint64_t number_ = 0;
    std::vector<uint8_t> png_;  // the previous frame's file
};

}  // namespace frontend
