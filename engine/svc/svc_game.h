// What the image, sprite and script code uses of the game loop subsystem.
#pragma once

// play_sound_at: the script's sound at a map position.
void play_sound_at(int sound, int x, int y);
// report_bad_frame: a frame at or past its picture's frame count was asked to be drawn.
void report_bad_frame(int image_id, int frame);
