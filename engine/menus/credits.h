// The page viewer of marked-up text files "rez\<name>.txt": the credits, the epilogue, and the opening and
// closing texts of campaign missions. The viewer is the modal dialog "rez\credits.bin", whose six text
// controls take the texts of the file page by page over background pictures that change with fades.
#pragma once

#include <cstddef>
#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct DlgRect;

inline constexpr const char* kCreditsDialogFile = "rez\\credits.bin";

void credits_run();
void epilog_run();
void credits_show(const char* name);
void show_mission_start_text();
void show_mission_end_text();
// The opening text of a campaign mission 1 to 64 (null for any other number).
const char* mission_start_text_name(int mission);

int  credits_callback(DialogControl* dialog, DialogEvent* event);
bool credits_next_page(DialogControl* dialog);
void credits_apply_tag(DialogControl* dialog, const char* tag, size_t length);
// credits_next_token: the next text run or tag of the file (a tag with its "<" and ">"); false at the end
// or where malformed mark-up ends the file.
bool credits_next_token(const char** token, size_t* length, bool* is_tag);
void credits_set_text(const char* text, size_t length);
void credits_text_draw(DialogControl* control, int x, int y, const DlgRect* clip);

// The viewer's state, for tests: the display time and fade speed now, whether the viewer was skipped, and
// how many files it showed since the count was cleared.
uint32_t credits_display_time();
int      credits_fade_speed();
bool     credits_skipped();
int      credits_files_shown();
void     credits_clear_count();
