#include "machine/keyboard/keyboard.h"

#include "machine/machine.h"

namespace machine {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

}  // namespace machine
