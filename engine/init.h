// The engine's initialisation: the classic command-line words, archives, data version, registry-style
// settings, fonts, images, cursors and map data; the language library; video and sound.
#pragma once

void engine_init();
void load_language_library();
void start_video_and_sound();
