// A window and its events, on SDL2, as the classic engine's window messages.
//
// The engine was written against window messages; SDL's events are turned into messages of the same
// meaning here, numbered with the program's own constants below (the numbers the engine's tables use), so
// that nothing above this layer sees SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
inline constexpr uint32_t kKeyF4       = 0x73;
inline constexpr uint32_t kKeyNumLock  = 144;
inline constexpr uint32_t kKeyScroll   = 145;

inline constexpr int32_t kWheelStep = 120;

// Virtual keys of the modifiers' sides, and F10 (the menu key, always a system key).
inline constexpr uint32_t kKeyF10          = 121;
inline constexpr uint32_t kKeyLeftShift    = 160;
inline constexpr uint32_t kKeyRightShift   = 161;
inline constexpr uint32_t kKeyLeftControl  = 162;
inline constexpr uint32_t kKeyRightControl = 163;
inline constexpr uint32_t kKeyLeftAlt      = 164;
inline constexpr uint32_t kKeyRightAlt     = 165;
// Mouse buttons in the key-state table.
inline constexpr uint32_t kKeyLeftButton   = 1;
inline constexpr uint32_t kKeyRightButton  = 2;
inline constexpr uint32_t kKeyMiddleButton = 4;

// Key flags of mouse messages, and the mark of synthetic mouse input.
inline constexpr uint64_t kMouseFlagLeft      = 0x01;
inline constexpr uint64_t kMouseFlagRight     = 0x02;
inline constexpr uint64_t kMouseFlagShift     = 0x04;
inline constexpr uint64_t kMouseFlagControl   = 0x08;
inline constexpr uint64_t kMouseFlagMiddle    = 0x10;
inline constexpr uint64_t kMouseFlagSynthetic = 0x1000;

inline constexpr uint32_t kMsgQuit = 0x0012;

// One message, the fields of the classic message record in their order. The point is the mouse's when the
// message was taken from the queue, in window pixels.
struct PortWindowMessage {
    void*    window  = nullptr;
    uint32_t message = 0;
    uint64_t wparam  = 0;
    int64_t  lparam  = 0;
    uint32_t time    = 0;  // the tick (ms) the message was queued at
    int32_t  x       = 0;
    int32_t  y       = 0;
    // A key or character message's Shift, Ctrl and Alt as they were when it was queued (kModifiersStamped
    // with kModifierShift, kModifierControl, kModifierAlt); 0 for a message made elsewhere, whose modifiers
    // are the keyboard's now.
    uint32_t modifiers = 0;
};
using WindowMessage = PortWindowMessage;

inline constexpr uint32_t kModifierShift    = 0x1;
inline constexpr uint32_t kModifierControl  = 0x2;
inline constexpr uint32_t kModifierAlt      = 0x4;
inline constexpr uint32_t kModifiersStamped = 0x80;

// The window procedure: (window, message, wParam, lParam) to its result.
using WindowProc = int64_t (*)(void* window, uint32_t message, uint64_t wparam, int64_t lparam);
// A timer's routine, called by dispatch_window_message with (window, kMsgTimer, id, time).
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
// create_game_window: the game's window (640 x 480, hidden until video set-up shows it), made with Vulkan
// support when the Vulkan loader opens (SDL's renderer works on it either way); its messages go to the
// window procedure. The toggled bits of Caps, Num and Scroll Lock start from the keyboard's. None when SDL's
// video or the window cannot start, with the reason.
void* create_game_window(WindowProc procedure, const char* caption, bool offscreen, std::string* error);
// The game window (the SDL window itself is the native handle here); none before it is made.
void* main_window_handle();
// window_minimised: the window is minimised now (false for none).
bool window_minimised(void* window);
// Whether this process's windows are made by the offscreen driver (no display is used).
bool windows_offscreen();
// Whether a display was named (DISPLAY or WAYLAND_DISPLAY) for shown windows and did not answer, so that
// the windows went to the offscreen driver instead.
bool display_not_opened();
void destroy_window(void* window);

// --- the message queue ----------------------------------------------------------------------------------
// Every message goes through one queue: posts and SDL's events join the back, the character that
// translate_key_message makes goes to the front. Messages posted by other threads wait in a locked inbox that
// the main thread moves to the back whenever it takes messages.

// peek_window_message: the next message without waiting; false when none is queued and no timer is due.
bool peek_window_message(PortWindowMessage* out);
// get_window_message: the next message, waiting (100 ms at a time, or until a timer is due) until one comes;
// false when the message taken is the quit message.
bool get_window_message(PortWindowMessage* out);
// wait_window_message: the next message, waiting up to timeout_ms; false when none came.
bool wait_window_message(PortWindowMessage* out, int timeout_ms);
// dispatch_window_message: a timer message with a routine runs the routine (0); any other message for a
// window goes to the window procedure, whose result it answers (0 without a procedure or window).
int64_t dispatch_window_message(const PortWindowMessage& message);
// translate_key_message: for a key-down (plain or system), the character it makes (Backspace, Tab, Enter,
// Escape; Ctrl+letter; a system key's letter, digit or space) is put at the queue's front; true when one was.
bool translate_key_message(const PortWindowMessage& message);
// Queues a message at the back (a null window is the game window); any thread.
void post_window_message(const PortWindowMessage& message);
bool post_window_message(void* window, uint32_t message, uint64_t wparam, int64_t lparam);
// default_window_proc: Alt+F4 (a system key-down of F4 with Alt held) posts the close command, a close
// command posts the close message, the close message posts destroy; 0.
int64_t default_window_proc(void* window, uint32_t message, uint64_t wparam, int64_t lparam);

// Window timers, in the order they were set. A timer is delivered as a kMsgTimer message (wparam its id,
// lparam its routine) only when no other message waits, one at a time, the first due in that order; its
// next due time is then now + period (missed periods are not made up). A null window takes the next id of
// the layer's own count (from 0x10000 up, never one a live timer holds) and ignores the one given; a timer of
// the same window and id is reset. Main thread only.
uint64_t set_window_timer(void* window, uint64_t id, uint32_t period_ms, WindowTimerRoutine routine);
// Removes the first timer with that id whose window matches (a null window matches any); false when none.
bool remove_window_timer(void* window, uint64_t id);
bool window_timer_set(void* window, uint64_t id);
// A timer message with a routine runs the routine; true when the message was one.
bool dispatch_window_timer(const PortWindowMessage& message);
// Told about every focus change of a window, before its activate message is queued (the sound mutes in the
// background).
using WindowFocusListener = void (*)(bool focused);
void set_window_focus_listener(WindowFocusListener listener);
// Told when a display came, went or turned (SDL's display events), as the events are pumped.
using DisplayListListener = void (*)();
void set_display_list_listener(DisplayListListener listener);
// The pointer-speed step, asked on every mouse motion: true when it gives the cursor's own point (client
// pixels), which then replaces the event's.
using PointerSpeedHook = bool (*)(int* x, int* y);
void set_pointer_speed_hook(PointerSpeedHook hook);

// --- keys, characters, mouse ----------------------------------------------------------------------------
// key_state: 0x8000 while the key is down, plus 1 while it is toggled (each press from up flips it).
uint16_t key_state(uint32_t virtual_key);
// The state of the toggle keys: Scroll Lock, Num Lock, Caps Lock, Insert.
bool toggle_key_on(uint32_t virtual_key);
// Forgets every key's state (tests give the table back as they found it).
void reset_key_states();
// The key flags of a mouse message from the key-state table (buttons, Shift, Ctrl).
uint64_t mouse_key_flags();
// capture_mouse: the window that gets the mouse until release; the previous one.
void* capture_mouse(void* window);
// release_mouse_capture: ends the capture; the window that had it is told at once (kMsgCaptureChanged).
bool  release_mouse_capture();
void* mouse_capture_window();
// show_cursor_count: the classic show/hide count, +1 or -1; the new count.
int show_cursor_count(bool show);
// prefer_utf8_characters: for the next 250 ms every character from 128 up comes as its UTF-8 bytes (the new
// front end asks at every frame).
void prefer_utf8_characters();
// post_character: queues the character messages of one code point (see the window's header comment).
void post_character(uint32_t code_point);
// inject_key, inject_mouse_button: synthetic input of the seat's browser and the live channel, queued as a
// real key or click would be; mouse messages carry kMouseFlagSynthetic.
void inject_key(uint32_t virtual_key, bool down, uint32_t character);
void inject_mouse_button(uint32_t message, int x, int y);
// The last mouse position in window points.
void last_mouse_point(float* x, float* y);
// The host's pointer and the game window as the host's events leave them: whether the pointer lies over the
// game window (its enter and leave), where the host has it (client pixels, as the host's state stood at the
// last motion or placing), and whether the game window is the one in front (its focus gained and lost).
// Empty for a new game window until its events come. The middle button held is the key-state table's.
struct PointerRecord {
    bool over_window     = false;
    int  x               = 0;
    int  y               = 0;
    bool window_in_front = false;
};
const PointerRecord& pointer_record();
// place_pointer: puts the host's pointer at a client pixel of the game window; the record takes where the
// host put it, which a clip of the pointer may hold back.
void place_pointer(int x, int y);
// The window's pixels per point (1 without a window).
float window_pixel_density();

// --- accelerators ---------------------------------------------------------------------------------------
inline constexpr uint8_t kAccelVirtualKey = 0x01;
inline constexpr uint8_t kAccelShift      = 0x04;
inline constexpr uint8_t kAccelControl    = 0x08;
inline constexpr uint8_t kAccelAlt        = 0x10;

struct PortAccelEntry {
    uint8_t  flags;
    uint8_t  pad;
    uint16_t key;
    uint16_t command;
};
struct PortAccelTable {
    std::vector<PortAccelEntry> entries;
};

// match_accelerator: the index of the first entry the message matches, or -1. A virtual-key entry matches a
// key-down whose key it names while Shift, Ctrl and Alt are exactly as it asks; a character entry matches a
// character message of its key, the system character when it asks for Alt. The modifiers are the message's
// own (its `modifiers` stamp) when given, else the keyboard's now.
int match_accelerator(const PortAccelEntry* entries, size_t count, uint32_t message, uint64_t wparam,
                      uint32_t modifiers = 0);
// translate_accelerator: the first match sends its command (id + 0x10000) to the window procedure at once;
// true when one did. A null window is the game window.
bool translate_accelerator(void* window, const PortAccelTable* table, const PortWindowMessage& message);
// accelerators_from_resource: the 8-byte entries of a resource up to the one marked last; none for fewer
// than 8 bytes.
PortAccelTable* accelerators_from_resource(const uint8_t* bytes, size_t length);
PortAccelTable* create_accelerator_table(const PortAccelEntry* entries, int count);
int             copy_accelerator_table(const PortAccelTable* table, PortAccelEntry* destination, int n);
bool            destroy_accelerator_table(PortAccelTable* table);

}  // namespace plat
