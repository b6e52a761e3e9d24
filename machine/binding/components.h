// SPDX-License-Identifier: MIT
// Platform components: code that a program reaches through the machine but
// that is not the program's own, such as the FM music driver whose image the
// loader carries. Installing them gives their entry stubs' callback numbers
// to the machine.
#pragma once

#include "machine/machine.h"

namespace platform {

void installComponents(machine::Machine& machine);

}  // namespace platform
