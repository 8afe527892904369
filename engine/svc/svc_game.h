// What the image, sprite and script code uses of the game loop subsystem.
#pragma once

#include <cstdint>

// --- the window procedure and the message pump ---
// The player's remapping of hotkeys: whether it is in use, and its key for a base accelerator entry.
bool hotkey_settings_in_use();
void remap_accelerator_entry(uint16_t* flags, uint16_t* key, uint16_t command);
