// Cinematic subtitles: the cues of an ".srt" file shown over a full-screen movie by the "subtitles" layer.
//
// The video interface loads the cues when a movie opens on the screen, moves the subtitle clock with every
// frame and clears them when the movie closes. Files come from a mod beside its video, or from the later
// edition's storage by locale; a text that is not valid UTF-8 is taken as Windows-1252, and a file whose
// letters the interface font cannot show is not used (the English one is tried next). The cues are measured
// and drawn in the front end's interface font, into its draw list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SubtitleCue {
    double                   start = 0;  // seconds
    double                   end   = 0;
    std::vector<std::string> lines;  // UTF-8, top to bottom
};

void load_cinematic_subtitles(const char* movie_name, const char* found_name);
void clear_cinematic_subtitles();
void set_subtitle_clock(double seconds);
void set_cinematic_subtitles_setting(bool on);
// Forgets the cached setting, so that the next load reads the settings store again (tests).
void reset_cinematic_subtitles_setting();

// srt_parse: replaces the cue list with the cues of the text.
void srt_parse(std::string_view text);
// The text itself when it is valid UTF-8, else its conversion from Windows-1252.
std::string subtitle_text_to_utf8(std::string_view text);
bool        is_strict_utf8(std::string_view text);

const std::vector<SubtitleCue>& subtitle_cues();
bool                            subtitles_active();
// The layer's frame hook: draws the cues that cover the clock inside the picture's rectangle.
bool subtitles_draw(uint32_t window_w, uint32_t window_h, float x, float y, float width, float height);

// The base name a movie's subtitle file is looked up by: the last path component up to its first ".".
std::string subtitle_base_name(std::string_view movie_name);
// A mod file's stem: the name without the extension of its last path component.
std::string subtitle_stem(std::string_view found_name);
