// The program's own release notes: a JSON text compiled into the program, newest entry first. The home
// screen shows the first three entries as notifications until the player dismisses them (the dismissals are
// kept in the settings), and the PATCH NOTES dialog shows every entry: its summary, its grouped changes,
// paragraphs and media (pictures, picture strips and the game's own Smacker clips, one at a time in picture
// slot 24).
//
// The notes are read once per process on first use; a text that does not read is logged once and leaves no
// entries, so the dialog never opens. Main thread only, in the front end's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReleaseNoteItem {
    std::string title;
    std::string text;
};

struct ReleaseNoteMedia {
    std::string kind;  // "image", "frames" or "clip"; anything else shows an empty box
    std::string file;  // a PNG under notes\, or a game file for a clip
    std::string caption;
    int32_t     frames = 1;   // at least 1
    double      fps    = 10;  // 1..60
};

struct ReleaseNote {
    std::string                   id;
    std::string                   kind = "release";
    std::string                   version;
    std::string                   date;
    std::string                   title;
    std::string                   summary;
    std::string                   line;
    std::vector<std::string>      body;
    std::vector<ReleaseNoteMedia> media;
    std::vector<ReleaseNoteItem>  groups[4];  // new, improved, changed, fixed
    bool                          announcement() const { return kind == "announcement"; }
};

// One entry as the home screen shows it.
struct NotesNotification {
    bool        announcement = false;
    std::string label;  // "Announcement", or "Update v{0}"
    std::string date;
    std::string title;
    std::string line;
};

// The notes compiled into the program.
const char* release_notes_text();
// parse_release_notes: the entries of a notes text, in its order; an entry without an id is dropped. False
// with the reader's message when the text does not read.
bool parse_release_notes(const char* text, std::vector<ReleaseNote>* entries, std::string* error);
// load_release_notes: reads the compiled-in notes and the dismissals, once per process (a failure is not
// tried again).
void                            load_release_notes();
const std::vector<ReleaseNote>& release_notes();

int32_t           notes_notification_count();      // the entries, at most 3
bool              notes_dismissed(int32_t index);  // an index above 2 counts as dismissed
int32_t           notes_unread_count();
NotesNotification notes_notification(int32_t index);  // empty for an index outside the entries
void              notes_dismiss(int32_t index);       // saves; a negative index does nothing
void              notes_dismiss_all();
// notes_save_dismissed: the dismissed ids among the first three, in entry order, joined by spaces, as the
// setting "notesDismissed".
void notes_save_dismissed();

// The dialog.
void    patch_notes_open(int32_t index);
bool    patch_notes_is_open();
int32_t patch_notes_selected();
int32_t patch_notes_media_index();
// patch_notes_keys: the dialog's keys for this frame, one action: Escape or C closes, Down and Up select,
// Right and Left step through the media.
void patch_notes_keys();
// patch_notes_dialog: lays the dialog out for this frame when it is open and there are entries.
void patch_notes_dialog();
// notes_entry_body: one entry's body in the dialog's well.
void notes_entry_body(const ReleaseNote& entry);

// The media player.
struct NotesMediaState {
    int32_t     entry  = -1;
    int32_t     index  = -1;
    bool        failed = false;
    std::string message;
    int32_t     shown_width  = 0;  // the picture in slot 24 (0: none yet)
    int32_t     shown_height = 0;
    int32_t     frame_width  = 0;
    int32_t     shown_frame  = -1;
    int32_t     divisor      = 1;
    bool        clip_open    = false;
};
const NotesMediaState& notes_media();
void                   notes_media_update(int32_t entry, int32_t index);
bool                   notes_open_picture(const ReleaseNoteMedia& media);
void                   notes_show_frame(int32_t frame);
bool                   notes_open_clip(const ReleaseNoteMedia& media);
void                   notes_clip_frame();
void                   notes_media_stop();
struct PortUiPaint;
void notes_media_paint(float x, float y, float w, float h, const PortUiPaint& paint);

// Playing a clip is the video player's, a higher folder: the notes tell it the clip they chose, each frame
// it is laid out and that they dropped it (port_clip_events.h), and the player hands back what it made of
// them. notes_clip_opened: the chosen clip opened at that size (one past the largest side the notes show, or
// of no size, is refused and dropped); notes_clip_refused: it does not play, for the player's reason;
// notes_clip_decoded: its next frame, width x height palette indexes and the palette (768 bytes), shown in
// picture slot 24. Each is ignored while no clip is chosen or open.
void notes_clip_opened(int32_t width, int32_t height);
void notes_clip_refused(const std::string& message);
void notes_clip_decoded(const uint8_t* pixels, const uint8_t* palette);

// The clock of strips (milliseconds); none: the program's ticks.
void set_notes_clock(uint64_t (*clock)());

// build_line_text: "Vantrell v0.7.3-beta · build 1028 · " and the source revision.
std::string build_line_text();
// notes_date_text: a date of the entries' form ("2026-11-10") as the dialog shows it: "Today",
// "Yesterday", "N days ago" within a week, else "10 Nov 2026"; a text that is not such a date stays as
// written.
std::string notes_date_text(const std::string& date);
// notes_date_text_on: the same against a given local date (today's year, month and day; year 0: unknown).
std::string notes_date_text_on(const std::string& date, int32_t year, int32_t month, int32_t day);
// days_from_civil: days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);

// notes_reset: the notes unread and the dialog closed, as at the start (tests); with a text, that text
// stands for the compiled-in one until the next reset.
void notes_reset(const char* text = nullptr);
