// The presenter choice and its start guard over a fake starter: what "presenter.txt" says during and after
// each attempt, what an earlier hang leaves out, what empties the list, the orders the asked renderers give,
// and the watchdog that restarts a start which does not come back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_system_facts.h"
#include "port/window/port_presenter_choice.h"
#include "tests/support/data_folder.h"

namespace {

std::string guard_file_text(const test_support::TestDataFolder& data) {
    std::vector<uint8_t> bytes;
    plat::read_file(data / "presenter.txt", bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The work the fake's starts have done, as the watchdog reads it: only a busy start adds to it.
std::atomic<uint64_t> fake_work{0};
uint64_t              fake_work_ns() {
                 return fake_work.load();
}

class FakeStarter : public PresenterStarter {
public:
    bool start_gpu(const char* driver) override {
        const std::string name = driver != nullptr ? driver : "gpu";
        tried.push_back(name);
        trying_seen.push_back(read_presenter_txt().trying);
        attempt_seen.push_back(current_presenter_attempt());
        if (name == hang) {
            // Stands in for a driver that never returns: only the watchdog's restart ends the wait.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!ended.load() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return false;
        }
        if (name == busy) {
            // Stands in for a driver that compiles its shaders on a loaded machine: slow, but working.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_ms);
            while (!ended.load() && std::chrono::steady_clock::now() < end) {
                fake_work.fetch_add(1000000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return name == works;
    }
    std::string gpu_error() override { return "no device: " + tried.back() + " is not here"; }
    bool        create_renderer(bool software, std::string* name) override {
        tried.push_back(software ? "software" : "sdl");
        trying_seen.push_back(read_presenter_txt().trying);
        *name = software ? "software" : "opengl";
        return software ? software_works : sdl_works;
    }
    bool restart_self() override {
        restarts.fetch_add(1);
        return true;
    }
    void end_process() override { ended.store(true); }

    std::string              hang;
    std::string              busy;
    int                      busy_ms        = 0;
    std::string              works          = "vulkan";
    bool                     sdl_works      = true;
    bool                     software_works = true;
    std::vector<std::string> tried;
    std::vector<std::string> trying_seen;
    std::vector<uint32_t>    attempt_seen;
    std::atomic<int>         restarts{0};
    std::atomic<bool>        ended{false};
};

class PresenterChoice : public ::testing::Test {
protected:
    void TearDown() override {
        // No watchdog may outlive the test that started it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (presenter_watchdogs_running() > 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(presenter_watchdogs_running(), 0);
        clear_system_facts();
    }
    PresenterChoiceInput input(const char* asked = "") const {
        PresenterChoiceInput in;
        in.asked                = asked;
        in.setting              = "";
        in.gpus                 = "card0 test GPU";
        in.watchdog_interval_ms = 5;
        in.watchdog_checks      = 10;  // 50 ms
        in.work_ns              = &fake_work_ns;
        return in;
    }
    void write_guard(const PresenterGuard& g) { ASSERT_TRUE(write_presenter_txt(g)); }

    test_support::TestDataFolder data_;
};

TEST(PresenterGuardFile, ReadsItsFourKeysExactlyAndWritesThemInOrder) {
    const PresenterGuard g = parse_presenter_txt(
        "gpus=a=b\r\nRenderer=x\nrenderer=vulkan\r\nnoise\ntrying=sdl\r\nhung=vulkan,\r\nhung=vulkan,sdl,");
    EXPECT_EQ(g.gpus, "a=b");  // split at the first "="
    EXPECT_EQ(g.renderer, "vulkan");
    EXPECT_EQ(g.trying, "sdl");
    EXPECT_EQ(g.hung, "vulkan,sdl,");  // a later line wins
    EXPECT_EQ(presenter_txt_text(g), "gpus=a=b\r\nrenderer=vulkan\r\ntrying=sdl\r\nhung=vulkan,sdl,\r\n");
    EXPECT_EQ(parse_presenter_txt(presenter_txt_text(g)).hung, g.hung);
    const PresenterGuard empty = parse_presenter_txt("");
    EXPECT_TRUE(empty.gpus.empty() && empty.renderer.empty() && empty.trying.empty() && empty.hung.empty());

    struct Case {
        const char* hung;
        const char* name;
        bool        out;
    };
    for (const Case c : {Case{"vulkan,", "vulkan", true}, Case{"vulkan,sdl,", "sdl", true},
                         Case{"xvulkan,", "vulkan", false}, Case{"vulkan", "vulkan", false},
                         Case{"", "sdl", false}, Case{"direct3d12,gpu,", "gpu", true}}) {
        PresenterGuard h;
        h.hung = c.hung;
        EXPECT_EQ(presenter_left_out(h, c.name), c.out) << c.hung << " " << c.name;
    }
}

TEST_F(PresenterChoice, AFirstStartWritesTheFileAndShowsTheAttemptWhileItRuns) {
    FakeStarter                 s;
    const PresenterChoiceResult r = choose_presenter(s, input());
    EXPECT_TRUE(r.gpu);
    EXPECT_FALSE(r.renderer);
    EXPECT_EQ(s.tried, std::vector<std::string>{"vulkan"});
    EXPECT_EQ(s.trying_seen, std::vector<std::string>{"vulkan"});
    EXPECT_NE(s.attempt_seen[0], 0u);  // the watchdog watches it
    EXPECT_EQ(current_presenter_attempt(), 0u);
    EXPECT_EQ(guard_file_text(data_), "gpus=card0 test GPU\r\nrenderer=\r\ntrying=\r\nhung=\r\n");
    EXPECT_EQ(s.restarts.load(), 0);
}

TEST_F(PresenterChoice, AStartKilledInVulkanLeavesItOutUntilTheDriverOrTheSettingChanges) {
    PresenterGuard killed;
    killed.gpus   = "card0 test GPU";
    killed.trying = "vulkan";
    write_guard(killed);
    FakeStarter s;
    s.works                       = "none";
    const PresenterChoiceResult r = choose_presenter(s, input());
    EXPECT_EQ(s.tried, (std::vector<std::string>{"direct3d12", "sdl"}));
    EXPECT_TRUE(r.renderer);
    EXPECT_EQ(r.renderer_name, "opengl");
    EXPECT_EQ(r.failure,
              "vulkan: left out, an earlier start did not come back from it; direct3d12: no device: "
              "direct3d12 is not here");
    EXPECT_EQ(read_presenter_txt().hung, "vulkan,");
    EXPECT_EQ(read_presenter_txt().trying, "");
    EXPECT_EQ(get_system_fact("presenter", "left out"),
              "vulkan, as an earlier start did not come back from it");
    EXPECT_EQ(get_system_fact("presenter", "renderer"),
              "SDL's opengl; the GPU presenter did not start: " + r.failure);
    std::vector<uint8_t> log;
    ASSERT_TRUE(plat::read_file(data_ / "vantrell_render.log", log));
    EXPECT_EQ(std::string(log.begin(), log.end()), "renderer=sdl opengl (the GPU presenter did not start)\n");

    // The same again keeps it out, once.
    FakeStarter again;
    choose_presenter(again, input());
    EXPECT_EQ(again.tried.front(), "direct3d12");
    EXPECT_EQ(read_presenter_txt().hung, "vulkan,");

    // A new driver or another Renderer setting empties the list.
    struct Change {
        const char* gpus;
        const char* setting;
    };
    for (const Change c : {Change{"card0 test GPU, driver 2", ""}, Change{"card0 test GPU", "vulkan"}}) {
        PresenterGuard g = killed;
        g.trying.clear();
        g.hung = "vulkan,";
        write_guard(g);
        FakeStarter          fresh;
        PresenterChoiceInput in = input();
        in.gpus                 = c.gpus;
        in.setting              = c.setting;
        EXPECT_TRUE(choose_presenter(fresh, in).gpu);
        EXPECT_EQ(fresh.tried, std::vector<std::string>{"vulkan"}) << c.gpus << " " << c.setting;
        EXPECT_EQ(read_presenter_txt().hung, "");
        EXPECT_EQ(read_presenter_txt().gpus, c.gpus);
        EXPECT_EQ(read_presenter_txt().renderer, c.setting);
    }
}

TEST_F(PresenterChoice, AskedRenderersTakeTheirOrderAndLeaveTheFileAlone) {
    struct Case {
        const char*              asked;
        std::vector<std::string> tried;  // with every GPU start failing
    };
    const Case cases[] = {
        {"d3d12", {"direct3d12", "sdl"}}, {"Direct3D12", {"direct3d12", "sdl"}},
        {"vulkan", {"vulkan", "sdl"}},    {"gpu", {"gpu", "sdl"}},
        {"SOFTWARE", {"software"}},       {"opengl", {"sdl"}},
    };
    PresenterGuard g;
    g.gpus = "card0 test GPU";
    g.hung = "direct3d12,vulkan,gpu,sdl,";
    write_guard(g);
    const std::string before = guard_file_text(data_);
    for (const Case& c : cases) {
        FakeStarter s;
        s.works                       = "none";
        const PresenterChoiceResult r = choose_presenter(s, input(c.asked));
        EXPECT_EQ(s.tried, c.tried) << c.asked;
        EXPECT_TRUE(r.renderer) << c.asked;
        // No watchdog outside the automatic choice.
        for (uint32_t id : s.attempt_seen) {
            EXPECT_EQ(id, 0u) << c.asked;
        }
    }
    EXPECT_EQ(guard_file_text(data_), before);
    EXPECT_EQ(presenter_watchdogs_running(), 0);

    // The automatic choice with the same file leaves everything out and falls to software.
    FakeStarter                 s;
    const PresenterChoiceResult r = choose_presenter(s, input());
    EXPECT_EQ(s.tried, std::vector<std::string>{"software"});
    EXPECT_EQ(r.renderer_name, "software");
    EXPECT_EQ(read_presenter_txt().trying, "");
}

TEST_F(PresenterChoice, BothGpuDriversFailingEndsWithSdlAndBothReasons) {
    FakeStarter s;
    s.works                       = "none";
    const PresenterChoiceResult r = choose_presenter(s, input());
    EXPECT_EQ(s.tried, (std::vector<std::string>{"vulkan", "direct3d12", "sdl"}));
    EXPECT_EQ(r.failure,
              "vulkan: no device: vulkan is not here; direct3d12: no device: direct3d12 is not here");
    EXPECT_EQ(s.trying_seen, (std::vector<std::string>{"vulkan", "direct3d12", "sdl"}));
    EXPECT_EQ(read_presenter_txt().hung, "");  // a failure is not a hang

    // Nothing at all: the result says so, and the file holds no attempt.
    FakeStarter none;
    none.works                    = "none";
    none.sdl_works                = false;
    none.software_works           = false;
    const PresenterChoiceResult n = choose_presenter(none, input());
    EXPECT_FALSE(n.gpu);
    EXPECT_FALSE(n.renderer);
    EXPECT_EQ(none.tried.back(), "software");
    EXPECT_EQ(read_presenter_txt().trying, "");
}

TEST_F(PresenterChoice, AHiddenWindowStartsNoWatchdogAndNoSdlRenderer) {
    FakeStarter          s;
    PresenterChoiceInput in       = input();
    in.hidden                     = true;
    s.works                       = "none";
    const PresenterChoiceResult r = choose_presenter(s, in);
    EXPECT_EQ(s.tried, (std::vector<std::string>{"vulkan", "direct3d12"}));
    for (uint32_t id : s.attempt_seen) {
        EXPECT_EQ(id, 0u);
    }
    EXPECT_FALSE(r.renderer);
    EXPECT_EQ(presenter_watchdogs_running(), 0);
}

TEST_F(PresenterChoice, TheWatchdogRestartsAStartThatDoesNotComeBackAndALateOneEnds) {
    FakeStarter s;
    s.hang                        = "vulkan";
    s.works                       = "direct3d12";
    const PresenterChoiceResult r = choose_presenter(s, input());
    EXPECT_EQ(s.restarts.load(), 1);
    EXPECT_TRUE(s.ended.load());
    // In the real program the process ended there; the fake returns, and the choice goes on.
    EXPECT_TRUE(r.gpu);

    // A start that comes back in time: its watchdog ends without a restart, even after its time.
    FakeStarter quick;
    choose_presenter(quick, input());
    // Once no watchdog runs, none can restart anything any more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (presenter_watchdogs_running() > 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(presenter_watchdogs_running(), 0);
    EXPECT_EQ(quick.restarts.load(), 0);
    EXPECT_FALSE(quick.ended.load());
}

// A start that keeps working is slow, not hung: it is waited for past the time the watchdog gives a start
// without work, up to the limit, where it is restarted as a hung one is.
TEST_F(PresenterChoice, AStartThatKeepsWorkingIsWaitedForUpToTheLimit) {
    PresenterChoiceInput in = input();
    in.watchdog_limit       = 2000;  // 10 s
    FakeStarter slow;
    slow.busy                        = "vulkan";
    slow.busy_ms                     = 120;  // more than twice the 50 ms without work
    const PresenterChoiceResult done = choose_presenter(slow, in);
    EXPECT_TRUE(done.gpu);
    EXPECT_EQ(slow.tried, (std::vector<std::string>{"vulkan"}));
    EXPECT_EQ(slow.restarts.load(), 0) << "a working start was taken for a hung one";

    in.watchdog_limit = 40;  // 200 ms in all
    FakeStarter endless;
    endless.busy    = "vulkan";
    endless.busy_ms = 10000;
    endless.works   = "direct3d12";
    choose_presenter(endless, in);
    EXPECT_EQ(endless.restarts.load(), 1) << "a start working on past the limit is restarted";
    EXPECT_TRUE(endless.ended.load());
}

}  // namespace

namespace {

// The recorder's scene mode read afresh from VANTRELL_GPU_SCENE (`value`, or unset for null) while it lives;
// the variable and the mode come back when it ends.
class SceneModeFromEnvironment {
public:
    explicit SceneModeFromEnvironment(const char* value) {
        const char* kept = std::getenv("VANTRELL_GPU_SCENE");
        had_             = kept != nullptr;
        kept_            = had_ ? kept : "";
        if (value != nullptr) {
            ::setenv("VANTRELL_GPU_SCENE", value, 1);
        } else {
            ::unsetenv("VANTRELL_GPU_SCENE");
        }
        set_scene_mode(-1, false);
    }
    ~SceneModeFromEnvironment() {
        if (had_) {
            ::setenv("VANTRELL_GPU_SCENE", kept_.c_str(), 1);
        } else {
            ::unsetenv("VANTRELL_GPU_SCENE");
        }
        set_scene_mode(-1, false);
    }
    SceneModeFromEnvironment(const SceneModeFromEnvironment&)            = delete;
    SceneModeFromEnvironment& operator=(const SceneModeFromEnvironment&) = delete;

private:
    bool        had_ = false;
    std::string kept_;
};

}  // namespace

// A started GPU presenter turns the GPU scene on with GPU drawing (screen mode), unless VANTRELL_GPU_SCENE
// chose for itself; SDL's renderer leaves the scene off.
TEST_F(PresenterChoice, TheGpuPresenterDrawsTheMapOnTheGpuUnlessTheEnvironmentChose) {
    const struct {
        const char* variable;
        const char* works;
        int         mode;
        bool        gpu_drawing;
    } cases[] = {
        {nullptr, "vulkan", kSceneModeScreen, true},     {nullptr, "none", kSceneModeNone, false},
        {"screen", "vulkan", kSceneModeScreen, false},   {"none", "vulkan", kSceneModeNone, false},
        {"terrain", "vulkan", kSceneModeTerrain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable != nullptr ? c.variable : "(unset)") + ", " + c.works);
        SceneModeFromEnvironment env(c.variable);
        FakeStarter              s;
        s.works                       = c.works;
        const PresenterChoiceResult r = choose_presenter(s, input());
        EXPECT_EQ(r.gpu, std::string(c.works) == "vulkan");
        EXPECT_EQ(gpu_scene_mode(), c.mode);
        EXPECT_EQ(gpu_drawing_on(), c.gpu_drawing);
    }
}
