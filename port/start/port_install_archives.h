// The found install's archives opened for reading alone, for a tool mode that needs the install's tables
// (the English names that .vqm maps name units, techs and upgrades by) without starting the game: no
// window, no settings written, no data image filled. The archives close when the record ends.
#pragma once

#include <string>
#include <vector>

struct KovelArchive;

class InstallArchives {
public:
    InstallArchives() = default;
    ~InstallArchives();
    InstallArchives(const InstallArchives&)            = delete;
    InstallArchives& operator=(const InstallArchives&) = delete;

    // open: the classic archives of the game folder (the main one, the patch and the expansion, in the
    // game's search order), or the Vividset storage when that is the install asked for or kept. False when
    // the main archive does not open: there is no install to read.
    bool open(const std::string& game_folder);

private:
    std::vector<KovelArchive*> archives_;
};
