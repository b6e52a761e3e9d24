// SPDX-License-Identifier: MIT
// The outputs of one run of a program, written together: no two on one file,
// and none renamed into place until every one of them was written without
// error. A failed run leaves every target as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/file_output/output_file.h"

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
    std::vector<Claim> claims_;
    std::vector<std::unique_ptr<OutputFile>> files_;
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
