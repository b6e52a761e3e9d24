// SPDX-License-Identifier: MIT
// An output that is a folder of files (the frame dump), written as an
// OutputFile is: the files go into a temporary folder, created exclusively
// under a fresh name, and appear under the target only when the run commits.
//
// - A target folder that is not there yet is made by renaming the temporary
//   folder, made beside it, to its name: all the files appear at once.
// - A target folder that exists keeps what it holds; the temporary folder is
//   made inside it and its files are moved out into it at the commit, each
//   refusing to replace a file of its name (renameat2 RENAME_NOREPLACE).
// - Abandoned or failed (a full disk), it removes its files and the
//   temporary folder, and the target is as it was: a later run into it is
//   not taken for a second run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace file_output {

class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();  // abandons an uncommitted folder
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Checks `path` (a folder, or a name whose folder exists) and creates the
    // temporary folder.
    bool create(const std::string& path, std::string& error);
    // Writes a whole new file called `name` into the folder; false, keeping
    // the first error, when it cannot.
    bool writeFile(const std::string& name, const void* bytes, size_t count);
    bool failed() const { return !error_.empty(); }
    // "cannot write PATH/NAME: REASON", empty while nothing failed.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporary_; }
    size_t fileCount() const { return names_.size(); }

    // The steps of a commit, as OutputFile's: check() that the folders are
    // still where they were; place() the files (undoable); undo() puts them
    // back into the temporary folder; settle() removes it.
    bool check(std::string& error) const;
    bool place(std::string& error);
    bool undo();
    void settle();
    bool commit(std::string& error);
    void abandon();

private:
    std::string path_;        // as the user gave it
    std::string parent_;      // where the temporary folder is: the target itself, or the folder it will be in
    std::string targetName_;  // the target's name in parent_, when it is not there yet
    std::string temporaryName_;
    std::string temporary_;   // parent_/temporaryName_
    int parentFd_ = -1;       // O_PATH
    int temporaryFd_ = -1;    // O_RDONLY, flock'ed while it is written
    bool inside_ = false;     // the target existed: its files are moved into it
    std::vector<std::string> names_;  // the files written
    size_t moved_ = 0;        // how many were moved into the target by place()
    bool renamed_ = false;    // the temporary folder became the target
    std::string error_;
};

}  // namespace file_output
