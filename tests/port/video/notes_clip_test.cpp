// The release notes' clips through the Smacker player: a clip of the test's own in an archive plays its
// frames into picture slot 24, loops at its end, and a name the install does not hold shows why.
#include "port/video/port_notes_clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_notes.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"
#include "tests/support/movie_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_smacker.h"

namespace {

// These tests put a small movie in an archive, name it as a clip in the release notes, and draw
// the notes dialog frame by frame to see what comes of it. SetUp writes and opens the archive and
// turns on clip playback; each dialog_frame call then draws one whole UI frame, and that is what
// moves the clip along. Results are read from notes_media, from the picture atlas and from the log
// text gathered here. The text outlives a test, so SetUp clears it before listening.
std::string lines;
void        note_line(const char* line) {
           lines += line;
           lines += "\n";
}

void dialog_frame() {
    ui_draw_begin(1920, 1080);
    ui_frame_stores_reset();
    ui_begin_frame(0, 0, false);
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    patch_notes_dialog();
    ui_close();
    ui_end_layout();
}

// The first pixel of slot 24 (row 6, column 0 of the atlas).
std::vector<uint8_t> slot_pixel() {
    int32_t        w = 0, h = 0;
    const uint8_t* atlas = picture_atlas_pixels(&w, &h);
    // The cast covers 6 * 384 = 2304 rows, so the multiplications by the width and by 4 bytes a
    // pixel also run in size_t.
    const uint8_t* p     = &atlas[static_cast<size_t>(6 * 384) * w * 4];
    return {p[0], p[1], p[2], p[3]};
}

class NotesClip : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::SmackerShape clip = fixture::demo_smacker_shape(64, 48, 3, false, 9);
        clip.frame_rate            = 100;
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp / "notes.mpq",
                                       {{"smk\\note.smk", fixture::write_smacker(clip), true}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp / "notes.mpq").c_str(), 1000, 0, &archive), 1);
        use_notes_clips();
        theme_palette() = theme_designed_palette();
        lines.clear();
        set_front_log_listener(&note_line);
    }
    void TearDown() override {
        // The notes are reset while the archive is still open; it is closed last, and the
        // temporary folder goes only after TearDown, when the fixture's members are destroyed.
        notes_reset();
        notes_clip_chosen.listen(NotesClipChosenPlace::video, nullptr);
        notes_clip_laid_out.listen(NotesClipLaidOutPlace::video, nullptr);
        notes_clip_dropped.listen(NotesClipDroppedPlace::video, nullptr);
        set_front_log_listener(nullptr);
        kovel_archive_close(archive);
    }
    test_support::TempFolder     tmp;
    test_support::TestDataFolder data;
    test_support::MovieStage     stage;
    KovelArchive*                archive = nullptr;
};

TEST_F(NotesClip, AClipPlaysItsFramesIntoSlotTwentyFourAndLoops) {
    // The raw string keeps both backslashes and JSON reads them as one, so the name matches the
    // C++ literal "smk\\note.smk" used for the archive.
    notes_reset(R"({"entries": [{"id": "c", "media": [{"kind": "clip", "file": "smk\\note.smk"}]}]})");
    patch_notes_open(0);
    dialog_frame();
    ASSERT_FALSE(notes_media().failed) << notes_media().message;
    EXPECT_TRUE(notes_media().clip_open);
    EXPECT_EQ(notes_media().divisor, 1);
    EXPECT_EQ(notes_media().shown_width, 64);
    EXPECT_EQ(notes_media().shown_height, 48);
    EXPECT_EQ(slot_pixel()[3], 255);
    // the frames come as they fall due; past the third the clip starts over, so frames keep coming
    std::vector<std::vector<uint8_t>> seen     = {slot_pixel()};
    const uint64_t                    deadline = stage.now + 5000;
    // Steps of 10 ms against 100 ms a frame catch each picture. Six entries need five changes,
    // about 500 ms; a clip that stopped at its third frame would leave three entries and run to
    // the deadline. Only the top left pixel is compared, so it must differ between neighbouring
    // frames, the last and the first included.
    while (seen.size() < 6 && stage.now < deadline) {
        stage.now += 10;
        dialog_frame();
        if (slot_pixel() != seen.back()) {
            seen.push_back(slot_pixel());
        }
    }
    EXPECT_FALSE(notes_media().failed);
    EXPECT_EQ(seen.size(), 6u) << "the picture changes with each frame, past the end as well";
}

TEST_F(NotesClip, ANameTheInstallDoesNotHoldSaysSo) {
    // The dialog still opens and draws; the failure shows in the message and in the log line, both
    // with a single backslash.
    notes_reset(R"({"entries": [{"id": "c", "media": [{"kind": "clip", "file": "smk\\none.smk"}]}]})");
    patch_notes_open(0);
    dialog_frame();
    EXPECT_TRUE(notes_media().failed);
    EXPECT_EQ(notes_media().message, "Not in this install: smk\\none.smk");
    EXPECT_NE(lines.find("notes: no smk\\none.smk"), std::string::npos) << lines;
}

}  // namespace
