// SPDX-License-Identifier: MIT
// The lists of names the command line offers are made from the tables the
// names are looked up in: every listed name is found, and nothing else is.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/config.h"

namespace {

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

TEST(ConfigNames, EveryListedVideoCardIsFoundAndNamedBack) {
    const std::vector<std::string> names = split(machine::videoCardNames());
    EXPECT_EQ(names, (std::vector<std::string>{"paradise", "trident", "et3000", "et4000", "vesa", "vga"}));
    for (const std::string& name : names) {
        machine::VideoCard card{};
        ASSERT_TRUE(machine::videoCardByName(name.c_str(), card)) << name;
        EXPECT_EQ(machine::videoCardName(card), name);
    }
    machine::VideoCard card{};
    EXPECT_FALSE(machine::videoCardByName("s3", card));
}

TEST(ConfigNames, EveryListedCpuIsFound) {
    const std::vector<std::string> names = split(machine::cpuProfileNames());
    EXPECT_EQ(names, (std::vector<std::string>{"386", "486", "pentium"}));
    for (const std::string& name : names) {
        const machine::CpuProfile* cpu = machine::cpuProfileByName(name.c_str());
        ASSERT_NE(cpu, nullptr) << name;
        EXPECT_EQ(cpu->name, name);
    }
    EXPECT_EQ(machine::cpuProfileByName("286"), nullptr);
}

}  // namespace
