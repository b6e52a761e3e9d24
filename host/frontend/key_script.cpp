// SPDX-License-Identifier: MIT
#include "host/frontend/key_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace frontend {
namespace {

// Turns script text into a time-ordered list of key presses and releases. The text is split at
// commas, and each item is checked in full before its events are appended. The first bad item ends
// the parse with a message and an empty list. Times and hold lengths go through the same strict
// number reader, which the header also offers to other callers.
std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

const std::string secondsRange = "a number of seconds from 0 to 1000000000";

// Empty parts are kept, so "a,,b" gives three parts and an empty text gives one empty part; the
// callers rely on this to report stray separators. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// One item; appends its presses and releases or returns what is wrong.
std::string parseItem(std::string_view item, const KeyNames& names, std::vector<ScriptedKey>& out) {
    if (item.empty()) {
        return "the key script has an empty item (a doubled or trailing comma); each item is "
               "KEY[+KEY...][:hold=SECONDS]@TIME";
    }
    size_t at = item.rfind('@');
    if (at == std::string_view::npos) {
        return "key script item " + quoted(item) + " has no @TIME (for example esc@3.5)";
    }
    double seconds = 0;
    std::string_view timeText = item.substr(at + 1);
    if (!parseSeconds(timeText, seconds)) {
        return "key script item " + quoted(item) + ": time " + quoted(timeText) + " is not " + secondsRange;
    }
    std::string_view keysText = item.substr(0, at);
    machine::Nanoseconds hold = tapLengthNs;
    size_t colon = keysText.find(':');
    if (colon != std::string_view::npos) {
        std::string_view modifier = keysText.substr(colon + 1);
        keysText = keysText.substr(0, colon);
        constexpr std::string_view holdPrefix = "hold=";
        double holdSeconds = 0;
        // The prefix test must come first: substr throws when its start lies past the end, as it
        // would for a modifier shorter than "hold=".
        if (modifier.substr(0, holdPrefix.size()) != holdPrefix ||
            !parseSeconds(modifier.substr(holdPrefix.size()), holdSeconds) || holdSeconds <= 0) {
            return "key script item " + quoted(item) + ": " + quoted(modifier) +
                   " is not hold=SECONDS with SECONDS above 0 and at most 1000000000";
        }
        hold = machine::secondsToNs(holdSeconds);
    }
    std::vector<machine::KeyCode> chord;
    for (std::string_view name : split(keysText, '+')) {
        if (name.empty()) {
            return "key script item " + quoted(item) + ": unknown key \"\" (no key " +
                   (keysText.empty() ? "before @" : "beside a +") + "); valid keys are: " + names.validNames;
        }
        std::optional<machine::KeyCode> key = names.find(name);
        if (!key) {
            return "key script item " + quoted(item) + ": unknown key " + quoted(name) +
                   "; valid keys are: " + names.validNames;
        }
        chord.push_back(*key);
    }
    // The chord has at least one key here, since an empty key text splits into one empty name and
    // is refused above; size() - 1 therefore cannot wrap.
    machine::Nanoseconds start = machine::secondsToNs(seconds);
    machine::Nanoseconds lastPress = start + chordStaggerNs * (chord.size() - 1);
    for (size_t i = 0; i < chord.size(); ++i) { out.push_back({start + chordStaggerNs * i, chord[i], true}); }
    // The hold counts from the last press. For lshift+down@0 the presses fall at 0 and 5 ms, then
    // down is released at 105 ms and lshift at 110 ms.
    for (size_t i = 0; i < chord.size(); ++i) {
        out.push_back({lastPress + hold + chordStaggerNs * i, chord[chord.size() - 1 - i], false});
    }
    return {};
}

}  // namespace

bool parseSeconds(std::string_view text, double& seconds) {
    // strtod also reads signs, exponents, hexadecimal and "inf"/"nan": seconds are plain decimals.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
    // strtod needs a terminated string, which a view does not promise.
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(s.c_str(), &end);
    // The end check refuses text that is only partly a number, such as "1.2.3", and a lone ".". On
    // failure the caller's value is left untouched.
    if (end != s.c_str() + s.size() || errno != 0 || !(value >= 0 && value <= maxSeconds)) return false;
    seconds = value;
    return true;
}

KeyScript parseKeyScript(std::string_view text, const KeyNames& names) {
    KeyScript script;
    if (text.empty()) {
        script.error = "the key script is empty (for example --keys esc@3.5)";
        return script;
    }
    for (std::string_view item : split(text, ',')) {
        script.error = parseItem(item, names, script.keys);
        if (!script.error.empty()) {
            // Events of earlier, valid items are dropped too, so a script is taken whole or not at
            // all.
            script.keys.clear();
            return script;
        }
    }
    std::stable_sort(script.keys.begin(), script.keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.time < b.time; });
    return script;
}

}  // namespace frontend
