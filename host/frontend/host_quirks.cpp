// SPDX-License-Identifier: MIT
#include "host/frontend/host_quirks.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "host/frontend/command_line.h"

namespace frontend {
namespace {

volatile bool lost = false;

// Looks up `name` in a library the process has already loaded.
void* loadedSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* symbol = dlsym(handle, name);
    dlclose(handle);  // still loaded: SDL holds its own reference
    return symbol;
}

constexpr const char* libX11 = "libX11.so.6";

extern "C" int onXError(Display*, XErrorEvent*) {
    lost = true;
    return 0;
}
extern "C" int onXIoError(Display*) {
    lost = true;
    return 0;
}
// Called by Xlib in place of exit() after a fatal I/O error (libX11 1.7 and later).
extern "C" void onXIoErrorExit(Display*, void*) {}

extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void catchDisplayErrors(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    using SetError = XErrorHandler (*)(XErrorHandler);
    using SetIoError = XIOErrorHandler (*)(XIOErrorHandler);
    using SetIoErrorExit = void (*)(Display*, void (*)(Display*, void*), void*);
    auto setError = reinterpret_cast<SetError>(loadedSymbol(libX11, "XSetErrorHandler"));
    auto setIoError = reinterpret_cast<SetIoError>(loadedSymbol(libX11, "XSetIOErrorHandler"));
    auto setIoErrorExit = reinterpret_cast<SetIoErrorExit>(loadedSymbol(libX11, "XSetIOErrorExitHandler"));
    if (setError) setError(onXError);
    // Without the exit hook (an older libX11) Xlib exits after any I/O handler;
    // SDL's handler, left in place, then restores the desktop's video mode first.
    if (setIoError && setIoErrorExit) {
        setIoError(onXIoError);
        setIoErrorExit(info.info.x11.display, onXIoErrorExit, nullptr);
    }
}

bool displayLost() { return lost; }

void silenceAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(loadedSymbol("libasound.so.2", "snd_lib_error_set_handler"))) {
        set(quietAlsa);
    }
}

}  // namespace frontend
