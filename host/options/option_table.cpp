// SPDX-License-Identifier: MIT
#include "host/options/option_table.h"

namespace options {
namespace {

// Both limits count bytes, so a character that takes several bytes in UTF-8 uses up several
// columns of the line.
constexpr size_t width = 80;
constexpr size_t helpColumn = 24;

// Gives the first match in table order, or null. The pointer goes into `table` and holds only
// while the table is unchanged. The alias is compared only when there is one: otherwise an empty
// argument would match the first option without an alias.
const Option* find(const std::vector<Group>& table, const std::string& name) {
    for (const Group& g : table) {
        for (const Option& o : g.options) {
            if (o.name == name || (!o.alias.empty() && o.alias == name)) return &o;
        }
    }
    return nullptr;
}

}  // namespace

// The returned function holds a reference, so `target` must outlive the table it is put in. It
// accepts any text, and when an option is repeated the last value stays.
std::function<std::string(const std::string&)> into(std::string& target) {
    return [&target](const std::string& value) {
        target = value;
        return std::string();
    };
}

Option helpOption(bool& asked) {
    return {"--help", "", Takes::nothing, "this text",
            [&asked](const std::string&) {
                asked = true;
                return std::string();
            },
            "-h", true};
}

// Options take effect as they are read: when a later argument is wrong, the earlier ones have
// already been applied.
std::string parse(const std::vector<Group>& table, const std::vector<std::string>& args,
                  const std::function<std::string(const std::string&)>& positional) {
    size_t next = 0;
    while (next < args.size()) {
        const std::string& arg = args[next++];
        // The whole argument is looked up here, so a short alias counts only when it stands alone:
        // "-h" is an option, but "-h=1" goes to `positional`, as does an unknown "-x". Anything
        // that starts with "--" is treated as an option, known or not.
        if (arg.rfind("--", 0) != 0 && !find(table, arg)) {
            std::string error = positional(arg);
            if (!error.empty()) return error;
            continue;
        }
        // Only the first "=" splits, so "--name=a=b" gives the value "a=b". Without one, `substr`
        // up to npos takes the whole argument.
        size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const Option* o = find(table, name);
        if (o == nullptr) return "unknown option \"" + name + "\"; see --help for the valid options";
        std::string value;
        if (o->takes == Takes::nothing) {
            if (eq != std::string::npos) return "option " + name + " takes no value";
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (next < args.size()) {
            // The next argument is taken whatever it looks like; only the file name check below
            // turns away one that starts with "-".
            value = args[next++];
        } else {
            return "option " + name + " needs a value";
        }
        if (o->takes == Takes::fileName) {
            if (value.empty()) return "option " + name + " needs a file name";
            if (value[0] == '-') {
                return "option " + name + " needs a file name, and \"" + value +
                       "\" looks like an option (for a file of that name write ./" + value + ")";
            }
        }
        std::string error = o->apply(value);
        if (!error.empty()) return error;
        if (o->stops) return "";
    }
    return "";
}

// Fills each line greedily. Runs of spaces shrink to one, and a word too long for a line stays
// whole and runs past the edge.
std::string wrap(const std::string& text, size_t indent, const std::string& firstLine) {
    std::string out, line = firstLine.empty() ? std::string(indent, ' ') : firstLine;
    size_t lineStart = line.size();  // where the line's own words begin
    auto endLine = [&] {
        out += line + "\n";
        line.assign(indent, ' ');
        lineStart = indent;
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        if (!word.empty()) {
            // With 70 characters on the line, a word of 9 still fits (70 + 1 + 9 = 80) and one of
            // 10 moves down. A line without words of its own is never ended here, so a long word
            // leaves no blank line before it.
            if (line.size() > lineStart && line.size() + 1 + word.size() > width) endLine();
            line += (line.size() > lineStart ? " " : "") + word;
        }
        if (end < text.size() && text[end] == '\n') endLine();
        start = end + 1;
    }
    return out + line + "\n";
}

std::string help(const std::vector<Group>& table) {
    std::string out;
    for (const Group& g : table) {
        // A group with a heading stands apart; one without goes on the one before.
        if (!g.heading.empty()) out += (out.empty() ? "" : "\n") + g.heading + "\n";
        for (const Option& o : g.options) {
            std::string head = "  " + o.name;
            if (!o.alias.empty()) head = "  " + o.alias + ", " + o.name;
            if (!o.valueName.empty()) head += " " + o.valueName;
            if (o.help.empty()) {
                // At least two spaces must separate the columns: a head of 22 characters still
                // shares its line with the help, one of 23 gets its own. This test also keeps the
                // subtraction below from going under zero. "  --video CARD" is 14 long and gets 10
                // spaces.
                out += head + "\n";
            } else if (head.size() + 2 > helpColumn) {
                out += head + "\n" + wrap(o.help, helpColumn);
            } else {
                out += wrap(o.help, helpColumn, head + std::string(helpColumn - head.size(), ' '));
            }
        }
        if (!g.note.empty()) out += wrap(g.note, 2);
    }
    return out;
}

}  // namespace options
