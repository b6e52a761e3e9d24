// SPDX-License-Identifier: MIT
// The names of a table's entries, comma-separated ("386, 486, pentium"): the
// list a message gives of what may be asked for.
#pragma once

#include <string>

namespace machine {

template <typename Table, typename NameOf>
std::string nameList(const Table& table, NameOf nameOf) {
    std::string list;
    for (const auto& entry : table) {
        if (!list.empty()) list += ", ";
        list += nameOf(entry);
    }
    return list;
}

}  // namespace machine
