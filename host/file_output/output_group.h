// SPDX-License-Identifier: MIT
// The outputs of one run of a program, written together: no two on one file,
// and none renamed into place until every one of them was written without
// error. A failed run leaves every target as it was: the commit renames only
// once every temporary is complete and every folder checked, and a rename
// that still fails puts back what the earlier ones replaced (or, where a
// file system cannot exchange two files, says which were replaced).
//
// Claiming a folder's first output removes the temporaries a process that is
// gone left there (temporary_names.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/file_output/output_file.h"
#include "host/file_output/output_folder.h"

namespace file_output {

class OutputGroup {
public:
    // Claims `path` for the output called `what` (an option such as "--wav",
    // or a role such as "the palette"): false, naming both, when an earlier
    // claim is the same file; false when the path cannot be an output.
    bool claim(const std::string& what, const std::string& path, Accept accept, std::string& error);
    // Claims `path` and creates its temporary file; nullptr with the error.
    OutputFile* create(const std::string& what, const std::string& path, std::string& error,
                       Accept accept = Accept::regularFile);
    // Claims the folder `path` and creates its temporary folder; nullptr with the error.
    OutputFolder* createFolder(const std::string& what, const std::string& path, std::string& error);

    // The first write error of any output, or empty.
    std::string firstError() const;
    // Closes every output; renames them all into place only when all were
    // written without error, else removes every temporary file. Returns false
    // with the first error.
    bool commit(std::string& error);
    void abandon();
    // Removes one output from the group, its temporary file with it; its
    // target stays as it was.
    void leaveOut(OutputFile* file);

private:
    struct Claim {
        std::string what;
        std::string path;
        FileIdentity identity;
    };
    void removeStaleTemporaries(const std::string& folder);
    bool commitAll(std::string& error);

    std::vector<Claim> claims_;
    std::vector<std::unique_ptr<OutputFile>> files_;
    std::vector<std::unique_ptr<OutputFolder>> folders_;
    std::vector<FileIdentity> cleaned_;  // the folders whose leftovers were removed
};

// A whole file's bytes, for programs that make their outputs in memory.
struct FileContents {
    std::string what;  // how messages name it
    std::string path;
    const void* bytes;
    size_t size;
};

// Writes every file through one OutputGroup: all or none of them.
bool writeFiles(const std::vector<FileContents>& files, std::string& error);

}  // namespace file_output
