// SPDX-License-Identifier: MIT
// The loader program as the shell sees it: command line in, exit status out.
#pragma once

#include <string>
#include <vector>

namespace frontend {

int loaderMain(const std::vector<std::string>& arguments);  // without argv[0]

}  // namespace frontend
