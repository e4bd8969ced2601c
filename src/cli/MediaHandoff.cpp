#include "cli/MediaHandoff.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "cli/Command.h"

namespace lumora::cli {

namespace {

constexpr char kMediaProgram[] = "lumora-cli-media";

}  // namespace

int handOffToMedia(char** argv) {
    std::error_code failed;
    // The program's own file, not argv[0]: a name found on PATH or a link says
    // nothing of where its companion is.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        std::cerr << "lumora-cli: cannot find " << kMediaProgram << ": " << failed.message()
                  << '\n';
        return kExitFileError;
    }
    const std::filesystem::path folder = self.parent_path();
    int reason = ENOENT;
    for (const std::filesystem::path& candidate :
         {folder / kMediaProgram, folder / ".." / "libexec" / "lumora" / kMediaProgram}) {
        ::execv(candidate.c_str(), argv);
        if (errno != ENOENT) {
            reason = errno;
        }
    }
    std::cerr << "lumora-cli: cannot start " << kMediaProgram << ": " << std::strerror(reason)
              << '\n';
    return kExitFileError;
}

}  // namespace lumora::cli
