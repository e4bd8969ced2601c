#pragma once

namespace lumora::cli {

// Runs the command line in lumora-cli-media, found beside this program (a build
// folder) or in ../libexec/lumora/ (an installed one), in place of this process.
// Comes back only when it cannot be started, with exit status 1 and the reason on
// stderr.
int handOffToMedia(char** argv);

}  // namespace lumora::cli
