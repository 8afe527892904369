// Files written under a temporary name and renamed over their target: the one way such a file takes its
// target's place, and the clean-up of the temporaries a killed write leaves. Defined in files.cpp beside
// write_file_atomic, which uses them too.
#pragma once

#include <string>

namespace plat {

// The one way a file written under a temporary name takes its target's place: sync_file_data forces the
// open file's bytes to the disk (before the rename), replace_with_temporary renames the temporary over the
// target and forces the folder's entry after it, so a power loss leaves the old file or the new one, never
// an empty one. On failure the temporary is removed.
bool sync_file_data(int fd);
bool replace_with_temporary(const std::string& temporary, const std::string& target,
                            std::string* error = nullptr);
// A temporary name for a stream writing target, "<target>.new<process id>-<n>", unique among this
// program's running processes.
std::string stream_temporary_name(const std::string& target);
// remove_stale_temporaries: removes the stream temporaries in folder ("" the working folder) that a
// process of this program, no longer running, left behind (killed mid-write); a running one's are kept.
// The count removed.
int remove_stale_temporaries(const std::string& folder);

}  // namespace plat
