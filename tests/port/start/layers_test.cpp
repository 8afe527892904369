/*
 * Tests the registry of screen layers and the ring that records the local player's recent actions.
 * The layer tests register descriptors whose hooks add a label to one shared list, so the order of
 * the calls can be compared as a whole. Drawing goes from the lowest order up, while views, keys
 * and the wheel are offered from the highest down. The ring tests first record actions directly at
 * chosen frames and then queue real commands, which reach the ring through a listener. Registry,
 * ring and program state are globals, so each test sets up what it needs before it begins.
 */
#include "port/start/port_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_events.h"
#include "engine/shell/engine_main.h"
#include "tests/support/saved_layers.h"

namespace {

// The hooks receive no context to write to, so they report through this list; `SetUp` empties it
// before each test.
std::vector<std::string> g_seen;

class Layers : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        saved_state_  = program_state;
        // Layers are offered keys in this state. The key test changes it to 4 to see them refused.
        program_state = 3;
    }
    void TearDown() override {
        // `TearDown` runs before the fixture's members are destroyed, so the registry is already
        // empty when `saved_layers_` goes.
        clear_layers();
        program_state = saved_state_;
    }
    int16_t                   saved_state_ = 0;
    test_support::SavedLayers saved_layers_;
};

// Only the hook with Id 2 answers true. It is drawn first in the test below, so a true result
// there shows that one answer is enough and that later hooks are still called.
template <int Id>
bool draw_hook(uint32_t, uint32_t, float, float, float, float) {
    g_seen.push_back("draw" + std::to_string(Id));
    return Id == 2;
}

// The label holds the whole call: "key1dr" is hook 1, key down, repeated. The answer is always
// false, so a key is never used up and goes on to the next layer.
template <int Id>
bool key_hook(uint32_t, bool down, bool repeat) {
    g_seen.push_back("key" + std::to_string(Id) + (down ? "d" : "u") + (repeat ? "r" : ""));
    return false;
}

template <int Id, bool Takes>
bool wheel_hook(int32_t) {
    g_seen.push_back("wheel" + std::to_string(Id));
    return Takes;
}

bool on() {
    return true;
}
bool off() {
    return false;
}

// The values are small so that they cannot be mistaken for the window's size.
void wide_view(float, float, float* x, float* y, float* w, float* h) {
    *x = 1;
    *y = 2;
    *w = 3;
    *h = 4;
}

// The empty braces leave every hook the test does not set at its default. A layer without an
// `active` hook counts as active, which several tests below rely on.
LayerDescriptor make(const char* name, int order) {
    LayerDescriptor d{};
    d.name  = name;
    d.order = order;
    return d;
}

TEST_F(Layers, EqualOrdersKeepRegistrationOrderAndTheRegistryIsBounded) {
    // The descriptors are static because the registry works with their addresses, which have to
    // stay valid while they are registered.
    static LayerDescriptor a = make("a", 500), b = make("b", 100), c = make("c", 500);
    a.draw = draw_hook<1>;
    b.draw = draw_hook<2>;
    c.draw = draw_hook<3>;
    ASSERT_TRUE(register_layer(&a));
    ASSERT_TRUE(register_layer(&b));
    ASSERT_TRUE(register_layer(&c));
    EXPECT_TRUE(draw_layers(640, 480, 0, 0, 640, 480));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"draw2", "draw1", "draw3"}));

    static LayerDescriptor filler = make("filler", 1);
    // The same descriptor may be registered repeatedly, so one is enough to fill the registry up
    // to its limit.
    while (layer_count() < kMaxLayers) {
        ASSERT_TRUE(register_layer(&filler));
    }
    EXPECT_FALSE(register_layer(&filler));
    EXPECT_EQ(layer_count(), kMaxLayers);
}

TEST_F(Layers, ViewRectComesFromTheTopActiveViewOrTheWholeWindow) {
    float x, y, w, h;
    layer_view_rect(800, 600, &x, &y, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // This layer has the higher order but is inactive, so it must not give the view. The active
    // one added next does, although its order is only 100.
    static LayerDescriptor inactive = make("inactive", 900);
    inactive.active                 = off;
    inactive.view                   = wide_view;
    register_layer(&inactive);
    layer_view_rect(800, 600, &x, &y, &w, &h);
    EXPECT_EQ(w, 800);
    static LayerDescriptor active = make("active", 100);
    active.active                 = on;
    active.view                   = wide_view;
    register_layer(&active);
    layer_view_rect(800, 600, &x, &y, &w, &h);
    EXPECT_EQ(w, 3);
}

TEST_F(Layers, KeysGoToPumpedLayersFirstAndOnlyInAGame) {
    static LayerDescriptor pumped = make("pumped", 740), plain = make("plain", 300), sys = make("sys", 200);
    pumped.flags = kLayerPumpedKeys;
    pumped.key   = key_hook<1>;
    plain.key    = key_hook<2>;
    sys.flags    = kLayerSystemKeys;
    sys.key      = key_hook<3>;
    register_layer(&pumped);
    register_layer(&plain);
    register_layer(&sys);

    // Bit 30 of a Windows key message says that the key was already down, hence the "r". A pumped
    // key goes only to the pumped layer, and a key down offered the normal way skips that layer.
    // The character reaches all three from order 740 down to 200, marked "u" as it is no key down.
    // The system key goes only to the layer that asks for those.
    offer_pumped_key_to_layers(kMsgKeyDown, 'A', int64_t{1} << 30);
    offer_key_to_layers(kMsgKeyDown, 'A', 0);
    offer_key_to_layers(kMsgChar, 'a', 0);
    offer_key_to_layers(kMsgSysKeyDown, 'F', 0);
    EXPECT_EQ(g_seen,
              (std::vector<std::string>{"key1dr", "key2d", "key3d", "key1u", "key2u", "key3u", "key3d"}));

    g_seen.clear();
    program_state = 4;
    EXPECT_FALSE(offer_key_to_layers(kMsgKeyDown, 'A', 0));
    EXPECT_FALSE(offer_pumped_key_to_layers(kMsgKeyDown, 'A', 0));
    EXPECT_TRUE(g_seen.empty());
}

// The middle layer would take the wheel but is inactive, so it is not even asked. The layers are
// registered lowest first, so the result depends on their orders and not on when they were added.
TEST_F(Layers, AWheelThatIsDeclinedReachesTheNextActiveLayer) {
    static LayerDescriptor top = make("top", 900), mid = make("mid", 500), low = make("low", 100);
    top.active = on;
    top.wheel  = wheel_hook<1, false>;
    mid.active = off;
    mid.wheel  = wheel_hook<2, true>;
    low.active = on;
    low.wheel  = wheel_hook<3, true>;
    register_layer(&low);
    register_layer(&mid);
    register_layer(&top);
    EXPECT_TRUE(offer_wheel_to_layers(120));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"wheel1", "wheel3"}));
}

TEST_F(Layers, FlagsAndPointersAskOnlyTheirLayers) {
    static LayerDescriptor game = make("game", 100), menu = make("menu", 200);
    game.flags   = kLayerGamePointer;
    game.pointer = [](float, float) { return true; };
    menu.flags   = kLayerMenuOverGame;
    menu.active  = on;
    register_layer(&game);
    register_layer(&menu);
    EXPECT_TRUE(offer_game_pointer_to_layers(1, 1));
    // The first layer's hook would answer true, so false here means that a layer with the game
    // pointer flag is left out of the normal pointer offer.
    EXPECT_FALSE(offer_pointer_to_layers(1, 1));
    EXPECT_TRUE(layer_flag_active(0xA0));
    EXPECT_FALSE(layer_flag_active(kLayerConsole));
}

TEST(ActionRing, KeepsTheLastActionsOfAGame) {
    // The first frame starts at the largest value, so whatever frame is recorded next lies before
    // it and begins a new ring.
    action_ring          = ActionRing{{}, 0, 0, 0xFFFFFFFFu};
    const uint8_t move[] = {0x14, 0, 0};
    for (uint32_t frame = 0; frame < 5000; ++frame) {
        record_apm_action_at(move, sizeof move, true, false, frame + 10);
    }
    EXPECT_EQ(action_ring.count, kActionRingSize);
    EXPECT_EQ(action_ring.first_frame, 10u);
    // Frames 10 to 5009 were recorded. Once the ring is full, `head` is the oldest entry kept,
    // while `first_frame` still holds 10 although that entry has been overwritten.
    EXPECT_EQ(action_ring.frames[action_ring.head], 10u + 5000 - kActionRingSize);

    struct Case {
        std::vector<uint8_t> bytes;
        bool                 in_game, replaying;
    } ignored[] = {
        {{0x05}, true, false},         {{0x10}, true, false},  {{0x37}, true, false},
        {{60}, true, false},           {{79}, true, false},    {{92}, true, false},
        {{140, 0, 0x40}, true, false}, {{0x14}, false, false}, {{0x14}, true, true},
    };
    // The first seven cases are ignored for their bytes. The last two use 0x14, which counted
    // above, and are ignored because no game runs or a replay plays.
    for (const Case& c : ignored) {
        int before = action_ring.count;
        int head   = action_ring.head;
        record_apm_action_at(c.bytes.data(), c.bytes.size(), c.in_game, c.replaying, 6000);
        EXPECT_EQ(action_ring.count, before) << int(c.bytes[0]);
        // The ring is full at this point, so the count would stay the same even if the action had
        // been recorded. Only a moved `head` would show it.
        EXPECT_EQ(action_ring.head, head) << int(c.bytes[0]);
    }
    // A frame before the first one starts a new game's ring.
    record_apm_action_at(move, sizeof move, true, false, 3);
    EXPECT_EQ(action_ring.count, 1);
    EXPECT_EQ(action_ring.first_frame, 3u);
}

// A command the local player queues in a game is heard once, and counted at the game's frame; one queued
// while a replay plays is heard but not counted.
TEST(ActionRing, ACommandQueuedInAGameIsHeardAndCountedOnce) {
    ASSERT_NE(command_queued.listener_at(CommandQueuedPlace::action_count), nullptr);
    // This test has no fixture, so it keeps the globals it changes and puts them back at the end.
    const int16_t  kept_state  = program_state;
    const bool     kept_replay = replay_playing;
    const uint32_t kept_frame  = frame_counter;
    action_ring                = ActionRing{{}, 0, 0, 0xFFFFFFFFu};
    program_state              = 3;
    replay_playing             = false;
    frame_counter              = 40;
    const uint8_t move[]       = {0x14, 0, 0};
    queue_command(move, sizeof move);
    EXPECT_EQ(action_ring.count, 1);
    EXPECT_EQ(action_ring.first_frame, game_frame_count());
    replay_playing = true;
    queue_command(move, sizeof move);
    EXPECT_EQ(action_ring.count, 1) << "a replay's commands are not the player's";
    // Both queued commands are still in the turn buffer and would otherwise be there for the next
    // test.
    empty_turn_buffer();
    action_ring    = ActionRing{{}, 0, 0, 0xFFFFFFFFu};
    program_state  = kept_state;
    replay_playing = kept_replay;
    frame_counter  = kept_frame;
}

}  // namespace
