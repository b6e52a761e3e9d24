/*
 * Translates SDL's scancodes into the key codes of the emulated PC's keyboard, through one
 * constant table and a linear search. The translation has no state: it knows nothing of presses,
 * releases or modifiers, and the same key gives the same code each time. Left and right Shift,
 * Ctrl and Alt have entries of their own, so the program inside the machine can tell them apart.
 */
#include "frontend/key_map.h"

namespace frontend {
namespace {

// One pairing. SDL scancodes name a key's position, not the letter printed on it, so the host's
// keyboard layout plays no part: the key right of Tab gives keyQ even where it types an A.
struct SdlKey {
    SDL_Scancode scancode;
    machine::KeyCode key;
};

// The plain numbers are the PC's set 1 make codes, which run on without a gap: 1 to 9 are 0x02 to
// 0x0A, F1 to F9 are 0x3B to 0x43. Several host keys may share one code, as Print Screen and SysRq
// do, or the two backslash positions. Each scancode should stand here once, because the search
// stops at the first match and a second entry would never be reached.
constexpr SdlKey sdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, machine::keyEscape},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, machine::key0},
    {SDL_SCANCODE_MINUS, machine::keyMinus}, {SDL_SCANCODE_EQUALS, machine::keyEquals},
    {SDL_SCANCODE_BACKSPACE, machine::keyBackspace}, {SDL_SCANCODE_TAB, machine::keyTab},
    {SDL_SCANCODE_Q, machine::keyQ}, {SDL_SCANCODE_W, machine::keyW}, {SDL_SCANCODE_E, machine::keyE},
    {SDL_SCANCODE_R, machine::keyR}, {SDL_SCANCODE_T, machine::keyT}, {SDL_SCANCODE_Y, machine::keyY},
    {SDL_SCANCODE_U, machine::keyU}, {SDL_SCANCODE_I, machine::keyI}, {SDL_SCANCODE_O, machine::keyO},
    {SDL_SCANCODE_P, machine::keyP},
    {SDL_SCANCODE_LEFTBRACKET, machine::keyLeftBracket}, {SDL_SCANCODE_RIGHTBRACKET, machine::keyRightBracket},
    {SDL_SCANCODE_RETURN, machine::keyEnter}, {SDL_SCANCODE_LCTRL, machine::keyLeftCtrl},
    {SDL_SCANCODE_A, machine::keyA}, {SDL_SCANCODE_S, machine::keyS}, {SDL_SCANCODE_D, machine::keyD},
    {SDL_SCANCODE_F, machine::keyF}, {SDL_SCANCODE_G, machine::keyG}, {SDL_SCANCODE_H, machine::keyH},
    {SDL_SCANCODE_J, machine::keyJ}, {SDL_SCANCODE_K, machine::keyK}, {SDL_SCANCODE_L, machine::keyL},
    {SDL_SCANCODE_SEMICOLON, machine::keySemicolon}, {SDL_SCANCODE_APOSTROPHE, machine::keyQuote},
    {SDL_SCANCODE_GRAVE, machine::keyBackquote}, {SDL_SCANCODE_LSHIFT, machine::keyLeftShift},
    {SDL_SCANCODE_BACKSLASH, machine::keyBackslash}, {SDL_SCANCODE_NONUSHASH, machine::keyBackslash},
    {SDL_SCANCODE_Z, machine::keyZ}, {SDL_SCANCODE_X, machine::keyX}, {SDL_SCANCODE_C, machine::keyC},
    {SDL_SCANCODE_V, machine::keyV}, {SDL_SCANCODE_B, machine::keyB}, {SDL_SCANCODE_N, machine::keyN},
    {SDL_SCANCODE_M, machine::keyM}, {SDL_SCANCODE_COMMA, machine::keyComma},
    {SDL_SCANCODE_PERIOD, machine::keyPeriod}, {SDL_SCANCODE_SLASH, machine::keySlash},
    {SDL_SCANCODE_RSHIFT, machine::keyRightShift}, {SDL_SCANCODE_KP_MULTIPLY, machine::keyKeypadMultiply},
    {SDL_SCANCODE_LALT, machine::keyLeftAlt}, {SDL_SCANCODE_SPACE, machine::keySpace},
    {SDL_SCANCODE_CAPSLOCK, machine::keyCapsLock},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, machine::keyF10},
    {SDL_SCANCODE_F11, machine::keyF11}, {SDL_SCANCODE_F12, machine::keyF12},
    {SDL_SCANCODE_NUMLOCKCLEAR, machine::keyNumLock}, {SDL_SCANCODE_SCROLLLOCK, machine::keyScrollLock},
    {SDL_SCANCODE_KP_7, machine::keyKeypad7}, {SDL_SCANCODE_KP_8, machine::keyKeypad8},
    {SDL_SCANCODE_KP_9, machine::keyKeypad9}, {SDL_SCANCODE_KP_MINUS, machine::keyKeypadMinus},
    {SDL_SCANCODE_KP_4, machine::keyKeypad4}, {SDL_SCANCODE_KP_5, machine::keyKeypad5},
    {SDL_SCANCODE_KP_6, machine::keyKeypad6}, {SDL_SCANCODE_KP_PLUS, machine::keyKeypadPlus},
    {SDL_SCANCODE_KP_1, machine::keyKeypad1}, {SDL_SCANCODE_KP_2, machine::keyKeypad2},
    {SDL_SCANCODE_KP_3, machine::keyKeypad3}, {SDL_SCANCODE_KP_0, machine::keyKeypad0},
    {SDL_SCANCODE_KP_PERIOD, machine::keyKeypadPeriod}, {SDL_SCANCODE_KP_DECIMAL, machine::keyKeypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, machine::keyNonUsBackslash},
    {SDL_SCANCODE_KP_ENTER, machine::keyKeypadEnter}, {SDL_SCANCODE_RCTRL, machine::keyRightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, machine::keyKeypadDivide}, {SDL_SCANCODE_PRINTSCREEN, machine::keyPrintScreen},
    {SDL_SCANCODE_SYSREQ, machine::keyPrintScreen},
    {SDL_SCANCODE_RALT, machine::keyRightAlt}, {SDL_SCANCODE_HOME, machine::keyHome},
    {SDL_SCANCODE_UP, machine::keyUp}, {SDL_SCANCODE_PAGEUP, machine::keyPageUp},
    {SDL_SCANCODE_LEFT, machine::keyLeft}, {SDL_SCANCODE_RIGHT, machine::keyRight},
    {SDL_SCANCODE_END, machine::keyEnd}, {SDL_SCANCODE_DOWN, machine::keyDown},
    {SDL_SCANCODE_PAGEDOWN, machine::keyPageDown}, {SDL_SCANCODE_INSERT, machine::keyInsert},
    {SDL_SCANCODE_DELETE, machine::keyDelete}, {SDL_SCANCODE_PAUSE, machine::keyPause},
};

}  // namespace

// Returns 0 for a key the table does not list, such as F13 or the Windows keys. A caller has to
// treat 0 as "no such key" and not pass it on as a code, and no entry may use 0 for a real key.
machine::KeyCode keyCodeFromSdl(SDL_Scancode scancode) {
    for (const SdlKey& k : sdlKeys) {
        if (k.scancode == scancode) return k.key;
    }
    return 0;
}

}  // namespace frontend
