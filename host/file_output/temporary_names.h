// SPDX-License-Identifier: MIT
// The names of the temporary files and folders the writers make beside their
// targets, NAME[.ROLE].loader-PID-RANDOM.part, and the removal of those that a
// process which is gone left behind (a run killed with SIGKILL, a power cut).
//
// The name carries the writer's process ID, so that a later run can tell a
// leftover from a temporary of a run still going on; the writer also holds an
// flock(2) on each of its temporaries while it writes, which ends with its
// process however it ends, so that a process ID seen from another PID
// namespace (a container sharing the folder) is never taken for a dead one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace file_output {

// The folder part of `path` ("." for a bare name) and the name in it.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// A fresh name for a temporary of `name` (a file's name, no folder), with
// `role` when one target has several (the video's "video" and "audio"
// scratch files). It fits NAME_MAX however long `name` is: NAME is cut short.
std::string temporaryName(const std::string& name, const std::string& role = "");

// The process that made the temporary called `name`, or 0 when the name is
// not one of ours.
pid_t temporaryOwner(const std::string& name);

// Removes from `folder` the temporaries of processes that are gone: regular
// files, and folders of regular files (a frame dump's). Anything else with
// such a name (a symlink, a folder holding folders) is left alone. Returns
// the names removed.
std::vector<std::string> removeStaleTemporaries(const std::string& folder);

}  // namespace file_output
