// The backdrop world: which planet shows after each request, the fades between planets, the moods and their
// glide, the reveal, and the parameter block at a fixed clock against golden camera, spin and sun values.
#include "port/front/port_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "port/front/port_draw_list.h"

namespace {

// A negative row means that no planet is pending; it becomes the word "none" so that the tables
// below can compare it as a string like any key.
const char* key_of(int32_t row) {
    return row >= 0 ? planet_rows()[row].key : "none";
}

// The world is one shared state behind front_world(), so it is reset on both sides of each test
// and no planet, mood or clock leaks into the next.
struct WorldFixture : ::testing::Test {
    void SetUp() override { front_world_reset(); }
    void TearDown() override { front_world_reset(); }
};
using WorldTest = WorldFixture;

TEST_F(WorldTest, TheRowsCarryTheirWorldsNumbers) {
    struct Row {
        const char* key;
        const char* name;
        float       seed, tilt, spin;
        int32_t     moons;
    };
    // The order is part of what is checked, since rows are addressed by index. Sizing the array by
    // kPlanetRowCount means that a row added to the planet table without an entry here leaves a
    // null key, and the comparison fails.
    const Row rows[kPlanetRowCount] = {
        {"veyra", "Veyra", 3, 13.5f, 0.35f, 2},
        {"veyra:glassed", "Veyra", 3, 13.5f, 0.35f, 2},
        {"ostrel", "Ostrel", 5, 16, 0.35f, 0},
        {"calderon", "Calderon", 7, 16, 0.35f, 2},
        {"calderon:glassed", "Calderon", 7, 16, 0.35f, 2},
        {"brevant", "Brevant", 2, 5.6f, 0.35f, 3},
        {"brevant:fallen", "Brevant", 2, 5.6f, 0.35f, 3},
        {"tessar", "Tessar IV", 11, 6.2f, 0.35f, 2},
        {"skarn", "Skarn", 13, 4.1f, 0.5f, 2},
        {"eloth", "Eloth", 4, 18.5f, 0.35f, 1},
        {"eloth:fallen", "Eloth", 4, 18.5f, 0.35f, 1},
        {"nymara", "Nymara", 9, 16, 0.35f, 3},
        {"quellor", "Quellor", 6, 24.3f, 0.55f, 1},
        {"festra", "Festra", 8, 2.4f, 0.35f, 2},
    };
    for (int32_t i = 0; i < kPlanetRowCount; ++i) {
        const PlanetRow& row = planet_rows()[i];
        SCOPED_TRACE(rows[i].key);
        EXPECT_STREQ(row.key, rows[i].key);
        EXPECT_STREQ(row.name, rows[i].name);
        EXPECT_EQ(row.seed, rows[i].seed);
        EXPECT_EQ(row.tilt, rows[i].tilt);
        EXPECT_EQ(row.spin, rows[i].spin);
        EXPECT_EQ(row.moon_count, rows[i].moons);
        EXPECT_NE(std::strstr(row.location, " · "), nullptr) << row.location;
        EXPECT_NE(row.description[0], '\0');
        // Skarn is the one row with a second star; the others must have strength 0, which the
        // parameter block turns into a black second light.
        const float second = std::strcmp(row.key, "skarn") == 0 ? 0.55f : 0.0f;
        EXPECT_EQ(row.star2_strength, second);
        // a second state keeps its world's name and location line
        if (const char* colon = std::strchr(row.key, ':'); colon != nullptr) {
            // The part before the colon must be the key of the row directly above, so
            // "veyra:glassed" has to follow "veyra". Inserting a row between such a pair breaks
            // this.
            const std::string base(row.key, colon);
            EXPECT_STREQ(planet_rows()[i - 1].key, base.c_str());
            EXPECT_STREQ(planet_rows()[i - 1].location, row.location);
        }
    }
    // The literal indexes follow the table above: 7 is tessar, 11 nymara, 12 quellor and 8 skarn.
    EXPECT_FLOAT_EQ(planet_rows()[7].city_amount, 0.32f);
    EXPECT_FLOAT_EQ(planet_rows()[11].city_amount, 0.5f);
    EXPECT_FLOAT_EQ(planet_rows()[12].city_amount, 0.18f);
    EXPECT_FLOAT_EQ(planet_rows()[8].light2_angle, 2.3f);
    EXPECT_EQ(front_world_default_planet(), 7);
    EXPECT_EQ(front_world().current, 7);
}

// No tick runs in these cases, so they show what a request alone changes. A swap_target of 0 means
// that the old planet is fading out, and 1 that the current planet is shown or fading in.
TEST_F(WorldTest, PlanetRequestsShowTheRightWorld) {
    struct Case {
        const char*           what;
        std::function<void()> steps;
        const char*           current;
        const char*           pending;
        float                 swap_target;
    };
    const Case cases[] = {
        {"an unknown key shows tessar", [] { front_world_planet("nowhere", true); }, "tessar", "none", 1},
        {"no key shows tessar",
         [] {
             front_world_planet("skarn", true);
             front_world_planet(nullptr, true);
         },
         "tessar", "none", 1},
        {"at once switches with no fade", [] { front_world_planet("skarn", true); }, "skarn", "none", 1},
        {"the current key with nothing pending changes nothing", [] { front_world_planet("tessar", false); },
         "tessar", "none", 1},
        {"by transition the old planet fades first", [] { front_world_planet("eloth", false); }, "tessar",
         "eloth", 0},
        {"a second request during the fade replaces the pending one",
         [] {
             // Pending holds a single row and is not a queue: eloth gives way to tessar and tessar
             // to quellor, so only the last request is left.
             front_world_planet("eloth", false);
             front_world_planet("festra:none", false);  // unknown: tessar, which is the current one
             front_world_planet("quellor", false);
         },
         "tessar", "quellor", 0},
        {"asking for the current planet during a fade cancels nothing",
         [] {
             // With eloth pending, a request for the current planet is not ignored: tessar takes
             // eloth's place as the pending row and the fade out goes on, to come back on the same
             // planet.
             front_world_planet("eloth", false);
             front_world_planet("tessar", false);
         },
         "tessar", "tessar", 0},
        {"at once during a fade ends it",
         [] {
             // The request at once both clears the pending row and turns the target back to 1;
             // otherwise ostrel would go on fading out with nothing to follow it.
             front_world_planet("eloth", false);
             front_world_planet("ostrel", true);
         },
         "ostrel", "none", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture resets only once for the whole test, so each case needs a reset of its own
        // to start from tessar with no fade running.
        front_world_reset();
        c.steps();
        EXPECT_STREQ(key_of(front_world().current), c.current);
        EXPECT_STREQ(key_of(front_world().pending), c.pending);
        EXPECT_EQ(front_world().swap_target, c.swap_target);
    }
}

TEST_F(WorldTest, AFadeSwitchesPlanetsOnlyBelowThreeHundredths) {
    front_world_mood("home", true);
    front_world_planet("veyra:glassed", false);
    EXPECT_STREQ(front_world_shown_planet().name, "Veyra");  // the plate shows the world about to come
    int32_t ticks = 0;
    // The limit of 100 ticks, about 1.7 seconds, ends the loop if the fade never reaches its
    // threshold; the assertion after it then reports that.
    while (front_world().pending >= 0 && ticks < 100) {
        front_world_tick(1.0 / 60);
        ++ticks;
        // Both sides of the threshold are checked on every tick: while the row is pending swap
        // must be at least 0.03, and on the tick that clears it swap must be below.
        if (front_world().pending >= 0) {
            EXPECT_GE(front_world().swap, 0.03f) << "tick " << ticks;
        } else {
            EXPECT_LT(front_world().swap, 0.03f) << "tick " << ticks;  // switched on the tick it fell below
        }
    }
    ASSERT_LT(ticks, 100);
    EXPECT_STREQ(key_of(front_world().current), "veyra:glassed");
    EXPECT_EQ(front_world().swap_target, 1);
    // The switch leaves swap where the fade out ended, so the fade in starts from this low value
    // without a jump.
    const float low = front_world().swap;
    front_world_tick(1.0 / 60);
    EXPECT_GT(front_world().swap, low);  // and fades back in
    // Two more seconds of ticks bring swap close to 1. It is compared with a tolerance because it
    // need not land on 1 exactly.
    for (int32_t i = 0; i < 120; ++i) {
        front_world_tick(1.0 / 60);
    }
    EXPECT_NEAR(front_world().swap, 1, 1e-3);
}

TEST_F(WorldTest, MoodsSetAtOnceOrGlide) {
    struct Case {
        const char*           what;
        std::function<void()> steps;
        const char*           target;   // the mood the targets hold
        const char*           current;  // the mood the current values hold (null: between)
    };
    const Case cases[] = {
        {"the first tick applies home at once", [] { front_world_tick(0.016); }, "home", "home"},
        {"the first mood is taken at once even by transition", [] { front_world_mood("mods", false); },
         "mods", "mods"},
        {"an unknown mood glides to home",
         [] {
             // Settings is taken at once first, so that the unknown name has something to glide
             // from. With no tick afterwards the targets already hold home while the current
             // values are still those of settings.
             front_world_mood("settings", true);
             front_world_mood("nowhere", false);
         },
         "home", "settings"},
        {"no name is home", [] { front_world_mood(nullptr, true); }, "home", "home"},
        {"at once replaces the current values",
         [] {
             front_world_mood("home", true);
             front_world_mood("campaign", true);
         },
         "campaign", "campaign"},
    };
    // Finds a mood by its name and falls back to the first one when none matches.
    auto mood = [](const char* name) -> const PlanetMood& {
        for (int32_t i = 0; i < kPlanetMoodCount; ++i) {
            if (std::strcmp(planet_moods()[i].name, name) == 0) {
                return planet_moods()[i];
            }
        }
        return planet_moods()[0];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_world_reset();
        c.steps();
        const PortFrontWorld& w = front_world();
        EXPECT_TRUE(w.mood_set);
        const PlanetMood& t = mood(c.target);
        // The target and the current values are checked separately, because a glide changes the
        // targets at once and leaves the current values to the ticks.
        EXPECT_EQ(w.target_camera[2], t.camera[2]);
        EXPECT_EQ(w.target_fov, t.fov);
        EXPECT_EQ(w.target_brightness, t.brightness);
        const PlanetMood& now = mood(c.current);
        EXPECT_EQ(w.camera[0], now.camera[0]);
        EXPECT_EQ(w.look[1], now.look[1]);
        EXPECT_EQ(w.roll, now.roll);
        EXPECT_EQ(w.fov, now.fov);
        // The mood table's light may have any length, while the world keeps a unit vector, so the
        // table's value is divided by its length before the comparison.
        const float length = std::hypot(now.light[0], now.light[1], now.light[2]);
        EXPECT_NEAR(w.light[0], now.light[0] / length, 1e-6);
        EXPECT_NEAR(std::hypot(w.target_light[0], w.target_light[1], w.target_light[2]), 1, 1e-6);
    }
}

TEST_F(WorldTest, AMoodGlideGoesEightyThreePercentInASecondAndAStallDoesNotJump) {
    front_world_mood("home", true);
    front_world_mood("campaign", false);
    for (int32_t i = 0; i < 10; ++i) {
        front_world_tick(0.1);
    }
    // The glide closes the distance exponentially at 1.8 per second, so ten steps of 0.1 s
    // multiply up to one factor, exp(-1.8), and the share covered is 0.835. The field of view goes
    // from 52 towards 44 and stands at about 45.32.
    const float share = 1 - std::exp(-1.8f);
    EXPECT_NEAR(front_world().fov, 52 + (44 - 52) * share, 1e-3);
    EXPECT_NEAR(front_world().camera[0], 0.3f + (-1.35f - 0.3f) * share, 1e-4);
    EXPECT_NEAR(front_world().brightness, 1 + (0.9f - 1) * share, 1e-5);
    EXPECT_NEAR(front_world().clock, 1.0, 1e-9);

    // a five-second stall moves the glide as far as a tenth of a second, and the clock the whole way
    front_world_reset();
    front_world_mood("home", true);
    front_world_mood("settings", false);
    // The glide's step is limited to 0.1 s, so its share is 1 - exp(-0.18) = 0.165 and the field
    // of view reaches about 52.66 instead of nearly 56. The clock has no such limit and takes all
    // five seconds.
    front_world_tick(5);
    EXPECT_NEAR(front_world().fov, 52 + (56 - 52) * (1 - std::exp(-0.18f)), 1e-4);
    EXPECT_NEAR(front_world().clock, 5.0, 1e-9);
}

TEST_F(WorldTest, TheRevealEasesInOverElevenTenthsOfASecond) {
    front_world_mood("home", true);
    planet_reveal_start();
    EXPECT_EQ(front_world().reveal, 0);
    PlanetParams p;
    // The reveal reaches the drawing through the fourth number of gRes, which must be 0 as soon as
    // the reveal starts, before any tick.
    front_world_params(800, 600, &p);
    EXPECT_EQ(p.gRes[3], 0);
    // 0.55 s is half of the 1.1 s, so the value is the easing curve at 0.5. The reveal takes the
    // whole step here, unlike the mood glide, which is held to 0.1 s a tick.
    front_world_tick(0.55);
    EXPECT_NEAR(front_world().reveal, ease_standard(0.5f), 1e-6);
    // The total is now 1.05 s, just short of the end, so the timer must still be running. The next
    // 0.06 s makes it 1.11 s, past the end, and the timer goes to -1, its value when no reveal
    // runs.
    front_world_tick(0.5);
    EXPECT_GE(front_world().reveal_timer, 0);
    front_world_tick(0.06);
    EXPECT_EQ(front_world().reveal_timer, -1);
    EXPECT_NEAR(front_world().reveal, 1, 1e-6);

    planet_reveal_start();
    front_world_tick(0.2);
    // Skipping after 0.2 s must give the same end state as running out: fully revealed and the
    // timer stopped.
    planet_reveal_skip();
    EXPECT_EQ(front_world().reveal, 1);
    EXPECT_EQ(front_world().reveal_timer, -1);
}

// Golden values of the block ten seconds in, worked out apart from this code.
TEST_F(WorldTest, TheBlockAtAFixedClockHoldsTheGoldenCameraSpinAndSun) {
    struct Case {
        const char* mood;
        int32_t     w, h;
        // tan_half is the tangent of half the mood's field of view in degrees: home's 52 gives tan
        // 26 = 0.4877, and campaign's 44 gives tan 22 = 0.4040.
        float       pos[3], tan_half, fwd[3], right[3], up[3], sun[2];
    };
    const Case cases[] = {
        {"home",
         1920,
         1080,
         {0.3143828f, 0.3054242f, 1.95f},
         0.4877326f,
         {-0.0934930f, 0.3340728f, -0.9378990f},
         {0.9867889f, -0.0940977f, -0.1318835f},
         {0.1323128f, 0.9378385f, 0.3208618f},
         {1767.2256f, 521.1331f}},
        {"campaign",  // the sun behind the camera
         1920,
         1080,
         {-1.3356172f, 0.3054242f, 2.9f},
         0.4040262f,
         {0.0465970f, -0.0705821f, -0.9964170f},
         {0.9989083f, 0.0f, 0.0467135f},
         {0.0032971f, 0.9975060f, -0.0705051f},
         {-100000, -100000}},
        {"settings",
         1280,
         720,
         {0.0143828f, -0.2445758f, 1.9f},
         0.5317094f,
         {-0.0064841f, 0.5160009f, -0.8565635f},
         {0.9989169f, 0.0428116f, 0.0182284f},
         {-0.0460767f, 0.8555175f, 0.5157196f},
         {-347.9258f, 653.5495f}},
    };
    // The three are unit vectors at right angles to each other, a rotation. It depends on the
    // planet and the clock but not on the mood, so one set serves every case.
    const float spin0[3] = {0.7914275f, -0.1079994f, 0.6016466f};
    const float spin1[3] = {0.0859765f, 0.9941510f, 0.0653597f};
    const float spin2[3] = {-0.6051864f, 0, 0.7960838f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mood);
        front_world_reset();
        front_world_mood(c.mood, true);
        // The mood was taken at once, so current and target values agree and this long tick has
        // nothing to glide; it only brings the clock to 10.
        front_world_tick(10);
        PlanetParams p;
        // The fill makes each float about 3.4e38, so a field that front_world_params leaves
        // unwritten fails its check. A block of zeros would hide that for the fields expected to
        // be 0.
        std::memset(&p, 0x7F, sizeof p);
        front_world_params(c.w, c.h, &p);
        for (int32_t i = 0; i < 3; ++i) {
            // The position is the mood's camera plus a small drift from the clock: at 10 s it adds
            // 0.0143828 to x, for home 0.3 and for campaign -1.35 alike.
            EXPECT_NEAR(p.gCamPos[i], c.pos[i], 2e-6);
            EXPECT_NEAR(p.gCamFwd[i], c.fwd[i], 2e-6);
            EXPECT_NEAR(p.gCamRight[i], c.right[i], 2e-6);
            EXPECT_NEAR(p.gCamUp[i], c.up[i], 2e-6);
            EXPECT_NEAR(p.gSpin0[i], spin0[i], 2e-6);
            EXPECT_NEAR(p.gSpin1[i], spin1[i], 2e-6);
            EXPECT_NEAR(p.gSpin2[i], spin2[i], 2e-6);
        }
        EXPECT_NEAR(p.gCamPos[3], c.tan_half, 2e-6);
        // The sun is given in window pixels and may lie outside the window, as with -347.9 for
        // settings. The tolerance is wider than for the unit vectors because the values run to
        // thousands, where a float is far coarser.
        EXPECT_NEAR(p.gSunScreen[0], c.sun[0], 2e-2);
        EXPECT_NEAR(p.gSunScreen[1], c.sun[1], 2e-2);
        EXPECT_EQ(p.gSunScreen[3], 0);
        EXPECT_EQ(p.gSpin0[3], 0);
        EXPECT_EQ(p.gRes[0], static_cast<float>(c.w));
        EXPECT_EQ(p.gRes[1], static_cast<float>(c.h));
        EXPECT_EQ(p.gRes[2], 10);
        // With no reveal started since the reset, the planet counts as fully revealed.
        EXPECT_EQ(p.gRes[3], 1);
        // The planet's turn as a fraction of a full circle: clock times 0.005 times tessar's spin
        // of 0.35 is 0.0175 radians, or about 0.0028 of a turn.
        EXPECT_NEAR(p.gCamFwd[3], 10 * 0.005f * 0.35f / (2 * 3.14159265f), 1e-7);
        EXPECT_EQ(p.gCamRight[3], 1);  // the sun is not behind the planet in any mood
        // tessar: seed 11
        EXPECT_NEAR(p.gSeedV[0], std::fmod(11 * 1.73f, 17.0f), 1e-5);
        // The seed is spread over three numbers, each wrapped at its own limit: 11 * 3.11 = 34.21
        // wraps at 19 to 15.21, and 11 * 2.37 = 26.07 wraps at 13 to 0.07.
        EXPECT_NEAR(p.gSeedV[1], std::fmod(11 * 3.11f, 19.0f), 1e-5);
        EXPECT_NEAR(p.gSeedV[2], std::fmod(11 * 2.37f, 13.0f), 1e-5);
        EXPECT_EQ(p.gSeedV[3], 0);
        EXPECT_FLOAT_EQ(p.gCityAt[3], 0.32f);
        EXPECT_NEAR(std::hypot(p.gCityAt[0], p.gCityAt[1], p.gCityAt[2]), 1, 1e-6);
        // no second star: the second light straight up, unseen, and black
        EXPECT_EQ(p.gSun[3], 0);
        EXPECT_EQ(p.gSun2[0], 0);
        EXPECT_EQ(p.gSun2[1], 1);
        EXPECT_EQ(p.gStar2[0], 0);
    }
}

TEST_F(WorldTest, TheBlockTakesEachRowsMoonsSecondStarAndColours) {
    front_world_mood("home", true);
    struct Case {
        const char* key;
        int32_t     moons;
        bool        second_star;
    };
    const Case cases[] = {{"ostrel", 0, false},
                          {"eloth", 1, false},
                          {"brevant", 3, false},
                          {"skarn", 2, true},
                          {"veyra:glassed", 2, false}};
    // The world is not reset between the rows, so each one also shows that switching at once
    // replaces what the row before had set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        front_world_planet(c.key, true);
        const PlanetRow& row = planet_rows()[front_world().current];
        PlanetParams     p;
        std::memset(&p, 0x7F, sizeof p);
        front_world_params(640, 480, &p);
        for (int32_t i = 0; i < 3; ++i) {
            // Slots past the row's moon count must be written as zeros, not skipped: for eloth
            // slot 0 comes from the row, while slots 1 and 2 have to lose the 0x7F fill.
            const bool shown = i < c.moons;
            EXPECT_EQ(p.gMoon[i][3], shown ? row.moons[i].at[3] : 0.0f) << i;
            EXPECT_EQ(p.gMoonCol[i][0], shown ? row.moons[i].colour[0] : 0.0f) << i;
            EXPECT_EQ(p.gMoonGas[i], shown && row.moons[i].gas != 0 ? 1.0f : 0.0f) << i;
        }
        EXPECT_EQ(p.gMoonGas[3], 0);
        // From here one or two numbers stand for each group of the block. The fourth number often
        // carries a separate amount, such as the ice amount behind the ice colour, so a mistake in
        // the packing shows up there.
        EXPECT_EQ(p.gDeep[0], row.deep[0]);
        EXPECT_EQ(p.gDeep[3], 0);
        EXPECT_EQ(p.gIceCol[3], row.ice_amount);
        EXPECT_EQ(p.gLavaCol[3], row.lava_amount);
        EXPECT_EQ(p.gSea[0], row.sea1);
        EXPECT_EQ(p.gSea[3], row.sea4);
        EXPECT_EQ(p.gRelief[2], row.relief3);
        EXPECT_EQ(p.gCloud[3], row.cloud4);
        EXPECT_EQ(p.gHaze[3], row.haze[3]);
        EXPECT_EQ(p.gSunScreen[2], row.sun_screen);
        EXPECT_EQ(p.gSun2[3], row.light2);
        EXPECT_EQ(p.gStar2[3], row.star2_param);
        EXPECT_EQ(p.gCamUp[3], 1);  // home's brightness
        if (c.second_star) {
            // the light turned 2.3 radians about the vertical and lifted, a unit vector, its colour scaled
            const float* l    = front_world().light;
            // This is skarn's light2_angle. A light of (0, 0, 1) would turn to about (0.746, 0,
            // -0.666), and the lift then makes its y 0.25.
            const float  g    = 2.3f;
            float        d[3] = {std::sin(g) * l[2] + std::cos(g) * l[0], l[1] + 0.25f,
                                 std::cos(g) * l[2] - std::sin(g) * l[0]};
            // The lift changes the length, so the normalising has to come after it.
            const float  n    = std::hypot(d[0], d[1], d[2]);
            for (int32_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(p.gSun2[i], d[i] / n, 1e-6);
                // The factor 0.55 is skarn's star2_strength, which scales the colour before it
                // enters the block.
                EXPECT_NEAR(p.gStar2[i], row.star2[i] * 0.55f, 1e-6);
            }
            EXPECT_GT(p.gSun[3], 0);
        } else {
            EXPECT_EQ(p.gSun2[1], 1);
            EXPECT_EQ(p.gSun[3], 0);
            EXPECT_EQ(p.gStar2[0], 0);
        }
    }
}

}  // namespace
