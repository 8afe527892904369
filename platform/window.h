// A window and its events, on SDL2, as the classic engine's window messages.
//
// The engine was written against window messages; SDL's events are turned into messages of the same
// meaning here, numbered with the program's own constants below (the numbers the engine's tables use), so
// that nothing above this layer sees SDL.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Message numbers.
inline constexpr uint32_t kMsgDestroy         = 0x0002;
inline constexpr uint32_t kMsgPaint           = 0x000F;
inline constexpr uint32_t kMsgClose           = 0x0010;
inline constexpr uint32_t kMsgEraseBackground = 0x0014;
inline constexpr uint32_t kMsgActivateApp     = 0x001C;
inline constexpr uint32_t kMsgSetCursor       = 0x0020;
inline constexpr uint32_t kMsgNcActivate      = 0x0086;
inline constexpr uint32_t kMsgKeyDown         = 0x0100;
inline constexpr uint32_t kMsgKeyUp           = 0x0101;
inline constexpr uint32_t kMsgChar            = 0x0102;
inline constexpr uint32_t kMsgSysKeyDown      = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp        = 0x0105;
inline constexpr uint32_t kMsgSysChar         = 0x0106;
inline constexpr uint32_t kMsgImeStart        = 0x010D;
inline constexpr uint32_t kMsgImeEnd          = 0x010E;
inline constexpr uint32_t kMsgImeComposition  = 0x010F;
inline constexpr uint32_t kMsgCommand         = 0x0111;
inline constexpr uint32_t kMsgSysCommand      = 0x0112;
inline constexpr uint32_t kMsgTimer           = 0x0113;
inline constexpr uint32_t kMsgMouseMove       = 0x0200;
inline constexpr uint32_t kMsgLeftDown        = 0x0201;
inline constexpr uint32_t kMsgLeftUp          = 0x0202;
inline constexpr uint32_t kMsgLeftDouble      = 0x0203;
inline constexpr uint32_t kMsgRightDown       = 0x0204;
inline constexpr uint32_t kMsgRightUp         = 0x0205;
inline constexpr uint32_t kMsgRightDouble     = 0x0206;
inline constexpr uint32_t kMsgMiddleDown      = 0x0207;
inline constexpr uint32_t kMsgMiddleUp        = 0x0208;
inline constexpr uint32_t kMsgMiddleDouble    = 0x0209;
inline constexpr uint32_t kMsgMouseWheel      = 0x020A;
inline constexpr uint32_t kMsgCaptureChanged  = 0x0215;
inline constexpr uint32_t kMsgQueryNewPalette = 0x030F;
inline constexpr uint32_t kMsgPaletteChanged  = 0x0311;

// System commands.
inline constexpr uint32_t kSysCommandClose    = 0xF060;
inline constexpr uint32_t kSysCommandKeyMenu  = 0xF100;
inline constexpr uint32_t kSysCommandPrevious = 0xF050;
inline constexpr uint32_t kSysCommandRestore  = 0xF120;

// Key message context bits of the long parameter.
inline constexpr int64_t kKeyAltContext = int64_t(1) << 29;
inline constexpr int64_t kKeyWasDown    = int64_t(1) << 30;

// Virtual keys.
inline constexpr uint32_t kKeyBack     = 8;
inline constexpr uint32_t kKeyTab      = 9;
inline constexpr uint32_t kKeyReturn   = 13;
inline constexpr uint32_t kKeyShift    = 16;
inline constexpr uint32_t kKeyControl  = 17;
inline constexpr uint32_t kKeyAlt      = 18;
inline constexpr uint32_t kKeyCapsLock = 20;
inline constexpr uint32_t kKeyEscape   = 27;
inline constexpr uint32_t kKeySpace    = 32;
inline constexpr uint32_t kKeyPageUp   = 33;
inline constexpr uint32_t kKeyPageDown = 34;
inline constexpr uint32_t kKeyEnd      = 35;
inline constexpr uint32_t kKeyHome     = 36;
inline constexpr uint32_t kKeyLeft     = 37;
inline constexpr uint32_t kKeyUp       = 38;
inline constexpr uint32_t kKeyRight    = 39;
inline constexpr uint32_t kKeyDown     = 40;
inline constexpr uint32_t kKeyPrint    = 44;
inline constexpr uint32_t kKeyInsert   = 45;
inline constexpr uint32_t kKeyDelete   = 46;
inline constexpr uint32_t kKeyPad0     = 0x60;
inline constexpr uint32_t kKeyF1       = 0x70;
inline constexpr uint32_t kKeyNumLock  = 144;
inline constexpr uint32_t kKeyScroll   = 145;

inline constexpr int32_t kWheelStep = 120;

struct WindowMessage {
    void*    window  = nullptr;
    uint32_t message = 0;
    uint64_t wparam  = 0;
    int64_t  lparam  = 0;
    uint32_t time    = 0;  // the tick (ms) a timer message was taken at
};

// A timer's routine, called by dispatch_window_timer with (window, kMsgTimer, id, time).
using WindowTimerRoutine = void (*)(void* window, uint32_t message, uint64_t id, uint32_t time);

inline int64_t pack_position(int x, int y) {
    return int64_t(uint16_t(x)) | int64_t(uint16_t(y)) << 16;
}

// create_window: a shown window of that size, or none with the reason. A window for the GPU layer is made
// with Vulkan support, which its swapchain needs (plat::gpu::claim_window).
void* create_window(const char* title, int width, int height, std::string* error, bool for_gpu = false);
// create_hidden_window: a window that is never shown until show_window. Without a display (no DISPLAY nor
// WAYLAND_DISPLAY), or when offscreen is asked, SDL's offscreen video driver makes it, so that a machine
// without any screen still has the window and its event queue.
void* create_hidden_window(const char* title, int width, int height, bool offscreen, std::string* error);
// Whether this process's windows are made by the offscreen driver (no display is used).
bool windows_offscreen();
void destroy_window(void* window);
// The next message without waiting; false when none is queued.
bool peek_window_message(WindowMessage* out);
// The next message, waiting up to timeout_ms; false when none came.
bool wait_window_message(WindowMessage* out, int timeout_ms);
// Queues a message of the program's own (commands, a quit request) behind the window's events.
void post_window_message(const WindowMessage& message);
// Window timers, in the order they were set. A timer is delivered as a kMsgTimer message (wparam its id,
// lparam its routine) only when no other message waits, one at a time, the first due in that order; its
// next due time is then now + period (missed periods are not made up). A null window takes the next id of
// the layer's own count and ignores the one given; a timer of the same window and id is reset. Main thread
// only.
uint64_t set_window_timer(void* window, uint64_t id, uint32_t period_ms, WindowTimerRoutine routine);
// Removes the first timer with that id whose window matches (a null window matches any); false when none.
bool remove_window_timer(void* window, uint64_t id);
bool window_timer_set(void* window, uint64_t id);
// A timer message with a routine runs the routine; true when the message was one.
bool dispatch_window_timer(const WindowMessage& message);
// Told about every focus change of a window, before its activate message is queued (the sound mutes in the
// background).
using WindowFocusListener = void (*)(bool focused);
void set_window_focus_listener(WindowFocusListener listener);

// The state of the toggle keys: Scroll Lock, Num Lock, Caps Lock, Insert (the last is kept here).
bool toggle_key_on(uint32_t virtual_key);

}  // namespace plat
