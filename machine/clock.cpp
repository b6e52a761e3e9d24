// SPDX-License-Identifier: MIT
#include "machine/clock.h"

#include <cstring>
#include <string>

#include "machine/name_list.h"

namespace machine {
namespace {
// A 386DX at 33 MHz: LOOP takes 11 clocks (333 ns); a putPixel in compiled C is
// a few dozen instructions around its store.
constexpr CpuProfile profile386{"386", "386DX, 33 MHz", 1000, 250, 2600, 333, 40'000, 3'000};
// A 486DX2 at 66 MHz: LOOP takes 7 clocks (106 ns).
constexpr CpuProfile profile486{"486", "486DX2, 66 MHz", 1000, 90, 1200, 106, 15'000, 1'200};
// A Pentium at 100 MHz: LOOP takes 5 to 6 clocks (55 ns); video memory is still
// behind the ISA or local bus.
constexpr CpuProfile profilePentium{"pentium", "Pentium, 100 MHz", 1000, 40, 600, 55, 6'000, 500};
constexpr const CpuProfile* profiles[] = {&profile386, &profile486, &profilePentium};
}  // namespace

const CpuProfile& cpuProfile386() { return profile386; }
const CpuProfile& cpuProfile486() { return profile486; }
const CpuProfile& cpuProfilePentium() { return profilePentium; }

const CpuProfile* cpuProfileByName(const char* name) {
    for (const CpuProfile* p : profiles) {
        if (std::strcmp(p->name, name) == 0) return p;
    }
    return nullptr;
}

const char* cpuProfileNames() {
    static const std::string names = nameList(profiles, [](const CpuProfile* p) { return p->name; });
    return names.c_str();
}

}  // namespace machine
