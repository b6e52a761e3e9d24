// SPDX-License-Identifier: MIT
#include "host/frontend/window_picture.h"

#include <cstring>

#include "host/frontend/pixel_repeat.h"

namespace frontend {
namespace {

// Shows the machine's pictures in an SDL window in one of two ways. open() prefers a renderer that
// draws on graphics hardware, and otherwise tries the window's surface in plain memory; renderer_
// stays null in the second case, and draw() chooses by that. Both ways ask placePicture() where
// the picture goes and remember the place, to know when the black borders need painting again. The
// surface way also compares each picture with the one before and, where it can, sends only the
// changed areas to the display.
constexpr unsigned glRendererName = 0x1F01;  // GL_RENDERER
constexpr int bytesPerPixel = 4;

// The OpenGL behind the renderer rasterises on the CPU.
bool drawsOnSoftwareGl(SDL_Renderer* renderer) {
    // Must be asked right after the renderer is made, while its GL context is current, since
    // glGetString answers for that context. A renderer that is neither software nor OpenGL, or
    // whose GL name cannot be read, counts as hardware.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const char* name = reinterpret_cast<const char*>(getString(glRendererName));
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(name, soft)) return true;
    }
    return false;
}

}  // namespace

WindowPicture::~WindowPicture() { close(); }

void WindowPicture::close() {
    // Textures go before the renderer that owns them, since destroying the renderer frees its
    // textures too. The window itself is left alone.
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (picture_) SDL_DestroyTexture(picture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    abandon();
}

void WindowPicture::abandon() {
    enlarged_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool WindowPicture::open(SDL_Window* window, Scaling scaling, std::string& why) {
    window_ = window;
    scaling_ = scaling;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // A driver asked for by hint is used as it is, even a software one, without the test below.
    if (asked && *asked) return useRenderer(SDL_CreateRenderer(window, -1, 0), why);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && !drawsOnSoftwareGl(renderer)) return useRenderer(renderer, why);
    // The renderer must be gone before the window's surface is fetched, as SDL does not allow both
    // on one window.
    if (renderer) SDL_DestroyRenderer(renderer);
    // The window's surface in plain memory, not one that SDL itself draws
    // through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window);
        return true;
    }
    // A video driver without window surfaces of its own (Wayland): the
    // software rasteriser after all, rather than no window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    return useRenderer(SDL_CreateRenderer(window, -1, 0), why);
}

bool WindowPicture::useRenderer(SDL_Renderer* renderer, std::string& why) {
    if (!renderer) {
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        why = std::string("cannot open a window") +
              (asked && *asked ? std::string(" with SDL_RENDER_DRIVER=") + asked : "") + ": " + SDL_GetError();
        return false;
    }
    renderer_ = renderer;
    SDL_RendererInfo info;
    accelerated_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    // SDL keeps this colour, so the later SDL_RenderClear() calls paint black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

void WindowPicture::draw(const PictureCache& picture) {
    const machine::Frame& frame = picture.frame();
    if (!window_ || frame.width <= 0 || frame.height <= 0) return;
    if (renderer_) drawWithRenderer(frame);
    else drawOnSurface(picture);
}

bool WindowPicture::ensureTexture(SDL_Texture*& texture, int& width, int& height, int wantWidth, int wantHeight,
                                  int access) {
    // Only the size is compared, not the access: picture_ is always asked for as streaming and
    // enlarged_ as a target. After a failure texture is null, so the next call tries again.
    if (texture && width == wantWidth && height == wantHeight) return true;
    if (texture) SDL_DestroyTexture(texture);
    // 0x00RRGGBB, the frame's own layout: nothing to convert.
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, access, wantWidth, wantHeight);
    width = texture ? wantWidth : 0;
    height = texture ? wantHeight : 0;
    return texture != nullptr;
}

void WindowPicture::drawWithRenderer(const machine::Frame& frame) {
    if (!ensureTexture(picture_, pictureWidth_, pictureHeight_, frame.width, frame.height,
                       SDL_TEXTUREACCESS_STREAMING)) {
        return;
    }
    SDL_UpdateTexture(picture_, nullptr, frame.pixels.data(), frame.width * bytesPerPixel);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &windowWidth, &windowHeight);
    PicturePlacement p = placePicture(windowWidth, windowHeight, frame.width, frame.height, scaling_);
    // SDL's software renderer keeps what it was given in the window's
    // surface: there the black around the picture is painted only when it
    // may have gone.
    if (accelerated_ || !bordersDrawn_ || !(p == placed_)) {
        // An accelerated renderer's buffer is undefined after a present, so there the clearing is
        // done for every picture.
        SDL_RenderClear(renderer_);
        bordersDrawn_ = true;
        placed_ = p;
    }
    SDL_Rect box{p.x, p.y, p.width, p.height};
    // Enlarging by whole numbers first keeps pixel edges sharp, and only the last step to the box
    // is smoothed: a 640-pixel row with repeatX 2 becomes 1280 wide, then is scaled to p.width.
    // Without render targets the picture is scaled smoothly in one step.
    bool twoSteps = p.linear && (p.repeatX > 1 || p.repeatY > 1) && SDL_RenderTargetSupported(renderer_) &&
                    ensureTexture(enlarged_, enlargedWidth_, enlargedHeight_, frame.width * p.repeatX,
                                  frame.height * p.repeatY, SDL_TEXTUREACCESS_TARGET);
    if (twoSteps) {
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer_, enlarged_, nullptr, &box);
    } else {
        SDL_SetTextureScaleMode(picture_, p.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, picture_, nullptr, &box);
    }
    SDL_RenderPresent(renderer_);
}

void WindowPicture::drawOnSurface(const PictureCache& picture) {
    const machine::Frame& frame = picture.frame();
    const machine::Frame& before = picture.previous();
    // Fetched each time: a resized window has a new one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    PicturePlacement p = placePicture(surface->w, surface->h, frame.width, frame.height, scaling_);
    if (p.width <= 0 || p.height <= 0) return;
    // The surface shows the frame before this one, in the same place: only
    // what changed needs drawing.
    bool whole = !bordersDrawn_ || !(p == placed_) || picture.generation() != drawnGeneration_ + 1 ||
                 before.width != frame.width || before.height != frame.height;
    // The comparison with previous() holds only for the very next picture. If 7 was drawn and 9
    // comes, previous() is 8, which the surface never showed, so whole is set; drawing 7 again
    // also sets it.
    drawnGeneration_ = picture.generation();
    if (whole) {
        SDL_FillRect(surface, nullptr, 0);
        bordersDrawn_ = true;
        placed_ = p;
    }
    SDL_Rect box{p.x, p.y, p.width, p.height};
    const bool sameFormat = surface->format->format == SDL_PIXELFORMAT_RGB888;
    const bool sharp = p.linear && (p.repeatX > 1 || p.repeatY > 1);
    // Pixels can be written straight into the surface when its layout matches and the scaling is
    // by whole numbers or sharp. Smooth scaling without whole repeats, or another pixel format,
    // goes through SDL below.
    if (sameFormat && (!p.linear || sharp)) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        // The pitch counts bytes and may be more than a row's pixels need. With a pitch of 5120,
        // p.x = 80 and p.y = 10, drawing starts at byte 51,200 + 320 = 51,520.
        auto* at = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                               static_cast<size_t>(p.y) * surface->pitch + p.x * bytesPerPixel);
        const size_t pitch = static_cast<size_t>(surface->pitch);
        if (sharp && !sharpScaler_.configuredFor(frame.width, frame.height, p.width, p.height, p.repeatX, p.repeatY)) {
            sharpScaler_.configure(frame.width, frame.height, p.width, p.height, p.repeatX, p.repeatY);
        }
        // Over the frame before, only what changed is written and sent to
        // the display (a palette step changes a third of the picture).
        changed_.clear();
        if (sharp && whole) sharpScaler_.scale(frame, at, pitch);
        else if (sharp) sharpScaler_.scaleChanged(frame, before, at, pitch, changed_);
        else if (whole) repeatPixels(frame, p.repeatX, p.repeatY, at, pitch);
        else repeatChangedPixels(frame, before, p.repeatX, p.repeatY, at, pitch, changed_);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        // Changed areas count from the picture's corner, the rectangles from the window's: with
        // p.x = 80, an area at x = 16 is sent as x = 96. With nothing changed, nothing is sent.
        rects_.clear();
        for (const ChangedArea& a : changed_) rects_.push_back({p.x + a.x, p.y + a.y, a.width, a.height});
        if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        return;
    }
    // This surface only points at the frame's pixels and copies none, so it is used and freed
    // within this call.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32,
                                           frame.width * bytesPerPixel, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    if (sameFormat) SDL_SoftStretchLinear(source, nullptr, surface, &box);  // smooth
    else SDL_BlitScaled(source, nullptr, surface, &box);  // nearest, converting to the display's format
    SDL_FreeSurface(source);
    if (whole) SDL_UpdateWindowSurface(window_);
    else SDL_UpdateWindowSurfaceRects(window_, &box, 1);
}

}  // namespace frontend
