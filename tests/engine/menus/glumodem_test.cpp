// The modem screen and the device choice over a scripted provider: the phone book kept by position in a
// settings store of the test's own, its limit and refused characters, answering a waiting game with the
// dial on the worker thread, the dialling errors, and the device popup.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/menus/gluModem.h"
#include "engine/menus/glue.h"
#include "engine/menus/menu_network.h"
#include "engine/net/net_glue.h"
#include "engine/net/netapi.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace glue_stage;

// What the provider is to answer, set by the test, and what it was asked, recorded for the checks.
// The worker thread uses it during a dial, and cancelled is atomic because one thread sets it
// while another polls it.
struct Scripted {
    bool                     waiting       = false;
    uint32_t                 waiting_error = 0;
    bool                     join_ok       = true;
    uint32_t                 join_error    = 0;
    std::vector<std::string> joined;
    std::atomic<bool>        cancelled{false};
    // Makes join block until cancel is called, so that a test can act while a dial is still
    // running.
    bool                     wait_for_cancel = false;
    std::vector<std::string> devices;
    bool                     configure_ok = true;
    std::vector<uint32_t>    configured;
};
// The provider's functions are plain functions and most get no user pointer, so they reach the
// running test's script through this global. It is valid from SetUp to TearDown only.
Scripted* provider_state = nullptr;

// Ids start at 100 so that an id cannot be mistaken for a position: the second device is 101, not
// 1.
bool list_devices(uint32_t, ModemProvider::DeviceSink sink, void* user) {
    for (size_t i = 0; i < provider_state->devices.size(); ++i) {
        sink(static_cast<uint32_t>(100 + i), provider_state->devices[i].c_str(), "", user);
    }
    return true;
}
// Records the id before answering, so a device whose configuration fails is recorded as well.
bool configure_device(uint32_t, uint32_t device) {
    provider_state->configured.push_back(device);
    return provider_state->configure_ok;
}
// With a game waiting it fills in the name and clears the description, leaving the error alone;
// without one it sets only the error.
bool find_waiting_game(char* name, uint8_t* description, uint32_t* error) {
    if (!provider_state->waiting) {
        *error = provider_state->waiting_error;
        return false;
    }
    std::snprintf(name, 25, "%s", "Brenmoor Calls");
    std::memset(description, 0, 141);
    return true;
}
bool join(const char* number, uint32_t* error) {
    // The provider reports its progress from the worker thread, as a dialling modem would.
    modem_status_update("Dialling", 1, 4);
    provider_state->joined.emplace_back(number);
    if (provider_state->wait_for_cancel) {
        // Polls until the flag is set, giving up its time slice each round, and then reports error
        // 1223, the one that shows no text.
        while (!provider_state->cancelled.load()) {
            std::this_thread::yield();
        }
        *error = 1223;
        return false;
    }
    *error = provider_state->join_error;
    return provider_state->join_ok;
}
// Only raises the flag; join notices it on its own thread and returns.
void cancel() {
    provider_state->cancelled.store(true);
}
// Filled by position, so the functions must stand in the order of ModemProvider's fields.
const ModemProvider kScripted{&list_devices, &configure_device, &find_waiting_game, &join, &cancel};

// The texts of the list box, control 11, from top to bottom; empty when the control does not
// exist.
std::vector<std::string> items() {
    std::vector<std::string> out;
    DialogControl*           list = find(11);
    for (int i = 0; list != nullptr && i < list_box_get_count(list); ++i) {
        out.emplace_back(list_box_get_item_text(list, i));
    }
    return out;
}

// An item holds the name and the number with the character 0x12 between them. An entry without a
// number still ends in that character.
std::string entry(const std::string& name, const std::string& number) {
    return name + '\x12' + number;
}

// A control that does not exist counts as not enabled.
bool enabled(int id) {
    DialogControl* c = find(id);
    return c != nullptr && (c->flags & kCtrlDisabled) == 0;
}

// A missing control and a control without text both read as an empty string, so steps can ask
// while no such control is up.
std::string text_of(int id) {
    DialogControl* c = find(id);
    return c != nullptr && c->text != nullptr ? std::string(c->text) : std::string();
}

// A new script, played from its first step.
void set_script(std::vector<Step> steps) {
    // script_at has to go back to 0 with the new steps, or play would go on from where the last
    // script stopped.
    script    = std::move(steps);
    script_at = 0;
}

// A step that waits for a popup showing this text.
Step wait_for_text(const std::string& text) {
    // The text is captured by copy, because the step runs long after this function has returned.
    return [text](DialogControl*) { return glue_current_popup() != nullptr && text_of(2) == text; };
}

class ModemScreen : public GlueStage {
protected:
    void SetUp() override {
        GlueStage::SetUp();
        store_.emplace(book_.path());
        provider_state = &state_;
        set_modem_provider(&kScripted);
        set_modem_store(&*store_);
        dialog_idle_hook = &glue_idle_check_return;
        // The modem screen's own number. glue_modem leaves the next screen here, so it has to be
        // set again before each further run.
        glue_screen      = 20;
    }
    void TearDown() override {
        // The provider, the store and the state belong to this test object, so the globals let go
        // of them before the object is destroyed.
        set_modem_provider(nullptr);
        set_modem_store(nullptr);
        provider_state = nullptr;
        GlueStage::TearDown();
    }
    // Entries lie under one key, each in a value named by a glue text and its position, with the
    // name and the number parted by a slash.
    std::string key() const { return "Dunmarrow\\" + fixture::glue_text(68); }
    std::string value(int p) const { return fixture::glue_text(69) + std::to_string(p); }
    void        put(int p, const char* text) {
               kovel_reg_save_string(*store_, key().c_str(), value(p).c_str(), 0, text);
    }
    std::string stored(int p) {
        char text[64] = {};
        // A value that does not exist reads as "(none)", which keeps it apart from one that is
        // stored but empty.
        return kovel_reg_load_string(*store_, key().c_str(), value(p).c_str(), 0, text, sizeof text) != 0
                   ? std::string(text)
                   : std::string("(none)");
    }
    // A step that fills the entry popup and presses its OK.
    static std::vector<Step> new_entry(const std::string& name, const std::string& number) {
        // Button 7 opens the entry popup, where control 1 takes the name, 2 the number and 3 is
        // OK. The last step waits until the phone book is back.
        return {press(7), in_popup(1),  press(1), type(name),
                press(2), type(number), press(3), on_screen(20, 11)};
    }

    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // kept in it.
    test_support::TempFolder    book_;
    std::optional<PortSettings> store_;
    Scripted                    state_;
};

TEST_F(ModemScreen, DeletingAnEntryRemovesItsValueAndKeepsTheOthersInPlace) {
    put(0, "Ashvale/5551234");
    put(1, "Brenmoor/5559876");
    put(2, "Corrin");  // no number
    put(3, "Dunley/5550000");
    script = {on_screen(20, 11),
              check([] {
                  // "Corrin" was stored without a slash and is read as a name with an empty
                  // number.
                  EXPECT_EQ(items(), (std::vector<std::string>{
                                         entry("Ashvale", "5551234"), entry("Brenmoor", "5559876"),
                                         entry("Corrin", ""), entry("Dunley", "5550000")}));
                  EXPECT_TRUE(enabled(5));
                  EXPECT_TRUE(enabled(8));
                  EXPECT_EQ(text_of(13), fixture::glue_text(83));
                  list_box_select(find(11), 1);
              }),
              press(8),
              in_popup(2),
              check([] { EXPECT_EQ(text_of(2), fixture::glue_text(71)); }),
              press(1),
              on_screen(20, 11),
              check([] {
                  EXPECT_EQ(items().size(), 3u);
                  EXPECT_EQ(list_box_get_selection(find(11)), 0) << "the item before the deleted one";
              }),
              press(6)};
    glue_modem();
    EXPECT_EQ(glue_screen, 2);
    EXPECT_EQ(stored(0), "Ashvale/5551234");
    // The deleted entry leaves a hole at position 1; Corrin and Dunley are not moved up in this
    // run.
    EXPECT_EQ(stored(1), "(none)");
    // Saving always writes the slash, even with no number after it.
    EXPECT_EQ(stored(2), "Corrin/");
    EXPECT_EQ(stored(3), "Dunley/5550000");
    // The book read again and saved again: the entries move up, and none is left twice at its old place.
    glue_screen = 20;
    // Opening the screen and leaving it is enough: the read passes over the hole, so Corrin gets
    // position 1 and Dunley 2, and the save clears position 3.
    set_script({on_screen(20, 11), press(6)});
    glue_modem();
    EXPECT_EQ(stored(0), "Ashvale/5551234");
    EXPECT_EQ(stored(1), "Corrin/");
    EXPECT_EQ(stored(2), "Dunley/5550000");
    EXPECT_EQ(stored(3), "(none)");
}

TEST_F(ModemScreen, TheTenthEntryIsTakenTheEleventhRefusedAndRefusedCharactersAreNotTyped) {
    for (int p = 0; p < 9; ++p) {
        // Nine entries, Keld0 to Keld8, leave room for exactly one more.
        put(p, ("Keld" + std::to_string(p) + "/555").c_str());
    }
    script = {on_screen(20, 11)};
    // The leading space, the slash and the bar are dropped while typing, which leaves "Orsin" and
    // "123".
    for (const Step& s : new_entry(" Or/sin", "12|3")) {
        script.push_back(s);
    }
    script.push_back(check([] {
        ASSERT_EQ(items().size(), 10u);
        EXPECT_EQ(items()[0], entry("Orsin", "123"))
            << "a new name goes first; refused characters were not typed";
        EXPECT_EQ(list_box_get_selection(find(11)), 0);
    }));
    // With ten entries the same button brings a notice, popup 2, in place of the entry popup.
    script.push_back(press(7));
    script.push_back(in_popup(2));
    script.push_back(check([] { EXPECT_EQ(text_of(2), fixture::glue_text(73)); }));
    script.push_back(press(1));
    script.push_back(on_screen(20, 11));
    script.push_back(press(6));
    glue_modem();
    EXPECT_EQ(stored(0), "Orsin/123");
    // The new name at the front pushed the others down by one, so Keld8 went from position 8 to 9.
    EXPECT_EQ(stored(9), "Keld8/555");
    // A space is refused only as the first character; the other refused characters are tried at
    // various positions.
    const struct {
        char   ch;
        size_t at;
        bool   refused;
    } cases[] = {{'/', 3, true}, {'\\', 0, true}, {'|', 1, true}, {'&', 1, true},  {'+', 1, true},
                 {'^', 1, true}, {'?', 1, true},  {' ', 0, true}, {' ', 2, false}, {'a', 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(modem_field_refuses(c.ch, c.at), c.refused) << c.ch << " at " << c.at;
    }
}

TEST_F(ModemScreen, ADeletedNameAddedAgainComesBackWithoutAQuestion) {
    put(0, "Ashvale/5551234");
    put(1, "Brenmoor/5559876");
    std::vector<Step> steps = {on_screen(20, 11), check([] { list_box_select(find(11), 1); }),
                               press(8),          in_popup(2),
                               press(1),          on_screen(20, 11)};
    // The name differs from the deleted one only in case and still matches it. The entry returns
    // to position 1 with the new spelling and number, where an unknown name would have gone to the
    // front.
    for (const Step& s : new_entry("brenmoor", "777")) {
        steps.push_back(s);
    }
    steps.push_back(check([] {
        EXPECT_EQ(items(), (std::vector<std::string>{entry("Ashvale", "5551234"), entry("brenmoor", "777")}));
        EXPECT_EQ(list_box_get_selection(find(11)), 1) << "the revived entry is chosen";
    }));
    steps.push_back(press(6));
    script = steps;
    glue_modem();
    EXPECT_EQ(stored(1), "brenmoor/777") << "back at its own place";
}

TEST_F(ModemScreen, AWaitingGameIsAnsweredOnTheWorkerAndDialErrorsShowTheirTexts) {
    state_.waiting = true;
    script         = {on_screen(20, 11), check([] {
                  EXPECT_TRUE(modem_answer_mode());
                  EXPECT_EQ(items(), std::vector<std::string>{"Brenmoor Calls"});
                  EXPECT_TRUE(enabled(5));
                  EXPECT_FALSE(enabled(7)) << "no new entries while answering";
              }),
                      press(5)};
    glue_modem();
    EXPECT_EQ(glue_screen, 3) << "answered: on to the chat room";
    // When a game is answered, join gets the game's name, as there is no phone number to dial.
    EXPECT_EQ(state_.joined, std::vector<std::string>{"Brenmoor Calls"});

    // Dialling an entry that fails: the error's text; a cancelled dial shows nothing.
    state_.waiting = false;
    // Forgets the answered call, so that the next check sees only the dial from the phone book.
    state_.joined.clear();
    put(0, "Ashvale/5551234");
    state_.join_ok    = false;
    state_.join_error = 2250;
    glue_screen       = 20;
    set_script({on_screen(20, 11), press(5), wait_for_text(fixture::glue_text(77)), press(1),
                on_screen(20, 11), press(6)});
    glue_modem();
    // From the phone book join gets the number alone, without the name.
    EXPECT_EQ(state_.joined, std::vector<std::string>{"5551234"});
    EXPECT_EQ(glue_screen, 2);

    // Pairs of an error and the glue text shown for it. A 0 means no popup, as for 1223, which
    // join reports after a cancel.
    const struct {
        uint32_t error;
        int      text;
    } errors[] = {{54, 79}, {1204, 80}, {1222, 78}, {2250, 77}, {0x85100079u, 76}, {1223, 0}, {5, 81}};
    for (const auto& e : errors) {
        EXPECT_EQ(modem_error_text(e.error), e.text) << e.error;
    }
}

TEST_F(ModemScreen, CancellingTheStatusPopupStopsTheDialAndTheNetworkGoingEndsAnswerMode) {
    put(0, "Ashvale/5551234");
    state_.wait_for_cancel = true;
    // The status text arrives from the worker at a moment the test cannot know, so a step waits
    // for it. Cancel is pressed only after that, when join is sure to be running.
    script                 = {on_screen(20, 11),
                              press(5),
                              in_popup(1),
                              [](DialogControl*) { return text_of(1) == "Dialling"; },  // the worker's status
                              press(-3),
                              on_screen(20, 11),
                              check([] {
                  EXPECT_TRUE(provider_state->cancelled.load());
                  // A game calls in, then the network goes: the book comes back.
                  provider_state->waiting = true;
                  // Called directly from inside the running dialog, once with a game waiting and
                  // once with error 1222, to go into answer mode and out again without leaving the
                  // screen.
                  modem_find_waiting_game(dialog_of(find(11)));
                  EXPECT_TRUE(modem_answer_mode());
                  provider_state->waiting       = false;
                  provider_state->waiting_error = 1222;
                  modem_find_waiting_game(dialog_of(find(11)));
                  EXPECT_FALSE(modem_answer_mode());
                  // Leaving answer mode brings the phone book's entries back in place of the
                  // caller's name.
                  EXPECT_EQ(items(), std::vector<std::string>{entry("Ashvale", "5551234")});
              }),
                              press(6)};
    glue_modem();
    EXPECT_EQ(glue_screen, 2);
}

TEST_F(ModemScreen, TheDeviceChoiceUsesTheOnlyDeviceOrTheChosenOne) {
    constexpr uint32_t kModem = 0x4D4F444D, kLan = 0x5544504E;
    // No device: fine for the local network, a notice and a refusal for the modem.
    EXPECT_TRUE(modem_choose_device(kLan));
    set_script({in_popup(2), check([] { EXPECT_EQ(text_of(2), fixture::glue_text(75)); }), press(1)});
    EXPECT_FALSE(modem_choose_device(kModem));
    // One device is used without asking; a failing configuration is a notice and a refusal.
    state_.devices = {"Hearth 56k"};
    // An empty script, as no popup is expected here.
    set_script({});
    EXPECT_TRUE(modem_choose_device(kModem));
    EXPECT_EQ(state_.configured, std::vector<uint32_t>{100});
    state_.configure_ok = false;
    set_script({in_popup(2), check([] { EXPECT_EQ(text_of(2), fixture::glue_text(74)); }), press(1)});
    EXPECT_FALSE(modem_choose_device(kModem));
    // Several: the popup lists them; the chosen one is used, Cancel refuses.
    state_.configure_ok = true;
    // The failed attempt was recorded too, so the record holds 100 twice by now and is emptied
    // before the next check.
    state_.configured.clear();
    state_.devices = {"Hearth 56k", "Ferrow Line"};
    set_script({in_popup(1), check([] {
                    EXPECT_EQ(list_box_get_count(find(1)), 2);
                    // The popup gives a position and the provider wants an id: position 1 has to
                    // arrive as 101.
                    list_box_select(find(1), 1);
                }),
                press(-2)});
    EXPECT_TRUE(modem_choose_device(kModem));
    EXPECT_EQ(state_.configured, std::vector<uint32_t>{101});
    set_script({in_popup(1), press(-3)});
    EXPECT_FALSE(modem_choose_device(kModem));
    // The record still holds only the 101 from before, so cancelling never reached the
    // configuration.
    EXPECT_EQ(state_.configured.size(), 1u);
}

// The connection screen's start: the provider starts and then takes its device; a refused device stops it.
TEST_F(ModemScreen, AChosenProviderStartsWithItsDeviceOrNotAtAll) {
    state_.devices = {"Hearth 56k", "Ferrow Line"};
    set_script({in_popup(1), press(-3)});
    EXPECT_EQ(start_chosen_provider(kProviderLocalNetwork), 0) << "the device choice was cancelled";
    // The device is chosen after the provider has started, so a cancelled choice has to stop it
    // again and not just return 0.
    EXPECT_EQ(get_network_provider(), kNoNetworkProvider);
    EXPECT_TRUE(state_.configured.empty());
    state_.devices = {"Hearth 56k"};
    set_script({});
    ASSERT_EQ(start_chosen_provider(kProviderLocalNetwork), 1);
    EXPECT_EQ(get_network_provider(), kProviderLocalNetwork);
    EXPECT_EQ(state_.configured, std::vector<uint32_t>{100});
    // The running provider is global state and would otherwise still be up in the next test.
    stop_network_provider();
}

}  // namespace
