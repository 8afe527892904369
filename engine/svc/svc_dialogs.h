// What the engine shell uses of the classic dialogs.
#pragma once

// --- the start-up's and the engine shell's block -------------------------------------------------------
#include <cstddef>
#include <cstdint>
#include <vector>

// --- the engine's initialisation ---

// --- the chat lines ---
// filter_profanity: the chat filter of the front end's text (not built): the text comes back unmasked.
const char* filter_profanity(const char* text, char* buffer, size_t size);
