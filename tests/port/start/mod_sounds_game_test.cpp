// The demo mod's sounds after a game set it up: the live channel's "sounds" plays a sound by row name or
// number and lists the eight channels (the idle reply checked with jq), a row's "min_interval" replaces the
// 80 ms between two starts, and a unit of the local player speaking a sound with a "subtitle" shows it on
// the status line behind the unit's name, only while the settings ask for subtitles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/classic_options.h"
#include "engine/base/local_player.h"
#include "engine/console/msglines.h"
#include "engine/console/statport.h"
#include "engine/shell/mod_data.h"
#include "engine/sound/snd.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/base/port_settings.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "port/sound/port_dsound.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/sound_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// The time in milliseconds that the tests move by hand. It is atomic so that another thread can
// read it through fake_clock while a test advances it.
std::atomic<uint32_t> g_now{50000};
uint32_t              fake_clock() {
                 return g_now.load();
}
// Reports success without opening a device, so sound comes out only when finish_everything asks
// the mixer for it.
bool open_nothing() {
    return true;
}
// Every sound loads as a short mono wave.
void* any_wave(const char*, uint32_t* length) {
    // 2205 samples of two bytes are 4410 bytes, and with the 44 of the header the caller is told
    // 4454.
    const uint32_t data       = 2205 * 2;
    auto*          b          = static_cast<uint8_t*>(kovel_alloc(44 + data, __FILE__, __LINE__, 0));
    const uint8_t  header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
                                 0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    std::memcpy(b, header, 44);
    // The table above leaves the length of the data at zero; it is filled in here, at offset 40.
    std::memcpy(b + 40, &data, 4);
    std::memset(b + 44, 0x11, data);
    *length = 44 + data;
    return b;
}

class ModSoundsGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) {
            return;
        }
        mods_.use("demo-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
        // A short game sets the mod up for its games, the live channel's commands included.
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "velkar";
        options.frame_cap       = 2;
        ASSERT_TRUE(play_demo_game(options).ready);
        // The ids depend on the loaded mod. Each must be above 0, because 0 names no sound and a
        // failed lookup must not pass for a row.
        call_ = type_id_by_name("sounds", "tide_call");
        hush_ = type_id_by_name("sounds", "tide_hush");
        toll_ = type_id_by_name("sounds", "tide_toll");
        ASSERT_GT(call_, 0);
        ASSERT_GT(hush_, 0);
        ASSERT_GT(toll_, 0);
        // The sound device of a test: its own clock, loader and table of names.
        set_audio_output_opener(&open_nothing);
        // Clock and loader are in place before sound_init, and the table is filled before any
        // sound is asked for.
        set_sfx_clock(&fake_clock);
        set_sfx_file_loader(&any_wave);
        std::memset(&sfx_dat, 0, sizeof sfx_dat);
        // One past the highest of the three ids, so ids 10, 12 and 11 would give 13. The count
        // itself is then the first number that names no sound.
        sound_count = static_cast<uint32_t>(std::max({call_, hush_, toll_}) + 1);
        for (uint32_t i = 1; i < sound_count; ++i) {
            // The table holds addresses as integers; a string literal lives as long as the
            // program, so the address stays valid. any_wave ignores the name.
            sfx_dat.file[i] = reinterpret_cast<uintptr_t>("chime.wav");
        }
        // A priority other than zero, so the channel list can be seen to report this row's own
        // value.
        sfx_dat.priority[call_]      = 4;
        classic_options.sound_volume = 100;
        ASSERT_TRUE(sound_init(nullptr));
    }
    void TearDown() override {
        // The test's sound is stopped before the base stage takes down what lies under it.
        sound_stage::stop_test_sound();
        ModGameStage::TearDown();
    }
    // sounds: the command's answer with its reply, or its error.
    static bool sounds(const std::string& request, std::string* reply) {
        PortJson json;
        EXPECT_TRUE(json_parse(request.c_str(), json, nullptr)) << request;
        return run_control_command("sounds", json, *reply);
    }
    // Renders 8192 stereo frames, two floats each, into a buffer that is thrown away, which plays
    // the short waves to their end without a real device.
    static void finish_everything() {
        std::vector<float> out(2 * 8192);
        mixer_render(out.data(), 8192);
    }

    int call_ = 0;
    int hush_ = 0;
    int toll_ = 0;
};

TEST_F(ModSoundsGame, TheSoundsCommandRefusesWhatNamesNoSoundAndListsTheChannels) {
    const std::string past = std::to_string(sound_count);
    // An unknown name, zero, a negative number, the first number past the table, one too large for
    // an integer and a value that is neither name nor number all get the same error.
    for (const std::string& play : {std::string("\"no_such_row\""), std::string("0"), std::string("-2"), past,
                                    std::string("1e300"), std::string("true")}) {
        SCOPED_TRACE(play);
        std::string reply;
        EXPECT_FALSE(sounds("{\"play\":" + play + "}", &reply));
        EXPECT_EQ(reply, "play names no sound");
    }

    std::string idle;
    ASSERT_TRUE(sounds("{}", &idle));
    const std::string path = tmp_ / "idle.json";
    // The reply holds the members of an object without the braces around them, so they are added
    // to make a document jq can read.
    ASSERT_TRUE(plat::write_file_atomic(path, "{" + idle + "}"));
    const std::vector<uint8_t> checked = test_support::command_output(
        "jq -e '.playing == 0 and (.slots | length) == 8 and all(.slots[]; .sound == -1 and .priority == -1) "
        "and (has(\"played\") | not)' " +
        path);
    EXPECT_EQ(std::string(checked.begin(), checked.end()), "true\n") << idle;

    std::string reply;
    // A fraction is cut and not rounded: 3.9 plays sound 3.
    ASSERT_TRUE(sounds("{\"play\":3.9}", &reply));
    EXPECT_NE(reply.find(",\"played\":3,\"started\":true"), std::string::npos) << reply;
    // Sounds are loaded on another thread; waiting for it keeps the channel list below from
    // depending on timing.
    wait_for_sound_thread();
    ASSERT_TRUE(sounds("{\"play\":\"tide_call\"}", &reply));
    EXPECT_NE(reply.find("\"played\":" + std::to_string(call_) + ","), std::string::npos) << reply;
    wait_for_sound_thread();
    ASSERT_TRUE(sounds("{}", &reply));
    // Nothing has been rendered since the two starts, so both sounds still hold their channels.
    EXPECT_NE(reply.find("{\"sound\":3,"), std::string::npos) << reply;
    EXPECT_NE(reply.find("{\"sound\":" + std::to_string(call_) + ",\"priority\":4}"), std::string::npos)
        << reply;
    EXPECT_EQ(reply.find(' '), std::string::npos) << "written without blanks";
}

TEST_F(ModSoundsGame, ARowsMinIntervalReplacesThe80Milliseconds) {
    const struct {
        const char* what;
        int         sound;
        int32_t     at_once;  // a second start in the same millisecond
        // The result 79 ms after the measured start, one short of the default interval.
        int32_t     at_79;
    } cases[] = {
        {"min_interval 0 starts again at once", call_, 1, 1},
        {"a row without one waits 80 ms", hush_, 0, 0},
        {"a classic sound waits 80 ms", 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t sound = static_cast<uint32_t>(c.sound);
        // This first start only gets the sound loaded. The clock then moves on a full second, so
        // the next start is the one the interval is measured from.
        ASSERT_EQ(play_sfx(sound, 0, 0, nullptr), 1);
        wait_for_sound_thread();
        finish_everything();
        g_now += 1000;
        ASSERT_EQ(play_sfx(sound, 0, 0, nullptr), 1);
        finish_everything();
        EXPECT_EQ(play_sfx(sound, 0, 0, nullptr), c.at_once);
        finish_everything();
        // With a start at 51000, the tries come at 51000, 51079 and 51080. A row that waits 80 ms
        // refuses the first two and takes the third, while an interval of 0 takes all three.
        g_now += 79;
        EXPECT_EQ(play_sfx(sound, 0, 0, nullptr), c.at_79);
        g_now += 1;
        EXPECT_EQ(play_sfx(sound, 0, 0, nullptr), 1) << "80 ms after";
        finish_everything();
        g_now += 1000;
    }
    // A sound loaded just now starts at once, however long its row's interval; then it waits that long.
    const uint32_t toll = static_cast<uint32_t>(toll_);
    // Loads the sound without starting it, so there is no earlier start for the interval to count
    // from.
    preload_sound(toll);
    wait_for_sound_thread();
    EXPECT_EQ(play_sfx(toll, 0, 0, nullptr), 1) << "its first start after the load";
    finish_everything();
    g_now += 499;
    EXPECT_EQ(play_sfx(toll, 0, 0, nullptr), 0) << "499 ms after its start";
    g_now += 1;
    EXPECT_EQ(play_sfx(toll, 0, 0, nullptr), 1) << "500 ms after its start";
    EXPECT_EQ(sound_min_interval(toll_), 500u);
    EXPECT_EQ(sound_min_interval(call_), 0u);
    EXPECT_EQ(sound_min_interval(hush_), 80u);
    // An id outside the table gets the default of 80 and not an error.
    EXPECT_EQ(sound_min_interval(-1), 80u);
}

TEST_F(ModSoundsGame, SubtitlesShowForTheLocalPlayersUnitsOnlyWhenAsked) {
    const int me    = local_player_slot;
    const int pylon = type_id_by_name("units", "tide_pylon");
    const struct {
        const char* what;
        double      setting;
        int         sound;
        int         unit_type;
        int         player;
        const char* line;
    } cases[] = {
        {"the unit's name before the text", 1, call_, pylon, me, "Tide Pylon: The tide answers."},
        {"any value but 0 shows them", 2, hush_, pylon, me, "Tide Pylon: Low water."},
        {"no unit type: the text alone", 1, call_, -1, me, "The tide answers."},
        {"another player's unit shows nothing", 1, call_, pylon, me + 1, ""},
        {"no player shows nothing", 1, call_, pylon, -1, ""},
        {"subtitles at 0 show nothing", 0, call_, pylon, me, ""},
        {"a sound without a subtitle shows nothing", 1, 2, pylon, me, ""},
        {"sound 0 shows nothing", 1, 0, pylon, me, ""},
    };
    // The status line is emptied before each check, or a case that expects nothing would read the
    // text of the one before it.
    init_message_lines();
    // Runs before the loop because the loop sets the setting, and this check needs it never set.
    show_unit_subtitle(call_, pylon, me);
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "") << "subtitles never set show nothing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        init_message_lines();
        settings_set_number("vantrell", "unitSubtitles", c.setting);
        show_unit_subtitle(c.sound, c.unit_type, c.player);
        EXPECT_STREQ(message_lines.text[kStatusLineSlot], c.line);
    }
    // A talking portrait asks for the subtitle first, whether or not the console shows a portrait.
    init_message_lines();
    settings_set_number("vantrell", "unitSubtitles", 1);
    // All fields start at zero; only the type, which gives the name, and the owner, which is
    // compared with the local player, are filled in.
    CUnit speaker{};
    speaker.unit_type = static_cast<uint16_t>(pylon);
    speaker.owner     = static_cast<uint8_t>(me);
    console_portrait_talk(&speaker, 0, false, 0, static_cast<uint32_t>(call_));
    EXPECT_STREQ(message_lines.text[kStatusLineSlot], "Tide Pylon: The tide answers.");
    // Leaves no subtitle behind in the process-wide message lines.
    init_message_lines();
}

}  // namespace
