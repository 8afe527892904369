#include "port/svc/svc_modes.h"

#include <gtest/gtest.h>

namespace {

TEST(VqmPath, EndsInTheExtensionInAnyCaseAfterAtLeastOneCharacter) {
    struct Case {
        const char* path;
        bool        vqm;
    };
    const Case cases[] = {
        {"maps\\Skirmish.vqm", true},
        {"maps/Skirmish.VQM", true},
        {"a.VqM", true},
        // The extension alone names no map.
        {".vqm", false},
        {"vqm", false},
        {"", false},
        {"maps\\Skirmish.vqmx", false},
        {"maps\\Skirmish.vq", false},
        {"maps\\Skirmish.scm", false},
        {"maps\\vqm", false},
        // Only A to Z fold: a letter with the top bit set is another byte.
        {"a.vq\xCD", false},
        {"a.v\xD1m", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_vqm_path(c.path), c.vqm) << c.path;
    }
    EXPECT_FALSE(is_vqm_path(nullptr));
}

}  // namespace
