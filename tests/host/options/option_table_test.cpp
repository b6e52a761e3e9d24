// SPDX-License-Identifier: MIT
// The option table: one declaration gives both the parser and the help text.
#include <gtest/gtest.h>

#include "host/options/option_table.h"

using options::Group;
using options::Takes;

namespace {

// Checks one small option table from both sides: what the parser makes of an argument list, and
// how the help text is laid out. table() builds the options around a Taken whose members their
// callbacks fill, and parse() adds a callback that collects the arguments belonging to no option.
// Callbacks and parser alike hand back an error string, empty for success. The table keeps
// references into the Taken, so the Taken has to outlive it.
struct Taken {
    std::string colour, file;
    bool flag = false;
    std::vector<std::string> rest;
};

std::vector<Group> table(Taken& t) {
    // s is itself a reference, so the returned lambda refers to the member of t and not to a local
    // of into; it stays valid after into returns.
    auto into = [](std::string& s) {
        return [&s](const std::string& v) {
            s = v;
            return std::string();
        };
    };
    return {{"Things:",
             {{"--colour", "NAME", Takes::value, "a colour", into(t.colour)},
              {"--file", "FILE", Takes::fileName, "a file", into(t.file)},
              {"--flag", "", Takes::nothing, "a flag",
               [&t](const std::string&) {
                   t.flag = true;
                   return std::string();
               }},
              {"--a-rather-long-option-name", "WITH-A-VALUE", Takes::value,
               "a help text long enough that it has to be wrapped onto a second line of its own\nand a forced one",
               into(t.colour)}},
             "a note"}};
}

std::string parse(Taken& t, std::vector<std::string> args) {
    return options::parse(table(t), args, [&t](const std::string& a) {
        t.rest.push_back(a);
        return std::string();
    });
}

}  // namespace

TEST(OptionTable, ParsesEachFormAndRefusesWhatDoesNotFit) {
    Taken t;
    EXPECT_EQ(parse(t, {"--colour", "red", "--file=a.txt", "--flag", "out"}), "");
    EXPECT_EQ(t.colour, "red");
    EXPECT_EQ(t.file, "a.txt");
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.rest, std::vector<std::string>{"out"});
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--colour"}, "option --colour needs a value"},
        {{"--flag=1"}, "option --flag takes no value"},
        {{"--file="}, "option --file needs a file name"},
        {{"--colour="}, ""},  // an empty value is the option's to judge
        {{"--file", "--flag"}, "option --file needs a file name, and \"--flag\" looks like an option"},
        {{"--nothing"}, "unknown option \"--nothing\"; see --help for the valid options"},
    };
    for (const Case& c : cases) {
        Taken u;
        std::string error = parse(u, c.args);
        // Only the beginning is compared, so a message may go on after the expected text. An empty
        // expectation would match any message this way, which is why the next check compares
        // emptiness too.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.args[0];
        EXPECT_EQ(error.empty(), c.error.empty()) << c.args[0];
    }
}

TEST(OptionTable, HelpListsEveryOptionWithinEightyColumns) {
    Taken t;
    std::string help = options::help(table(t));
    // rfind from position 0 can match only at the very start. Both help texts begin in column 24:
    // 2 + 13 characters + 9 spaces for --colour NAME, 2 + 11 + 11 for --file FILE.
    EXPECT_EQ(help.rfind("Things:\n  --colour NAME         a colour\n  --file FILE           a file\n", 0), 0u) << help;
    // A name too long for the column puts its help on the next line; "\n" breaks it.
    EXPECT_NE(help.find("  --a-rather-long-option-name WITH-A-VALUE\n                        a help text"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("own\n                        and a forced one\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  a note\n"), std::string::npos) << help;
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}
