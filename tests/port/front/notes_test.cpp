// The release notes in the program's process: reading entries and their defaults, the dismissals kept in
// the settings, the notifications, the date text, the build line, the dialog's keys and layout, and the
// media player over PNG strips written by the test and a clip behind the player's hooks.
#include "port/front/port_notes.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_version.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/event_places.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"

namespace {

// Gathers what the front log writes, with a newline after each line, so that a test can search the
// text and also count the lines. It is a global because the listener is a plain function with
// nowhere to keep data of its own.
std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += line;
           front_lines += "\n";
}

// Milliseconds the notes take as the time. It stands still unless a test moves it, so which frame
// of a strip is due depends on the test and not on the machine's speed.
uint64_t clock_now = 0;
uint64_t notes_test_clock() {
    return clock_now;
}

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the lines are cleared and the listener is set, so whatever it
        // logs about an earlier test's notes does not end up in this test's lines.
        notes_reset();
        front_lines.clear();
        set_front_log_listener(&note_front_line);
        set_notes_clock(&notes_test_clock);
        clock_now = 1000;
        // Pictures of the notes folder come from the test's own folder, set as the program's folder.
        saved_folders_ = start_folders();
        // The old folders have to be saved before this call, as TearDown puts them back from that
        // copy. The notes folder made next is where write_strip puts its pictures.
        set_start_folders({folder_.path() + "/", "Data/", saved_folders_.data_folder, ""});
        plat::create_directories(folder_.path() + "/notes");
        theme_palette() = theme_designed_palette();
        ui_layout_reset();
        ui_frame_input() = {};
    }
    void TearDown() override {
        // Resetting while the clip listeners are still in place lets a clip that is still open be
        // dropped to the listener that knew it. The listeners are taken off after that.
        notes_reset();
        notes_clip_chosen.listen(NotesClipChosenPlace::video, nullptr);
        notes_clip_laid_out.listen(NotesClipLaidOutPlace::video, nullptr);
        notes_clip_dropped.listen(NotesClipDroppedPlace::video, nullptr);
        set_front_log_listener(nullptr);
        set_notes_clock(nullptr);
        set_start_folders(saved_folders_);
        ui_frame_input() = {};
    }
    // A strip of `frames` frames of w x h each, frame i filled with the grey 40 × (i + 1).
    void write_strip(const char* name, int32_t frames, int32_t w, int32_t h) {
        // The frames lie side by side in one picture, four bytes a pixel: three frames of 20 x 10
        // make a picture 60 wide and 10 high, 2400 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(frames) * w * h * 4);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < frames * w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * frames * w + x) * 4];
                // x / w is the frame a column belongs to: with w 20, column 45 is in frame 2 and
                // gets grey 120. The grey fits a byte up to six frames (240); a seventh would wrap
                // round.
                p[0] = p[1] = p[2] = static_cast<uint8_t>(40 * (x / w + 1));
                p[3]               = 255;
            }
        }
        const std::string path = folder_.path() + "/notes/" + name;
        // A failed assertion here leaves write_strip but not the test that called it, which goes
        // on without the picture.
        ASSERT_NE(stbi_write_png(path.c_str(), frames * w, h, 4, rgba.data(), frames * w * 4), 0);
    }
    test_support::TestSettingsStore settings_;
    test_support::TempFolder        folder_;
    StartFolders                    saved_folders_;
    // The clips here are the test's own: no video player of the program hears them dropped.
    test_support::EventPlacesKept<NotesClipDropped, NotesClipDroppedPlace> kept_drops_{notes_clip_dropped};
};

// A frame of the dialog through the kit.
void dialog_frame(std::vector<int32_t> keys = {}) {
    ui_draw_begin(1920, 1080);
    ui_frame_stores_reset();
    // The keys are set and handled before the layout begins, so a key that moves the selection or
    // closes the dialog shows in this same frame.
    ui_frame_input().keys = std::move(keys);
    patch_notes_keys();
    ui_begin_frame(0, 0, false);
    PortUiElement root = ui_decl("root", 0);
    // The root grows to the whole 1920 x 1080 screen, which gives the dialog something to centre
    // itself in.
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    patch_notes_dialog();
    ui_close();
    ui_end_layout();
    // Cleared so that this frame's keys are not pressed again in the next one.
    ui_frame_input() = {};
}

TEST_F(NotesTest, TheBuiltInNotesHoldFourReleasesNewestFirst) {
    const std::vector<ReleaseNote>& entries = release_notes();
    ASSERT_EQ(entries.size(), 4u);
    const char* const versions[] = {"0.7.3-beta", "0.7.2-beta", "0.7.1-beta", "0.6.29-beta"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].version, versions[i]);
        EXPECT_EQ(entries[i].id, std::string("v") + versions[i]);
        EXPECT_EQ(entries[i].kind, "release");
        EXPECT_FALSE(entries[i].title.empty());
        EXPECT_FALSE(entries[i].summary.empty());
        EXPECT_TRUE(entries[i].body.empty());
        EXPECT_TRUE(entries[i].media.empty());
    }
    EXPECT_EQ(entries[0].date, "2026-11-10");
    EXPECT_EQ(entries[3].date, "2026-10-27");
    // Ties the notes to the build: a new release name without a new first entry fails here.
    EXPECT_EQ(entries[0].version, kReleaseName) << "the newest entry is this build";
    EXPECT_EQ(entries[1].line, entries[1].summary) << "no line: the summary";
    // Four entries give three notifications: just the newest three are offered, and none of them
    // is dismissed yet.
    EXPECT_EQ(notes_notification_count(), 3);
    EXPECT_EQ(notes_unread_count(), 3);
    const NotesNotification n = notes_notification(1);
    EXPECT_EQ(n.label, "Update v0.7.2-beta");
    EXPECT_FALSE(n.announcement);
    // An index outside the entries gives an empty notification instead of reading past the list.
    EXPECT_TRUE(notes_notification(-1).title.empty());
    EXPECT_TRUE(notes_notification(4).title.empty());
}

TEST_F(NotesTest, EntriesReadWithTheirDefaults) {
    std::vector<ReleaseNote> entries;
    std::string              error;
    ASSERT_TRUE(parse_release_notes(R"({"entries": [
        {"kind": "announcement", "title": "no id"},
        {"id": "", "title": "an empty id"},
        {"id": "a", "kind": "announcement", "summary": "s", "body": ["p", 7],
         "new": ["plain", {"title": "t", "text": "x"}, {"text": "only text"}, 5],
         "media": [{"kind": "frames", "file": "f.png", "frames": 0, "fps": 0},
                   {"kind": "frames", "frames": 3.7, "fps": 100}, {"kind": "clip", "fps": "fast"}]},
        {"id": "b", "version": 3, "line": "own line"}
    ]})",
                                    &entries, &error))
        << error;
    // Of the four entries in the text, the one with no id and the one with an empty id go. An id
    // is what a dismissal is stored by.
    ASSERT_EQ(entries.size(), 2u) << "entries without an id are dropped";
    const ReleaseNote& a = entries[0];
    EXPECT_TRUE(a.announcement());
    EXPECT_EQ(a.line, "s");
    // The 7 keeps its place as an empty paragraph, so the paragraphs after a bad one would keep
    // their positions.
    ASSERT_EQ(a.body.size(), 2u);
    EXPECT_EQ(a.body[1], "") << "a paragraph that is no text is empty";
    // The items under "new" land in the first group. A plain string becomes an item with text and
    // no title, and the number 5 stays as an empty item.
    ASSERT_EQ(a.groups[0].size(), 4u);
    EXPECT_EQ(a.groups[0][0].text, "plain");
    EXPECT_EQ(a.groups[0][0].title, "");
    EXPECT_EQ(a.groups[0][1].title, "t");
    EXPECT_EQ(a.groups[0][2].title, "");
    EXPECT_EQ(a.groups[0][2].text, "only text");
    EXPECT_EQ(a.groups[0][3].text, "");
    ASSERT_EQ(a.media.size(), 3u);
    EXPECT_EQ(a.media[0].frames, 1);
    EXPECT_EQ(a.media[0].fps, 1) << "fps 0 plays one frame a second";
    // 3.7 frames are cut to 3, not rounded to 4.
    EXPECT_EQ(a.media[1].frames, 3);
    EXPECT_EQ(a.media[1].fps, 60) << "fps 100 plays 60";
    // A rate that is no number falls back to 10, while a number out of range, as in the two items
    // before, is brought to the nearest limit.
    EXPECT_EQ(a.media[2].fps, 10);
    const ReleaseNote& b = entries[1];
    EXPECT_EQ(b.kind, "release");
    EXPECT_EQ(b.version, "") << "a number is no text";
    EXPECT_EQ(b.line, "own line");

    // The text breaks off inside the array. The reader returns false and its error says at which
    // byte it stopped.
    EXPECT_FALSE(parse_release_notes("{\"entries\": [", &entries, &error));
    EXPECT_NE(error.find("at byte"), std::string::npos);
}

TEST_F(NotesTest, NotesThatDoNotReadLeaveNoEntriesAndAreNotReadAgain) {
    notes_reset("{not json");
    EXPECT_EQ(notes_notification_count(), 0);
    EXPECT_EQ(notes_unread_count(), 0);
    patch_notes_open(0);
    EXPECT_FALSE(patch_notes_is_open());
    EXPECT_NE(front_lines.find("notes: the release notes do not read: "), std::string::npos) << front_lines;
    // The failure has been logged by now. Asking for the notes again must not add a line, or a bad
    // file would fill the log for as long as the program runs.
    const size_t lines = std::count(front_lines.begin(), front_lines.end(), '\n');
    load_release_notes();
    EXPECT_EQ(std::count(front_lines.begin(), front_lines.end(), '\n'), static_cast<long>(lines));
}

// Each of the first three ids begins with the next one, so a plain search for "v1" in the stored
// text would also hit "v1.1" and "v1.10". The fourth entry, v0, lies past the three that make
// notifications.
constexpr const char* kThree =
    R"({"entries": [{"id": "v1.10"}, {"id": "v1.1"}, {"id": "v1"}, {"id": "v0"}]})";

TEST_F(NotesTest, DismissalsComeFromTheSettingByWholeIds) {
    struct Case {
        const char* what;
        const char* text;
        const char* stored;  // null: no setting
        bool        dismissed[3];
        int32_t     count;
    };
    const Case cases[] = {
        {"no setting", kThree, nullptr, {false, false, false}, 3},
        {"the second id only", kThree, "v1.1", {false, true, false}, 3},
        {"an id holding another dismisses only itself", kThree, "v1.10", {true, false, false}, 3},
        {"an older entry's id is not a notification", kThree, "v0 v1", {false, false, true}, 3},
        {"every id", kThree, "v1 v1.1 v1.10", {true, true, true}, 3},
        {"fewer than three entries",
         R"({"entries": [{"id": "x"}, {"id": "y"}]})",
         "y",
         {false, true, false},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notes_reset(c.text);
        // The setting changes after the reset, so the dismissals must not be read before the first
        // question below. Removing it first keeps the previous case's ids out of the case that
        // stores none.
        settings_.store().remove("vantrell", "notesDismissed");
        if (c.stored != nullptr) {
            settings_set_text("vantrell", "notesDismissed", c.stored);
        }
        EXPECT_EQ(notes_notification_count(), c.count);
        int32_t unread = 0;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(notes_dismissed(i), c.dismissed[i]) << i;
            // The test against the count matters when there are fewer than three entries: with
            // two, index 2 answers "not dismissed", and without the test unread would come to 2
            // instead of 1.
            unread += i < c.count && !c.dismissed[i] ? 1 : 0;
        }
        // Index 3 is past the three notifications and answers "dismissed", so a caller that runs
        // too far sees nothing unread.
        EXPECT_TRUE(notes_dismissed(3));
        EXPECT_EQ(notes_unread_count(), unread);
    }
}

TEST_F(NotesTest, DismissingSavesTheFirstThreeIdsInOrder) {
    notes_reset(kThree);
    // Neither stored id belongs to the first three entries, so nothing is dismissed at the start,
    // and the next save writes the setting without them.
    settings_set_text("vantrell", "notesDismissed", "v0 gone");
    // Both indices lie outside the three notifications and must change nothing. The setting is
    // checked after the valid dismissal that follows, where an extra id would show.
    notes_dismiss(-1);
    notes_dismiss(3);
    notes_dismiss(2);
    std::string stored;
    ASSERT_TRUE(settings_get_text("vantrell", "notesDismissed", stored));
    EXPECT_EQ(stored, "v1") << "older ids drop out at the save";
    notes_dismiss(0);
    ASSERT_TRUE(settings_get_text("vantrell", "notesDismissed", stored));
    // The ids are stored in the order of the entries and not of the dismissals: v1 was dismissed
    // first but comes last.
    EXPECT_EQ(stored, "v1.10 v1");
    // the next start reads them back
    notes_reset(kThree);
    // The reset forgets the flags held in memory, so these answers come from the setting.
    EXPECT_TRUE(notes_dismissed(0));
    EXPECT_FALSE(notes_dismissed(1));
    EXPECT_TRUE(notes_dismissed(2));
    notes_dismiss_all();
    ASSERT_TRUE(settings_get_text("vantrell", "notesDismissed", stored));
    EXPECT_EQ(stored, "v1.10 v1.1 v1");
    EXPECT_EQ(notes_unread_count(), 0);
}

TEST_F(NotesTest, DatesShowAsDaysAgoOrDayMonthAndYear) {
    struct Case {
        const char* date;
        int32_t     year, month, day;  // today; year 0: unknown
        const char* shown;
    };
    // Up to six days back the text counts days, and from the seventh it is the date: 3 Nov seen on
    // 10 Nov is exactly seven. A later date, or a today that is unknown, also gives the plain
    // date. Text that is no valid date comes back unchanged; "2026-+1-05" has the right length but
    // a sign where a digit belongs, which a lenient number reader would take for January.
    const Case cases[] = {
        {"2026-11-10", 2026, 11, 10, "Today"},
        {"2026-11-09", 2026, 11, 10, "Yesterday"},
        {"2026-11-08", 2026, 11, 10, "2 days ago"},
        {"2026-11-04", 2026, 11, 10, "6 days ago"},
        {"2026-11-03", 2026, 11, 10, "3 Nov 2026"},
        {"2026-12-31", 2027, 1, 1, "Yesterday"},
        {"2024-02-28", 2024, 3, 1, "2 days ago"},  // a leap year
        {"2023-02-28", 2023, 3, 1, "Yesterday"},
        {"2026-11-12", 2026, 11, 10, "12 Nov 2026"},  // a later date
        {"2026-13-01", 2026, 11, 10, "2026-13-01"},
        {"2026-00-01", 2026, 11, 10, "2026-00-01"},
        {"2026-11-32", 2026, 11, 10, "2026-11-32"},
        {"2026-11-00", 2026, 11, 10, "2026-11-00"},
        {"2026-+1-05", 2026, 11, 10, "2026-+1-05"},
        {"2026-11-05x", 2026, 11, 10, "2026-11-05x"},
        {"", 2026, 11, 10, ""},
        {"2026-11-10", 0, 0, 0, "10 Nov 2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notes_date_text_on(c.date, c.year, c.month, c.day), c.shown) << c.date;
    }
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    // Thirty years of 365 days are 10950, with seven leap days up to 1996 that is 10957 for 1
    // January 2000, and 31 days of January and 29 of February bring it to 11017.
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // From 1600 to 1970 there are 370 years, 135050 days, and 90 leap days: 93 years divisible by
    // four, less 1700, 1800 and 1900. 1600 itself is a leap year, which tests the rule for
    // centuries.
    EXPECT_EQ(days_from_civil(1600, 1, 1), -135140);
}

TEST_F(NotesTest, TheBuildLineNamesReleaseBuildAndRevision) {
    const std::string line   = build_line_text();
    // The two escaped bytes are a middle dot in UTF-8. The space after them also ends the escape;
    // a hex digit right behind it would be read as part of the number.
    const std::string prefix = "Vantrell v0.7.3-beta \xC2\xB7 build 1028 \xC2\xB7 ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::string revision = line.substr(prefix.size());
    // The revision depends on the build, so its form is checked and not its value: seven
    // lower-case hex digits, or the word "unknown".
    EXPECT_TRUE(revision == "unknown" ||
                (revision.size() == 7 && revision.find_first_not_of("0123456789abcdef") == std::string::npos))
        << revision;
}

// One entry with a single item, one with three and one with none. The pictures exist when a test
// writes them with write_strip; x.png is written by none of them and stands for the missing file.
constexpr const char* kMediaNotes = R"({"entries": [
    {"id": "one", "media": [{"kind": "frames", "file": "strip.png", "frames": 3, "fps": 4}]},
    {"id": "two", "media": [{"kind": "image", "file": "big.png"}, {"kind": "image", "file": "x.png"},
                            {"kind": "frames", "file": "thin.png", "frames": 9}]},
    {"id": "three"}
]})";

TEST_F(NotesTest, KeysSelectEntriesWithinTheListAndStepMediaAround) {
    notes_reset(kMediaNotes);
    patch_notes_open(5);
    ASSERT_TRUE(patch_notes_is_open());
    EXPECT_EQ(patch_notes_selected(), 2) << "past the end: the last";
    struct Step {
        int32_t key;
        int32_t selected;
        int32_t media;
    };
    // The steps build on one another: each starts from the entry and item the one before left. 37
    // to 40 are the key codes of Left, Up, Right and Down. The entries stop at both ends of the
    // list, while the media items go round.
    const Step steps[] = {
        {40, 2, 0},   // Down on the last stays
        {38, 1, 0},   // Up
        {39, 1, 1},   // Right
        {39, 1, 2},   //
        {39, 1, 0},   // wraps
        {37, 1, 2},   // Left wraps back
        {38, 0, 0},   // another entry starts at its first media item
        {38, 0, 0},   // Up on the first stays
        {39, 0, 0},   // one media item: nothing to step
        {'C', 0, 0},  // closes
    };
    for (const Step& s : steps) {
        ui_frame_input().keys = {s.key};
        patch_notes_keys();
        ui_frame_input() = {};
        // Also checked after the step that closes the dialog: the selection can still be read then
        // and has not moved.
        EXPECT_EQ(patch_notes_selected(), s.selected) << s.key;
        EXPECT_EQ(patch_notes_media_index(), s.media) << s.key;
    }
    EXPECT_FALSE(patch_notes_is_open());
    patch_notes_open(-3);
    EXPECT_EQ(patch_notes_selected(), 0) << "a negative index: the first";
    ui_frame_input().keys = {27};
    patch_notes_keys();
    EXPECT_FALSE(patch_notes_is_open());
}

TEST_F(NotesTest, AStripPlaysItsFramesIntoSlotTwentyFourAtItsRate) {
    write_strip("strip.png", 3, 20, 10);
    notes_reset(kMediaNotes);
    patch_notes_open(0);
    dialog_frame();
    ASSERT_FALSE(notes_media().failed) << notes_media().message;
    EXPECT_EQ(notes_media().frame_width, 20);
    EXPECT_EQ(notes_media().shown_width, 20);
    // A small frame keeps its size in the slot: 20 x 10 is not enlarged to fill it.
    EXPECT_EQ(notes_media().shown_height, 10);
    int32_t w = 0, h = 0;
    picture_slot_size(24, &w, &h);
    // The slot holds one frame, so its width is 20 and not the strip's 60.
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // four frames a second: 250 ms a frame, round the three
    const struct {
        uint64_t at;
        int32_t  frame;
    } times[] = {{1000, 0}, {1249, 0}, {1250, 1}, {1500, 2}, {1750, 0}, {2250, 2}};
    // The frame follows from the time since the media started at 1000: at 2250, 1250 ms have
    // passed, 1250 / 250 is 5, and 5 mod 3 is 2. The jump from 1750 to 2250 passes over frame 1,
    // so a player that moved on by one frame at each drawing would fail here.
    for (const auto& t : times) {
        clock_now = t.at;
        dialog_frame();
        EXPECT_EQ(notes_media().shown_frame, t.frame) << t.at;
        int32_t        aw = 0, ah = 0;
        // The atlas has four bytes a pixel and aw pixels a row. Slot rows are 384 pixels high, so
        // slot 24 begins at pixel row 2304, and at column 0 nothing is added for x.
        const uint8_t* atlas = picture_atlas_pixels(&aw, &ah);
        // slot 24 is row 6, column 0 of the atlas
        const uint8_t grey = atlas[(static_cast<size_t>(6 * 384) * aw) * 4];
        EXPECT_EQ(grey, 40 * (t.frame + 1)) << t.at;
    }
    ui_frame_input().keys = {27};
    patch_notes_keys();
    EXPECT_EQ(notes_media().entry, -1) << "closing stops the media";
}

TEST_F(NotesTest, PicturesAreScaledIntoOneSlotRowAndStripsNeverNarrowerThanAColumn) {
    write_strip("big.png", 1, 1600, 400);
    write_strip("thin.png", 4, 1, 2);
    notes_reset(kMediaNotes);
    patch_notes_open(1);
    dialog_frame();
    ASSERT_FALSE(notes_media().failed) << notes_media().message;
    // the smaller of 768 / 1600 and 384 / 400
    EXPECT_EQ(notes_media().shown_width, 768);
    EXPECT_EQ(notes_media().shown_height, 192);
    // nine frames in a strip four pixels wide: four frames of one pixel
    ui_frame_input().keys = {37};
    // Left on the first of the entry's three items goes round to the last, thin.png.
    patch_notes_keys();
    dialog_frame();
    ASSERT_FALSE(notes_media().failed) << notes_media().message;
    // The entry claims nine frames, and 4 / 9 is 0 in whole numbers. The width is held at one
    // pixel, as a frame of width 0 could not be shown.
    EXPECT_EQ(notes_media().frame_width, 1);
    EXPECT_EQ(notes_media().shown_width, 1);
}

TEST_F(NotesTest, AMissingPictureShowsNotFoundAndLogsWhy) {
    notes_reset(kMediaNotes);
    patch_notes_open(1);
    ui_frame_input().keys = {39};
    // Right is handled before the first frame is laid out. big.png is missing in this test too, so
    // the message has to name the item now selected and not the first one.
    patch_notes_keys();
    dialog_frame();
    EXPECT_TRUE(notes_media().failed);
    EXPECT_EQ(notes_media().message, "Not found: notes\\x.png");
    EXPECT_NE(front_lines.find("notes: "), std::string::npos);
    EXPECT_NE(front_lines.find("x.png does not load: "), std::string::npos) << front_lines;
    // the dialog stays usable: another entry plays nothing and fails nothing
    ui_frame_input().keys = {40};
    patch_notes_keys();
    dialog_frame();
    EXPECT_FALSE(notes_media().failed);
    // The third entry has no media, so no item is current and the earlier failure is gone with it.
    EXPECT_EQ(notes_media().index, -1);
}

// A player of the test's own in the video player's places: clips of a flat palette index whose frames count
// up, each due at once.
struct FakeClip {
    // The size the player reports when a clip is chosen; a case may set one that the notes must
    // refuse.
    int32_t w = 0, h = 0;
    // Counts the frames decoded, which shows whether the notes asked for one.
    int32_t frame = 0;
};
// These are globals because the listeners below capture nothing and have no other way to reach a
// test's state.
FakeClip fake_clip;
bool     clip_due   = true;
int      clip_drops = 0;

TEST_F(NotesTest, ClipsAverageTheirBlocksAndRefuseOversizedOnes) {
    // The player answers within the event itself: it either refuses with a message for the media
    // box or reports the clip's size. Whether that size can be shown is then up to the notes.
    notes_clip_chosen.listen(NotesClipChosenPlace::video, [](const NotesClipChosen& e, void*) {
        if (std::string(e.file) == "missing.smk") {
            notes_clip_refused("Not in this install: missing.smk");
            return;
        }
        notes_clip_opened(fake_clip.w, fake_clip.h);
    });
    notes_clip_laid_out.listen(NotesClipLaidOutPlace::video, [](const NotesClipLaidOut&, void*) {
        if (!clip_due) {
            return;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(fake_clip.w) * fake_clip.h);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // This gives clean columns because the widths that play, 640 and 1540, are even, so
            // each row starts with colour 0 again. With an odd width the rows would be shifted
            // against each other.
            pixels[i] = static_cast<uint8_t>(i % 2);  // alternate columns of two colours
        }
        // 256 colours of three bytes. Bytes 0 and 3 are the red of colours 0 and 1, and the second
        // rises by one with each decoded frame.
        uint8_t palette[768] = {};
        palette[0]           = 100;
        palette[3]           = static_cast<uint8_t>(200 + fake_clip.frame);
        ++fake_clip.frame;
        // The pixels and the palette are gone when this listener returns, so the notes must take
        // what they need during the call.
        notes_clip_decoded(pixels.data(), palette);
    });
    // Each clip opened is dropped once: refused for its size at once, else when the next page stops it.
    clip_drops = 0;
    notes_clip_dropped.listen(NotesClipDroppedPlace::video,
                              [](const NotesClipDropped&, void*) { ++clip_drops; });
    struct Case {
        int32_t     w, h;
        const char* file;
        bool        plays;
        int32_t     divisor;
        const char* message;
    };
    // The divisor is the smallest whole number that brings the width within 768: 1540 / 2 is 770,
    // still too wide, and 1540 / 3 is 513. The sizes 4097 x 100 and 100 x 0 are opened by the
    // player and then refused by the notes.
    const Case cases[] = {
        {640, 360, "a.smk", true, 1, ""},
        {1540, 200, "a.smk", true, 3, ""},  // 1540 / 2 is past 768
        {4097, 100, "a.smk", false, 1, "Does not play: a.smk"},
        {100, 0, "a.smk", false, 1, "Does not play: a.smk"},
        {10, 10, "missing.smk", false, 1, "Not in this install: missing.smk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Set before the notes open, because the listener for a chosen clip reads the size from
        // here.
        fake_clip = {c.w, c.h, 0};
        clip_due  = true;
        const std::string text =
            std::string(R"({"entries": [{"id": "c", "media": [{"kind": "clip", "file": ")") + c.file +
            R"("}]}]})";
        // This reset also stops the clip of the case before, which is when a clip that played
        // counts as dropped.
        notes_reset(text.c_str());
        patch_notes_open(0);
        dialog_frame();
        EXPECT_EQ(notes_media().failed, !c.plays);
        EXPECT_EQ(notes_media().message, c.message);
        if (!c.plays) {
            continue;
        }
        EXPECT_EQ(notes_media().divisor, c.divisor);
        EXPECT_EQ(notes_media().shown_width, c.w / c.divisor);
        int32_t        aw = 0, ah = 0;
        const uint8_t* atlas = picture_atlas_pixels(&aw, &ah);
        const uint8_t* first = &atlas[(static_cast<size_t>(6 * 384) * aw) * 4];
        // Without scaling, neighbouring pixels keep their own colours: byte 4 is the red of the
        // second pixel, 200 as the first frame adds nothing. With a divisor of 3 the first block
        // takes columns of colours 0, 1 and 0, and 400 / 3 gives 133.
        if (c.divisor == 1) {
            EXPECT_EQ(first[0], 100);
            EXPECT_EQ(first[4], 200);
        } else {
            // a block of three columns: two of colour 0 and one of colour 1
            EXPECT_EQ(first[0], (100 * 2 + 200) / 3);
        }
        // The palette has no alpha, so the notes must make the pixels opaque themselves.
        EXPECT_EQ(first[3], 255);
        clip_due = false;
        dialog_frame();
        EXPECT_EQ(fake_clip.frame, 1) << "a frame not due is not decoded";
        clip_due = true;
        dialog_frame();
        EXPECT_EQ(fake_clip.frame, 2);
    }
    // The clip that played last was dropped when the next case began, and the missing file never
    // opened, so this reset must not add to the four.
    notes_reset();
    EXPECT_EQ(clip_drops, 4) << "two played and two refused; the missing one never opened";
}

TEST_F(NotesTest, TheDialogListsEveryEntryAndShowsArrowsOnlyForSeveralMedia) {
    // big.png is left out, so the second entry's first picture does not load. The media box and
    // its arrows must be there all the same, or the reader could not step on to the other items.
    write_strip("strip.png", 3, 20, 10);
    notes_reset(kMediaNotes);
    struct Case {
        int32_t entry;
        bool    media;
        bool    arrows;
    };
    const Case cases[] = {{0, true, false}, {1, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The dialog is still open from the case before, so this also tests moving straight to
        // another entry.
        patch_notes_open(c.entry);
        dialog_frame();
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(ui_element_box(ui_id("ntrow", i)).found) << i;
        }
        EXPECT_FALSE(ui_element_box(ui_id("ntrow", 3)).found);
        EXPECT_TRUE(ui_element_box(ui_id("ntclose", 0)).found);
        EXPECT_EQ(ui_element_box(ui_id("ntmedia", 0)).found, c.media);
        EXPECT_EQ(ui_element_box(ui_id("ntarrow", 0)).found, c.arrows);
        EXPECT_EQ(ui_element_box(ui_id("ntarrow", 2)).found, c.arrows);
        const PortLayoutElementData box = ui_element_box(ui_id("ntdlg", 0));
        ASSERT_TRUE(box.found);
        EXPECT_NEAR(box.box.x + box.box.w / 2, 960, 1) << "centred across";
    }
    // closed: nothing is laid out
    ui_frame_input().keys = {'C'};
    patch_notes_keys();
    dialog_frame();
    // Boxes are looked up in the latest layout, so a closed dialog must not leave its box from the
    // frame before.
    EXPECT_FALSE(ui_element_box(ui_id("ntdlg", 0)).found);
}

}  // namespace

namespace {

// The media box's own drawing, item by item: its face, then the failure text or the picture fitted and
// centred, then its frame.
TEST_F(NotesTest, TheMediaBoxDrawsItsFacePictureOrMessageAndFrame) {
    write_strip("strip.png", 3, 20, 10);
    struct Case {
        const char* what;
        int32_t     entry;   // the dialog's entry: 0 a strip, 1 a missing picture first, 2 no media
        int32_t     right;   // Right presses before the frame
        const char* middle;  // "picture", "text" or "none"
    };
    const Case cases[] = {
        {"a strip's frame fitted into the box", 0, 0, "picture"},
        {"a picture that did not load", 1, 1, "text"},
        {"no media", 2, 0, "none"},
    };
    const PortThemePalette& p = theme_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notes_reset(kMediaNotes);
        patch_notes_open(c.entry);
        for (int32_t i = 0; i < c.right; ++i) {
            ui_frame_input().keys = {39};
            patch_notes_keys();
        }
        // This frame loads the item and settles its state. The draw list is then begun again, so
        // that the items counted below come from the media box alone and not from the dialog
        // around it.
        dialog_frame();
        ui_draw_begin(1920, 1080);
        const float s = ui_scaled(1);
        notes_media_paint(100, 50, 400, 300, PortUiPaint{});
        int32_t             count = 0;
        const PortDrawItem* items = draw_items(&count);
        // The face and the frame are drawn in all three cases, first and last, so whatever lies
        // between them is the picture or the message.
        ASSERT_GE(count, 2);
        const PortDrawItem& face = items[0];
        EXPECT_EQ(face.shape[2], kUiFilled);
        EXPECT_EQ(face.rect[0], 100);
        EXPECT_EQ(face.rect[1], 50);
        EXPECT_EQ(face.rect[2], 400);
        EXPECT_EQ(face.rect[3], 300);
        EXPECT_NEAR(face.color[0], 5 / 255.0f, 1e-6);
        EXPECT_NEAR(face.color[2], 12 / 255.0f, 1e-6);
        EXPECT_FLOAT_EQ(face.shape[0], 6 * s);
        const PortDrawItem& frame = items[count - 1];
        EXPECT_EQ(frame.shape[2], kUiBorder);
        EXPECT_FLOAT_EQ(frame.shape[1], 2 * s);
        EXPECT_EQ(frame.color[2], p.lineDim.b);
        const std::string middle = c.middle;
        if (middle == "picture") {
            ASSERT_EQ(count, 3);
            const PortDrawItem& picture = items[1];
            EXPECT_EQ(picture.shape[2], kUiPicture);
            // a 20 x 10 frame in 400 x 300: twenty times, 400 x 200, centred
            EXPECT_FLOAT_EQ(picture.rect[0], 100);
            // The scale is the smaller of 400 / 20 and 300 / 10, so 20, and the 100 pixels left
            // over in height are halved: 50 + 50 is 100. Here a small frame is enlarged, unlike in
            // its slot.
            EXPECT_FLOAT_EQ(picture.rect[1], 100);
            EXPECT_FLOAT_EQ(picture.rect[2], 400);
            EXPECT_FLOAT_EQ(picture.rect[3], 200);
            // Full white leaves the picture's own colours as they are.
            EXPECT_EQ(picture.color[0], 1);
        } else if (middle == "text") {
            ASSERT_GT(count, 3);
            for (int32_t i = 1; i < count - 1; ++i) {
                EXPECT_EQ(items[i].shape[2], kUiGlyph) << i;
                EXPECT_EQ(items[i].color[0], p.notesDim.r) << i;
                // The box runs from 100 to 500 across, and no letter of the message may touch or
                // cross its sides.
                EXPECT_GT(items[i].rect[0], 100);
                EXPECT_LT(items[i].rect[0] + items[i].rect[2], 500);
            }
        } else {
            EXPECT_EQ(count, 2);
        }
    }
}

}  // namespace
