// SPDX-License-Identifier: MIT
// Command-line options declared once, as data: each option's name, the value
// it takes, its help text and what it does with the value. The parser and the
// help text are both made from the same table, so they cannot drift apart.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace options {

enum class Takes {
    nothing,   // a flag: --headless
    value,     // any text: --video CARD, --ramp FROM:TO
    fileName,  // a file or folder name: not empty, and not the next option forgotten its value
};

struct Option {
    // {name, valueName, takes, help, apply}, alias and stops optional: a
    // constructor, since an aggregate written so draws -Wmissing-field-initializers.
    Option(std::string name, std::string valueName, Takes takes, std::string help,
           std::function<std::string(const std::string& value)> apply, std::string alias = {}, bool stops = false)
        : name(std::move(name)),
          valueName(std::move(valueName)),
          takes(takes),
          help(std::move(help)),
          apply(std::move(apply)),
          alias(std::move(alias)),
          stops(stops) {}

    std::string name;       // "--video"
    std::string valueName;  // "CARD" as the help shows it; empty for a flag
    Takes takes = Takes::nothing;
    std::string help;  // wrapped under the option; "\n" starts a new line
    // Takes the value (empty for a flag); returns what is wrong with it, or
    // an empty text when it was taken.
    std::function<std::string(const std::string& value)> apply;
    std::string alias;   // another spelling, "-h"
    bool stops = false;  // the rest of the command line is not read (--help)
};

struct Group {
    std::string heading;  // "The machine:"; empty for none
    std::vector<Option> options;
    std::string note;  // a paragraph after the group's options, indented by two
};

// Reads `args` (without argv[0]) against the table: "--name VALUE",
// "--name=VALUE", flags. An argument that is no option goes to `positional`,
// which returns what is wrong with it (empty when taken). Returns the first
// error, or an empty text.
// The routine of an option whose value is kept as it is given (a file name).
std::function<std::string(const std::string&)> into(std::string& target);

// -h, --help: sets `asked` and stops reading the command line.
Option helpOption(bool& asked);

std::string parse(const std::vector<Group>& table, const std::vector<std::string>& args,
                  const std::function<std::string(const std::string&)>& positional);

// The table as help text: each option's name and value at two columns, its
// help from column 24 (or on the next line when the name is longer), every
// line at most 80 columns.
std::string help(const std::vector<Group>& table);

// `text` wrapped to 80 columns, each line starting with `indent` spaces (the
// first with `firstLine` when given); "\n" in the text starts a new line.
std::string wrap(const std::string& text, size_t indent, const std::string& firstLine = "");

}  // namespace options
