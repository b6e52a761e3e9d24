#include "machine/config.h"

#include <cstring>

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

const char* videoCardNames() { return "paradise, trident, et3000, et4000, vesa, vga"; }

}  // namespace machine
