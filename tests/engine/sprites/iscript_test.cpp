#include "engine/sprites/iscript.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/sprites/iscript_events.h"
#include "tests/engine/sprites/image_scene.h"

namespace {

struct Step {
    int  frame;
    int  x;
    int  y;
    int  wait;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
    return out << "{" << s.frame << "," << s.x << "," << s.y << "," << s.wait << "}";
}

// Runs the sprite's images frame after frame and records the primary image as it stands after each.
std::vector<Step> trace(CSprite* sprite, int frames) {
    std::vector<Step> steps;
    for (int i = 0; i < frames; ++i) {
        sprite_step_images(sprite);
        const CImage* image = sprite->primary;
        steps.push_back(Step{image->frame, image->x_offset, image->y_offset, image->script.wait});
    }
    return steps;
}

std::string script_with(const std::string& body) {
    return ".script 0 12\n" + body +
           "\n.script 1 0\n.anim Init quiet\n.script 2 0\n.anim Init quiet\nquiet: wait 1\n goto quiet\n";
}

TEST(Iscript, PerFrameTracesOfSmallScripts) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
.anim Walking walk
start: playfram 17
       setpos 2 -3
       wait 2
       playfram 0
       sethorpos 5
       wait 0
walk:  playfram 34
       wait 1
       goto walk
)"));
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    ASSERT_NE(sprite, nullptr);
    const CImage* image = sprite->primary;
    // Init ran at creation up to its first wait.
    EXPECT_EQ(image->frame, 17);
    EXPECT_EQ(image->script.wait, 1);
    std::vector<Step> expected = {{17, 2, -3, 0}, {0, 5, -3, 255}};
    for (int i = 0; i < 255; ++i) {
        expected.push_back(Step{0, 5, -3, 254 - i});
    }
    expected.push_back(Step{34, 5, -3, 0});
    expected.push_back(Step{34, 5, -3, 0});
    std::vector<Step> got = trace(sprite, static_cast<int>(expected.size()));
    EXPECT_EQ(got, expected);
}

TEST(Iscript, CallKeepsOneReturnAddress) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
start: call outer
       playfram 3
       wait 50
outer: playfram 1
       call inner
back:  playfram 2
       wait 1
       return
inner: wait 1
       return
)"));
    CSprite*      sprite = create_sprite(0, 200, 200, 0);
    const CImage* image  = sprite->primary;
    EXPECT_EQ(image->frame, 1);
    // The nested call overwrote the return address, so outer's return goes behind "call inner" again and
    // frame 3 behind "call outer" is never reached.
    std::vector<Step> got = trace(sprite, 4);
    for (const Step& s : got) {
        EXPECT_EQ(s.frame, 2);
    }
    EXPECT_EQ(image->script.return_address, scene.script.label("back"));
}

TEST(Iscript, AnimationsThatMayOrMayNotRestart) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init idle
.anim GndAttkInit attack
.anim GndAttkRpt repeat
.anim Walking walk
.anim Death death
idle:   playfram 0
        wait 5
        goto idle
attack: playfram 1
        wait 5
        goto idle
repeat: playfram 2
        wait 5
        goto idle
walk:   playfram 3
        wait 5
        goto walk
death:  playfram 4
        wait 5
        goto death
)"));
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    CImage*  image  = sprite->primary;
    image_play_animation(image, kAnimationGndAttkRpt);
    EXPECT_EQ(image->script.animation, kAnimationGndAttkInit);
    EXPECT_EQ(image->frame, 1);
    image_play_animation(image, kAnimationGndAttkRpt);
    EXPECT_EQ(image->frame, 2);
    image_play_animation(image, kAnimationWalking);
    trace(sprite, 2);
    int wait = image->script.wait;
    image_play_animation(image, kAnimationWalking);
    EXPECT_EQ(image->script.wait, wait) << "Walking is not restarted while walking";
    image_play_animation(image, kAnimationDeath);
    EXPECT_EQ(image->frame, 4);
    trace(sprite, 1);
    wait = image->script.wait;
    image_play_animation(image, kAnimationDeath);
    EXPECT_EQ(image->script.wait, wait) << "Death is not restarted";

    // An image without the full script only ever plays Init and Death.
    image->flags &= ~kImageFullScript;
    image_play_animation(image, kAnimationInit);
    EXPECT_EQ(image->frame, 0);
    image_play_animation(image, kAnimationWalking);
    EXPECT_EQ(image->script.animation, kAnimationInit);
    // An animation the header has no entry for is not started.
    image->flags |= kImageFullScript;
    image_play_animation(image, kAnimationCastSpell);
    EXPECT_EQ(image->script.animation, kAnimationInit);
}

// A header has only the animations of its type. Past them lie the next header's bytes: a 14-animation
// header followed by a 4-animation one reads the latter's type byte (2) as the entry of "Built" (16), and
// running that would start the program at position 2, inside the id table's position.
TEST(Iscript, AnimationsPastTheHeadersCountAreRefused) {
    test_scene::Scene scene;
    scene.load(R"(
.script 0 12
.anim Init idle
.anim SpecialState1 special
idle:    playfram 0
         wait 1
         goto idle
special: playfram 3
         wait 1
         goto special
.script 1 2
.anim Init quiet
quiet:   wait 1
         goto quiet
.script 2 0
.anim Init quiet2
quiet2:  wait 1
         goto quiet2
)");
    const uint32_t header = iscript_header_of(0);
    ASSERT_NE(header, 0u);
    ASSERT_NE(iscript_animation_offset(header, kAnimationSpecialState1), 0u) << "the header's last animation";
    for (int n : {14, 15, 16, 17, 27, 28, 255, -1}) {
        EXPECT_EQ(iscript_animation_offset(header, n), 0u)
            << "animation " << n << " of a 14-animation header";
    }
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    image->flags |= kImageFullScript;
    const uint32_t pc = image->script.pc;
    EXPECT_TRUE(image_play_animation(image, 16));
    EXPECT_EQ(image->script.animation, kAnimationInit) << "Built is not started";
    EXPECT_EQ(image->script.pc, pc);
    trace(sprite, 3);
    EXPECT_EQ(image->frame, 0) << "the image goes on with its idle loop";
    image_play_animation(image, kAnimationSpecialState1);
    EXPECT_EQ(image->script.animation, kAnimationSpecialState1);
    EXPECT_EQ(image->frame, 3);
}

TEST(Iscript, EndFreesTheImageMidStepAndTheSpriteGoesWithItsLast) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
start: imgol 1 0 0
       imgul 1 0 0
       wait 1
       end
)"));
    int      free_before = image_free_count();
    CSprite* sprite      = create_sprite(0, 200, 200, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(image_free_count(), free_before - 3);
    // The list is overlay, primary, underlay; the overlay and underlay idle on script 1.
    ASSERT_NE(sprite->first_image, sprite->primary);
    EXPECT_EQ(sprite->first_image->next, sprite->primary);
    EXPECT_EQ(sprite->last_image, sprite->primary->next);
    EXPECT_TRUE(sprite_step_images(sprite));
    EXPECT_EQ(sprite->primary, nullptr);
    EXPECT_EQ(image_free_count(), free_before - 2);
    EXPECT_EQ(sprite->first_image->next, sprite->last_image);
    int sprites_free = sprite_free_count();
    sprite_free(sprite);
    EXPECT_EQ(sprite_free_count(), sprites_free + 1);
    EXPECT_EQ(image_free_count(), free_before);

    // A sprite whose only image ends leaves the row and returns to the free list in its step.
    scene.load(script_with(".anim Init start\nstart: wait 2\n end\n"));
    sprite = create_sprite(0, 200, 200, 0);
    EXPECT_TRUE(sprite_step_images(sprite));
    EXPECT_FALSE(sprite_step_images(sprite));
    EXPECT_EQ(sprite_row(sprite_row_of(200)).head, nullptr);
    EXPECT_EQ(sprite_free_count(), engine_capacities.sprites);
}

TEST(Iscript, RandomDrawsAreCountedByCallerAlsoInDryRuns) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
.anim Walking walk
start: waitrand 3 9
       goto start
walk:  randcondjmp 128 far
       move 4
       wait 1
       goto walk
far:   move 8
       wait 1
       goto walk
)"));
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    EXPECT_EQ(get_random_call_count(3), 1);
    EXPECT_GE(sprite->primary->script.wait, 2);
    EXPECT_LE(sprite->primary->script.wait, 8);
    // A dry run measures the walking distance and still draws for randcondjmp, but not for waitrand.
    IscriptState walking = sprite->primary->script;
    walking.pc           = scene.script.label("walk");
    walking.wait         = 0;
    int      distance    = -1;
    uint32_t state       = get_random_state();
    run_iscript(sprite->primary, &walking, true, &distance);
    EXPECT_EQ(get_random_call_count(7), 1);
    EXPECT_NE(get_random_state(), state);
    uint32_t after = state * 22695477u + 1u;
    EXPECT_EQ(distance, ((after >> 16) & 0xFF) <= 128 ? 8 * 256 : 4 * 256);
    EXPECT_EQ(get_random_call_count(3), 1);
}

TEST(Iscript, BrokenProgramsNeitherHangNorReadOutside) {
    struct Case {
        const char* name;
        const char* body;
        int         frame_after;
    } cases[] = {
        {"jump loop without a wait", ".anim Init loop\nloop: playfram 2\n goto loop\n", 2},
        {"jump outside the script", ".anim Init start\nstart: playfram 3\n goto 60000\n", 3},
        {"truncated operand at the end", ".anim Init start\nstart: playfram 4\n wait 1\ncut: playfram 9\n",
         4},
        {"unknown opcodes do nothing", ".anim Init start\nstart: .byte 200 12 62 67\n playfram 5\n wait 1\n",
         5},
        {"reversed waitrand", ".anim Init start\nstart: playfram 6\n waitrand 9 3\n", 6},
        {"empty sound list", ".anim Init start\nstart: playsndrand 1\n .byte 24 0 0\n playfram 7\n wait 1\n",
         7},
    };
    for (const Case& c : cases) {
        test_scene::Scene scene;
        scene.load(script_with(c.body));
        CSprite* sprite = create_sprite(0, 200, 200, 0);
        ASSERT_NE(sprite, nullptr) << c.name;
        if (std::string(c.name) == "truncated operand at the end") {
            // The buffer ends inside the operand of the next playfram.
            std::vector<uint8_t> bytes = scene.script.bytes;
            bytes.resize(scene.script.label("cut") + 2);
            ASSERT_TRUE(iscript_load(bytes));
        }
        trace(sprite, 3);
        EXPECT_EQ(sprite->primary->frame, c.frame_after) << c.name;
        if (std::string(c.name) == "reversed waitrand") {
            EXPECT_LE(sprite->primary->script.wait, 8);
        }
    }
}

// A loop without a wait ends each run after exactly the run's budget of steps, wherever in the loop that
// falls: the frames shown, run after run, follow from counting every step, the first ones too. Each case
// lists its loop's instructions in the order they run, with the frame each shows (-1: none).
TEST(Iscript, ALoopWithoutAWaitStopsAfterTheBudgetsLastStep) {
    struct Case {
        const char*      name;
        const char*      body;
        std::vector<int> loop;
    } cases[] = {
        {"frames and a jump", ".anim Init a\na: playfram 1\n playfram 2\n goto a\n", {1, 2, -1}},
        {"jumps between frames",
         ".anim Init a\na: playfram 1\n goto b\nb: playfram 2\n goto c\nc: goto a\n",
         {1, -1, 2, -1, -1}},
        {"an offset among the frames",
         ".anim Init a\na: playfram 1\n sethorpos 1\n playfram 2\n goto a\n",
         {1, -1, 2, -1}},
    };
    for (const Case& c : cases) {
        test_scene::Scene scene;
        scene.load(script_with(c.body));
        CSprite* sprite = create_sprite(0, 200, 200, 0);
        ASSERT_NE(sprite, nullptr) << c.name;
        std::vector<int> frames;
        std::vector<int> expected;
        size_t           at    = 0;
        int              shown = 0;
        for (int run = 0; run < 7; ++run) {
            if (run > 0) {
                sprite_step_images(sprite);
            }
            frames.push_back(sprite->primary->frame);
            for (int step = 0; step < kIscriptStepBudget; ++step, at = (at + 1) % c.loop.size()) {
                shown = c.loop[at] >= 0 ? c.loop[at] : shown;
            }
            expected.push_back(shown);
        }
        EXPECT_EQ(frames, expected) << c.name;
    }
}

// Image 1's first step makes two more of itself and ends, freeing its slot: without a budget shared by
// the whole nest of first steps, making one sprite would branch through ever new slots and never return.
TEST(Iscript, ImagesMakingImagesInTheirFirstStepShareOneBudget) {
    test_scene::Scene scene;
    scene.load(
        ".script 0 0\n.anim Init start\nstart: imgol 1 0 0\n wait 1\n goto start\n"
        ".script 1 0\n.anim Init spawn\nspawn: imgol 1 0 0\n imgol 1 0 0\n end\n"
        ".script 2 0\n.anim Init idle\nidle: wait 1\n goto idle\n",
        64, 16);
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    ASSERT_NE(sprite, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        sprite_step_images(sprite);
    }
    EXPECT_NE(sprite->primary, nullptr);
}

TEST(Iscript, DryRunStopsAtEndAndUnknownScriptsAreFatal) {
    test_scene::Scene scene;
    scene.load(script_with(".anim Init start\nstart: wait 1\n end\n move 9\n"));
    CSprite*     sprite = create_sprite(0, 200, 200, 0);
    IscriptState dry    = sprite->primary->script;
    dry.wait            = 0;
    int distance        = -1;
    EXPECT_TRUE(run_iscript(sprite->primary, &dry, true, &distance));
    EXPECT_EQ(distance, -1) << "nothing after end runs in a dry run";
    EXPECT_NE(sprite->primary, nullptr);

    static std::string fatal;
    auto               kept = iscript_fatal;
    iscript_fatal           = [](const char* text) { fatal = text; };
    EXPECT_FALSE(set_image_script(sprite->primary, 77));
    EXPECT_EQ(fatal, "script 77 does not exist");
    iscript_fatal = kept;
    EXPECT_DEATH(
        {
            iscript_fatal = [](const char* text) {
                std::fprintf(stderr, "Vantrell stopped: %s.\n", text);
                std::exit(1);
            };
            set_image_script(sprite->primary, 78);
        },
        "script 78 does not exist");
    EXPECT_EQ(iscript_fatal, kept);
}

}  // namespace

namespace {

// The spawns the scripts tell the movers, in order, while one lives; the movers' place is given back after.
class SpawnLog {
public:
    SpawnLog() : kept_(thingy_spawned.listen(ThingySpawnedPlace::movers, &note, this)) {}
    ~SpawnLog() { thingy_spawned.listen(ThingySpawnedPlace::movers, kept_); }
    SpawnLog(const SpawnLog&)            = delete;
    SpawnLog& operator=(const SpawnLog&) = delete;

    std::vector<ThingySpawned> spawns;

private:
    static void note(const ThingySpawned& spawned, void* log) {
        static_cast<SpawnLog*>(log)->spawns.push_back(spawned);
    }
    EventList<ThingySpawned, ThingySpawnedPlace>::Listener kept_;
};

// The sound opcodes tell the game's sounds, whose listener the game places before main, with the sprite's
// position, one sound at each opcode.
TEST(Iscript, SoundOpcodesAreToldToTheGamesSounds) {
    test_scene::Scene scene;
    scene.load(script_with(".anim Init start\nstart: playsnd 9\n wait 1\n playsnd 12\n wait 1\n"));
    static std::vector<std::array<int, 3>> heard;
    heard.clear();
    // The game's own listener stands aside, so that nothing plays while the test listens in its place.
    const auto filled = script_sound_played.listen(ScriptSoundPlayedPlace::sounds,
                                                   [](const ScriptSoundPlayed& played, void*) {
                                                       heard.push_back({played.sound, played.x, played.y});
                                                   });
    EXPECT_NE(filled, nullptr) << "the game hears the scripts' sounds";
    CSprite* sprite = create_sprite(0, 200, 300, 0);
    ASSERT_NE(sprite, nullptr);
    sprite_step_images(sprite);
    sprite_step_images(sprite);
    script_sound_played.listen(ScriptSoundPlayedPlace::sounds, filled);
    const std::vector<std::array<int, 3>> expected = {{9, 200, 300}, {12, 200, 300}};
    EXPECT_EQ(heard, expected);
    sprite_free(sprite);
}

TEST(Iscript, ScriptSpritesTakeTheirPositionAndElevation) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
start: setpos 4 -2
       sprol 2 1 1
       highsprol 2 2 2
       lowsprul 2 3 3
       sprul 2 4 4
       spruluselo 2 5 5
       wait 1
)"));
    {
        // With nobody at the movers' place the spawns make nothing.
        SpawnLog none;
        thingy_spawned.listen(ThingySpawnedPlace::movers, nullptr);
        CSprite* quiet = create_sprite(0, 200, 200, 0);
        EXPECT_EQ(sprite_free_count(), engine_capacities.sprites - 1) << "no movers, no new sprites";
        sprite_free(quiet);
    }
    SpawnLog log;
    CSprite* sprite = create_sprite(0, 200, 300, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite_free_count(), engine_capacities.sprites - 1) << "the sprites are the movers' to make";
    // The spawns were told while Init ran, at elevation 4 of the new sprite: +1, -1, 1, -1, same; the
    // sprul family turns them as the image shows.
    struct Expected {
        int dx;
        int elevation;
        int direction;
    } expected[] = {{1, 5, -1}, {2, 3, -1}, {3, 1, -1}, {4, 3, 0}, {5, 4, 0}};
    ASSERT_EQ(log.spawns.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ThingySpawned& s = log.spawns[i];
        const Expected&      e = expected[i];
        EXPECT_EQ(s.sprite_id, 2) << e.dx;
        EXPECT_EQ(s.x, 200 + 4 + e.dx) << e.dx;
        EXPECT_EQ(s.y, 300 - 2 + e.dx) << e.dx;
        EXPECT_EQ(s.elevation, e.elevation) << e.dx;
        EXPECT_EQ(s.direction, e.direction) << e.dx;
        EXPECT_FALSE(s.flipped) << e.dx;
    }
}

TEST(Iscript, AppendedScriptsUseWideEntriesAndLabels) {
    test_scene::Scene scene;
    scene.load(script_with(".anim Init start\nstart: wait 1\n goto start\n"));
    uint32_t             header   = iscript_program_length();
    std::vector<uint8_t> appended = {'S', 'C', 'P', 'E', 0, 0, 0, 0};
    auto                 put32    = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            appended.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    uint32_t code = header + 8 + 8;
    put32(code);  // Init
    put32(0);     // Death
    // playfram 9; wgoto loop; loop: playfram 11; wait 1; wgoto loop
    uint32_t loop = code + 3 + 5;
    appended.insert(appended.end(), {0, 9, 0, 69});
    put32(loop);
    appended.insert(appended.end(), {0, 11, 0, 5, 1, 69});
    put32(loop);
    ASSERT_TRUE(append_mod_scripts(appended.data(), appended.size()));
    EXPECT_EQ(iscript_animation_offset(header, 0), code);
    EXPECT_EQ(iscript_animation_offset(header, 1), 0u);
    EXPECT_EQ(iscript_animation_offset(header, 300), 0u);
    EXPECT_EQ(iscript_animation_offset(header, 60), 0u) << "an entry past the buffer's end is none";

    CSprite* sprite         = create_sprite(0, 200, 200, 0);
    CImage*  image          = sprite->primary;
    image->script.header    = header;
    image->script.animation = kAnimationDeath;
    ASSERT_TRUE(image_play_animation(image, kAnimationInit));
    EXPECT_EQ(image->frame, 11);
    trace(sprite, 3);
    EXPECT_EQ(image->frame, 11);
    EXPECT_EQ(image->script.pc, loop + 3 + 2);
}

TEST(Iscript, WarpTextureRunsScript193ThenTheImagesOwn) {
    test_scene::Scene scene;
    scene.load(script_with(R"(
.anim Init start
start: playfram 1
       wait 1
       goto start
.script 193 0
.anim Init warp
warp:  playfram 5
       wait 1
       warpoverlay 3
       wait 200
)"));
    CSprite* sprite = create_sprite(0, 200, 200, 0);
    CImage*  image  = sprite->primary;
    image_start_warp_texture(image);
    // Script 193 ran up to its first wait; the second run (under the image's own header, at 193's program
    // counter) went on to warpoverlay.
    EXPECT_EQ(image->draw_function, 12);
    EXPECT_EQ(image->frame, 5);
    EXPECT_EQ(image->colouring, 3u);
    EXPECT_EQ(image->script.header, iscript_header_of(0));
}

}  // namespace

namespace {

// Random bytes as a program: whatever they hold, every run ends and stays inside the buffer (the sanitizers
// of the test build report any read outside it).
TEST(Iscript, RandomProgramsEndAndStayInside) {
    test_scene::Scene scene;
    scene.load(script_with(".anim Init start\nstart: wait 1\n goto start\n"));
    std::vector<uint8_t> base = scene.script.bytes;
    uint32_t             seed = 12345;
    auto                 next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int program = 0; program < 400; ++program) {
        std::vector<uint8_t> bytes = base;
        uint32_t             start = scene.script.label("start");
        uint32_t             table = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24);
        // The code between the headers and the id table becomes random bytes; every third program then
        // loses the end of its buffer while it runs.
        for (uint32_t at = start; at < table; ++at) {
            bytes[at] = next();
        }
        ASSERT_TRUE(iscript_load(bytes));
        // Small tables keep the spawning programs short.
        scene.restart(40, 16);
        // The spawns become plain sprites here, so that spawned scripts run as well.
        const auto kept = thingy_spawned.listen(
            ThingySpawnedPlace::movers,
            [](const ThingySpawned& s, void*) { create_sprite(s.sprite_id, s.x, s.y, 0); });
        CSprite* sprite = create_sprite(0, 500, 500, 0);
        if (program % 3 == 0) {
            bytes.resize(start + next() % 16);
            ASSERT_TRUE(iscript_load(bytes));
        }
        for (int frame = 0; frame < 12 && sprite != nullptr && sprite->first_image != nullptr; ++frame) {
            if (!sprite_step_images(sprite)) {
                break;
            }
        }
        thingy_spawned.listen(ThingySpawnedPlace::movers, kept);
    }
}

}  // namespace
