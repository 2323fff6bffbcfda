// The temporary file a whole-file write goes to before it takes the target's
// place, named one way by every file layer (narrow paths on POSIX, wide ones
// on Windows).
#pragma once

#include <string>

namespace files {

enum class Made { Yes, NameTaken, Failed };

// A new file beside `target`. The name carries the process id, so two copies
// of the game never write the same temporary file; creating it exclusively
// settles the rare leftover of an earlier process that had the same id.
// `create(name)` makes the file only when nothing has that name yet and says
// how it went. True with `name` set to the file made; false when none could
// be made.
template <class String, class Create>
bool createTemporaryBeside(const String& target, unsigned long processId, String& name,
                           Create&& create) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string suffix(1, '.');
        suffix.append(std::to_string(processId)).append(1, '-').append(std::to_string(attempt));
        suffix.append(".tmp");
        name = target;
        name.append(suffix.begin(), suffix.end());
        switch (create(name)) {
            case Made::Yes: return true;
            case Made::NameTaken: continue;
            case Made::Failed: return false;
        }
    }
    return false;
}

}  // namespace files
