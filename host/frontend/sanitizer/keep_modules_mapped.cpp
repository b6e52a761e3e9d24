// SPDX-License-Identifier: MIT
// Linked into the loader of the sanitizer build only. SDL opens libraries
// while it looks for a display and an audio device (X11's extensions, audio
// back ends) and closes them again at SDL_Quit; a leak inside one of them is
// reported at exit from a module no longer mapped, "<unknown module>", which no
// suppression can name. Keeping every library mapped until the process ends
// lets LeakSanitizer name the library, and .ci/lsan.supp suppress the system
// libraries' own leaks by name.
extern "C" int dlclose(void*) { return 0; }
