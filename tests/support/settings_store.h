// A settings store of the test's own, in a data folder of its own, that the program's settings calls use
// while the test runs: code that reads and writes its settings through settings_get_number and the like is
// tested without touching the program's store.
#pragma once

#include "port/base/port_settings.h"
#include "tests/support/data_folder.h"

namespace test_support {

class TestSettingsStore {
public:
    TestSettingsStore() : store_(folder_.path()) { use_settings_store(&store_); }
    ~TestSettingsStore() { use_settings_store(nullptr); }
    TestSettingsStore(const TestSettingsStore&)            = delete;
    TestSettingsStore& operator=(const TestSettingsStore&) = delete;

    PortSettings&      store() { return store_; }
    const std::string& folder() const { return folder_.path(); }

private:
    TestDataFolder folder_;
    PortSettings   store_;
};

}  // namespace test_support
