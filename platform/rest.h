// A short rest of the main thread that ends early when window input arrives, in place of a high-resolution
// waitable timer waited on together with the window's message queue.
#pragma once

namespace plat {

enum class RestWake {
    kTimer,   // the whole time passed
    kInput,   // the input descriptor became readable first
    kFailed,  // nothing could be waited on
};

// rest_for: sleeps `seconds` (a fraction of a second), waking at once when `input_descriptor` (the display
// connection's socket, or -1 for none) has something to read. The timer slack of the thread is lowered to
// 1 microsecond at the first rest, so that a short rest is not stretched by the kernel's default 50 us.
// Input already queued for the window (SDL's queue) ends the rest at once, without sleeping.
RestWake rest_for(double seconds, int input_descriptor);

// window_input_descriptor: the display connection's socket of an SDL window on X11, -1 elsewhere (Wayland,
// the offscreen driver, no window): the descriptor rest_for watches.
int window_input_descriptor(void* window);

}  // namespace plat
