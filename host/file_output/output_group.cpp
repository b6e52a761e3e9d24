// SPDX-License-Identifier: MIT
#include "host/file_output/output_group.h"

#include <sys/stat.h>

#include "host/file_output/temporary_names.h"

namespace file_output {

// Holds a run's output files and folders so that they reach their targets together. create() and
// createFolder() claim a path by file identity, refuse one that is already claimed, and keep the
// writer object. commit() closes the files, checks files and folders, places them in three passes,
// and settles them only when all are placed; a failure while placing undoes the earlier ones in
// reverse. Whatever the outcome, the group is then emptied. The list of folders already swept for
// leftovers is not emptied, so one group sweeps a folder once.
void OutputGroup::removeStaleTemporaries(const std::string& folder) {
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    FileIdentity identity{st.st_dev, st.st_ino, {}};
    for (const FileIdentity& done : cleaned_)
        if (done == identity) return;
    cleaned_.push_back(identity);
    file_output::removeStaleTemporaries(folder);
}

// The claim is recorded before any temporary is made. It stays when the creation that follows
// fails, and when leaveOut() drops the file, so the same path is refused until abandon() clears
// the claims.
bool OutputGroup::claim(const std::string& what, const std::string& path, Accept accept, std::string& error) {
    FileIdentity identity;
    std::string folder;
    if (!identifyTarget(path, accept, identity, error, &folder)) return false;
    for (const Claim& c : claims_) {
        if (c.identity == identity) {
            // The same spelling twice reads "a.txt is given for both --ansi and --trace"; two
            // spellings of one file read "./a.txt and a.txt are one file, given for both ...".
            error = (c.path == path ? path + " is given" : path + " and " + c.path + " are one file, given") +
                    " for both " + c.what + " and " + what + "; give each output its own file";
            return false;
        }
    }
    claims_.push_back({what, path, identity});
    removeStaleTemporaries(folder);
    // A folder output's temporary folder may also be inside it.
    if (accept == Accept::folder) removeStaleTemporaries(path);
    return true;
}

OutputFile* OutputGroup::create(const std::string& what, const std::string& path, std::string& error, Accept accept) {
    if (!claim(what, path, accept, error)) return nullptr;
    auto file = std::make_unique<OutputFile>();
    // The writer joins the group only after its create() succeeded. On failure the unique_ptr
    // destroys it here.
    if (!file->create(path, error, accept)) return nullptr;
    files_.push_back(std::move(file));
    // The object lives on the heap, so this pointer survives growth of files_. It dangles after
    // leaveOut() on it, commit() or abandon().
    return files_.back().get();
}

OutputFolder* OutputGroup::createFolder(const std::string& what, const std::string& path, std::string& error) {
    if (!claim(what, path, Accept::folder, error)) return nullptr;
    auto folder = std::make_unique<OutputFolder>();
    if (!folder->create(path, error)) return nullptr;
    folders_.push_back(std::move(folder));
    return folders_.back().get();
}

// Goes by order of creation, files before folders, not by the time at which the errors happened.
std::string OutputGroup::firstError() const {
    for (const auto& f : files_) {
        if (f->failed()) return f->error();
    }
    for (const auto& f : folders_) {
        if (f->failed()) return f->error();
    }
    return {};
}

bool OutputGroup::commitAll(std::string& error) {
    // Every temporary complete...
    bool ok = true;
    for (auto& f : files_) {
        std::string e;
        // Closing goes on after a failure, but only the first failure's message is kept.
        if (!f->close(e) && ok) {
            error = e;
            ok = false;
        }
    }
    // ...and every folder still where it was, before anything is renamed.
    for (auto& f : files_) ok = ok && f->check(error);
    // The && skips the remaining checks once something failed, so a later check cannot overwrite
    // the first error.
    for (auto& f : folders_) ok = ok && f->check(error);
    if (!ok) return false;

    // Renames that can be put back first; a file on a file system that cannot
    // exchange two files replaces its old one for good, so those come last.
    std::vector<OutputFile*> placed, deferred;
    std::vector<OutputFolder*> placedFolders;
    // Appends to the message that the failed place() left in `error`, so it must run after that
    // call. An undo() that returns false puts its path on the list of files that stay replaced.
    auto undoAll = [&]() {
        std::vector<std::string> kept;
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            if (!(*it)->undo()) kept.push_back((*it)->path());
        for (auto it = placedFolders.rbegin(); it != placedFolders.rend(); ++it)
            if (!(*it)->undo()) kept.push_back((*it)->path());
        if (kept.empty()) {
            error += "; nothing was replaced";
        } else {
            error += "; replaced nonetheless, as their file systems could not put the old files back:";
            for (const std::string& k : kept) error += " " + k;
        }
    };
    for (auto& f : files_) {
        // With true, place() can succeed without moving the file. A placement still at none then
        // sends it to the last pass, unless the output writes in place and has nothing to rename.
        if (!f->place(error, true)) {
            undoAll();
            return false;
        }
        (f->placement() == Placement::none && !f->writesInPlace() ? deferred : placed).push_back(f.get());
    }
    for (auto& f : folders_) {
        if (!f->place(error)) {
            undoAll();
            return false;
        }
        placedFolders.push_back(f.get());
    }
    for (OutputFile* f : deferred) {
        if (!f->place(error)) {
            undoAll();
            return false;
        }
        placed.push_back(f);
    }
    // Settling gives up what undo() would need, so it waits until no place() can fail any more.
    for (auto& f : files_) f->settle();
    for (auto& f : folders_) f->settle();
    return true;
}

bool OutputGroup::commit(std::string& error) {
    bool ok = commitAll(error);
    abandon();
    return ok;
}

void OutputGroup::abandon() {
    for (auto& f : files_) f->abandon();
    for (auto& f : folders_) f->abandon();
    files_.clear();
    folders_.clear();
    claims_.clear();
}

void OutputGroup::leaveOut(OutputFile* file) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].get() == file) {
            files_[i]->abandon();
            files_.erase(files_.begin() + static_cast<long>(i));
            return;
        }
    }
}

// An early return skips commit(), so no temporary is renamed. An empty list commits nothing and
// returns true.
bool writeFiles(const std::vector<FileContents>& files, std::string& error) {
    OutputGroup group;
    for (const FileContents& f : files) {
        OutputFile* out = group.create(f.what, f.path, error);
        if (out == nullptr) return false;
        if (!out->write(f.bytes, f.size)) {
            error = out->error();
            return false;
        }
    }
    return group.commit(error);
}

}  // namespace file_output
