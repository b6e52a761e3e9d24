// SPDX-License-Identifier: MIT
#include "machine/config.h"

#include <cstring>
#include <string>

#include "machine/name_list.h"

namespace machine {
namespace {
struct Named {
    VideoCard card;
    const char* name;
};
constexpr Named cards[] = {
    {VideoCard::paradise, "paradise"}, {VideoCard::trident, "trident"}, {VideoCard::et3000, "et3000"},
    {VideoCard::et4000, "et4000"},     {VideoCard::vesa, "vesa"},       {VideoCard::vga, "vga"},
};
}  // namespace

const char* videoCardName(VideoCard card) {
    for (const Named& n : cards) {
        if (n.card == card) return n.name;
    }
    return "?";
}

bool videoCardByName(const char* name, VideoCard& card) {
    for (const Named& n : cards) {
        if (std::strcmp(n.name, name) == 0) {
            card = n.card;
            return true;
        }
    }
    return false;
}

const char* videoCardNames() {
    static const std::string names = nameList(cards, [](const Named& n) { return n.name; });
    return names.c_str();
}

uint32_t installedMemoryBytes(const VideoConfig& video) {
    constexpr uint32_t et3000MostBytes = 512 * 1024;
    if (video.card == VideoCard::et3000 && video.memoryBytes > et3000MostBytes) return et3000MostBytes;
    return video.memoryBytes;
}

}  // namespace machine
