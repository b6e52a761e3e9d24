// SPDX-License-Identifier: MIT
// What reading a user's asset found: an error that says what is wrong and
// what would be valid, or notes on what the conversion did.
#pragma once

#include <string>
#include <vector>

namespace assetkit {

struct ImportReport {
    std::string error;               // empty when the asset was taken
    std::vector<std::string> notes;  // what was converted, dropped or is worth knowing
    bool ok() const { return error.empty(); }
};

}  // namespace assetkit
