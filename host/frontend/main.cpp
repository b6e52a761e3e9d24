// SPDX-License-Identifier: MIT
// The loader: builds the virtual PC from the command line and runs the
// program on it (see loader --help).
#include <string>
#include <vector>

#include "host/frontend/loader_main.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return frontend::loaderMain(arguments);
}
