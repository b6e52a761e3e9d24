// SPDX-License-Identifier: MIT
#include "host/file_output/output_group.h"

namespace file_output {

bool OutputGroup::claim(const std::string& what, const std::string& path, Accept accept, std::string& error) {
    FileIdentity identity;
    if (!identifyTarget(path, accept, identity, error)) return false;
    for (const Claim& c : claims_) {
        if (c.identity == identity) {
            error = (c.path == path ? path + " is given" : path + " and " + c.path + " are one file, given") +
                    " for both " + c.what + " and " + what + "; give each output its own file";
            return false;
        }
    }
    claims_.push_back({what, path, identity});
    return true;
}

OutputFile* OutputGroup::create(const std::string& what, const std::string& path, std::string& error, Accept accept) {
    if (!claim(what, path, accept, error)) return nullptr;
    auto file = std::make_unique<OutputFile>();
    if (!file->create(path, error, accept)) return nullptr;
    files_.push_back(std::move(file));
    return files_.back().get();
}

std::string OutputGroup::firstError() const {
    for (const auto& f : files_) {
        if (f->failed()) return f->error();
    }
    return {};
}

bool OutputGroup::commit(std::string& error) {
    bool ok = true;
    for (auto& f : files_) {
        std::string e;
        if (!f->close(e) && ok) {
            error = e;
            ok = false;
        }
    }
    if (!ok) {
        abandon();
        return false;
    }
    for (auto& f : files_) {
        std::string e;
        if (!f->commit(e) && ok) {
            error = e;
            ok = false;
        }
    }
    files_.clear();
    claims_.clear();
    return ok;
}

void OutputGroup::abandon() {
    for (auto& f : files_) f->abandon();
    files_.clear();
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
