/*
 * Checks plat::desktop_prefers_dark against the GTK_THEME variable and gtk-3.0/settings.ini under
 * XDG_CONFIG_HOME. Each test points XDG_CONFIG_HOME at its own temporary folder and sets or clears
 * GTK_THEME through a guard, so the settings of the machine running the tests play no part. The
 * guards restore the environment when the test's scope ends, even after a failed assertion.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

// Sets or clears one environment variable for a test and puts the old value back afterwards.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied before set runs, because a later setenv or unsetenv may invalidate the
            // pointer getenv returned.
            old_ = old;
        }
        set(value);
    }
    // An empty old_ means the variable did not exist before, so it is removed again, not left as
    // an empty string.
    ~EnvValue() { set(old_ ? old_->c_str() : nullptr); }
    EnvValue(const EnvValue&)            = delete;
    EnvValue& operator=(const EnvValue&) = delete;

    void set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string                name_;
    std::optional<std::string> old_;
};

TEST(DesktopDark, TheThemeVariableEndsInDarkInAnyCase) {
    struct Case {
        const char* theme;
        bool        dark;
    };
    // The colon belongs to the ending: ":dark" counts without a theme name, "dark" and
    // "Adwaita-dark" do not.
    const Case cases[] = {
        {"Adwaita:dark", true}, {"Adwaita:DARK", true}, {":dark", true},           {"Adwaita", false},
        {"dark", false},        {"Adwaita:dar", false}, {"Adwaita:dark:x", false}, {"Adwaita-dark", false},
    };
    // The folder holds no settings file, so only the variable can ask for dark.
    test_support::TempFolder tmp;
    EnvValue                 config("XDG_CONFIG_HOME", tmp.path().c_str());
    EnvValue                 theme("GTK_THEME", nullptr);
    for (const Case& c : cases) {
        theme.set(c.theme);
        EXPECT_EQ(plat::desktop_prefers_dark(), c.dark) << c.theme;
    }
}

TEST(DesktopDark, TheSettingsFileAsksForDarkByFlagOrThemeName) {
    struct Case {
        std::string settings;
        bool        dark;
    };
    const Case cases[] = {
        {"[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
        {"[Settings]\ngtk-application-prefer-dark-theme = TRUE\n", true},
        {"gtk-application-prefer-dark-theme=false\n", false},
        {"gtk-application-prefer-dark-theme=truer\n", false},
        // The flag's word ends at a NUL.
        {"gtk-application-prefer-dark-theme=true\0x\n"s, true},
        {"gtk-theme-name=Adwaita-Dark\n", true},
        {"gtk-theme-name=\"Adwaita-dark\"\n", true},
        {"gtk-theme-name=Adwaita\n", false},
        {"gtk-theme-name=dark\n", false},
    };
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::create_directories(tmp / "gtk-3.0"));
    EnvValue config("XDG_CONFIG_HOME", tmp.path().c_str());
    EnvValue theme("GTK_THEME", nullptr);
    for (const Case& c : cases) {
        {
            // The inner block closes the stream, so the text is on disk before the call below
            // reads it; trunc drops the previous case's text.
            std::ofstream out(tmp / "gtk-3.0/settings.ini", std::ios::binary | std::ios::trunc);
            out << c.settings;
        }
        EXPECT_EQ(plat::desktop_prefers_dark(), c.dark) << c.settings;
    }
}

}  // namespace
