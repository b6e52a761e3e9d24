// SPDX-License-Identifier: MIT
// The picture in the window, scaled as picture_placement.h says. On a real
// GPU SDL's accelerated renderer draws it through a texture. Where OpenGL
// would run on Mesa's software rasteriser (llvmpipe: a display without a GPU,
// Xvfb, a remote X server), which costs several times more CPU than the
// picture itself, the frame goes straight into the window's surface in
// memory instead, and only the picture's rectangle is sent to the display.
// The environment's SDL_RENDER_DRIVER, when set, is the user's choice of
// renderer and is taken as it is.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/frontend/picture_cache.h"
#include "host/frontend/picture_placement.h"
#include "host/frontend/pixel_repeat.h"
#include "host/frontend/sharp_scale.h"
#include "machine/vga/frame.h"

namespace frontend {

class WindowPicture {
public:
    WindowPicture() = default;
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    bool open(SDL_Window* window, Scaling scaling, std::string& why);
    // Draws the cache's frame and shows it.
    void draw(const PictureCache& picture);
    // The window lost what it showed (uncovered, resized): the next draw
    // paints all of it.
    void invalidate() { bordersDrawn_ = false; }
    // Destroys the textures and the renderer (before the window goes).
    void close();
    // Lets go of everything without asking the display (which is gone).
    void abandon();

private:
    bool useRenderer(SDL_Renderer* renderer, std::string& why);  // false with `why` for none
    void drawWithRenderer(const machine::Frame& frame);
    void drawOnSurface(const PictureCache& picture);
    bool ensureTexture(SDL_Texture*& texture, int& width, int& height, int wantWidth, int wantHeight, int access);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // none: the window's surface
    bool accelerated_ = false;          // the back buffer is new each frame: everything is drawn every time
    Scaling scaling_ = Scaling::integer;
    SDL_Texture* picture_ = nullptr;  // the frame as it is
    int pictureWidth_ = 0, pictureHeight_ = 0;
    SDL_Texture* enlarged_ = nullptr;  // the frame enlarged by whole factors
    int enlargedWidth_ = 0, enlargedHeight_ = 0;
    SharpScaler sharpScaler_;           // the same in one pass, on the surface path
    std::vector<ChangedArea> changed_;  // what a draw changed on the surface
    std::vector<SDL_Rect> rects_;
    PicturePlacement placed_;  // where the last frame went
    bool bordersDrawn_ = false;
    uint64_t drawnGeneration_ = 0;  // the cache's frame the surface shows
};

}  // namespace frontend
