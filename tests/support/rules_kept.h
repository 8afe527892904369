// The rules of the current game set for the life of a test, and put back after it: a test of a part of a
// classic game plays under the classic rules whatever game an earlier test of the process started.
#pragma once

#include <cstdint>

#include "port/base/port_rules.h"
#include "port/base/port_settings.h"
#include "tests/support/settings_store.h"

namespace test_support {

class RulesKept {
public:
    RulesKept(bool own_rules, uint32_t flags, bool mod_content)
        : own_(program_rules_apply()), flags_(rules_flags()), mod_(mod_content_applies()) {
        set_current_rules(own_rules, flags, mod_content);
    }
    ~RulesKept() { set_current_rules(own_, flags_, mod_); }
    RulesKept(const RulesKept&)            = delete;
    RulesKept& operator=(const RulesKept&) = delete;

private:
    bool     own_;
    uint32_t flags_;
    bool     mod_;
};

// classic_rules: the classic rules with no flag, as a game of the classic form plays.
struct ClassicRules : RulesKept {
    ClassicRules() : RulesKept(false, 0, false) {}
};

// ClassicGames: the games a test starts choose the classic rules in the set-up record, which is put back to
// its defaults after the test (the record lives from one game to the next, as in the program).
class ClassicGames {
public:
    ClassicGames() { set_setup_rules(0); }
    ~ClassicGames() { reset_setup_record(); }
    ClassicGames(const ClassicGames&)            = delete;
    ClassicGames& operator=(const ClassicGames&) = delete;
};

// ClassicSetting: the player's setting "rules" says "classic" for the life of a test, in a settings store of
// its own: the games it starts, however they are set up (a direct start fills the set-up record anew),
// choose the classic rules as the setting chooses them.
class ClassicSetting {
public:
    ClassicSetting() { settings_set_text("vantrell", "rules", "classic"); }

private:
    TestSettingsStore store_;
};

}  // namespace test_support
