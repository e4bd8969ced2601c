#include "cli/Command.h"

namespace lumora::cli {

const std::string& optionValue(Args args, std::size_t& i) {
    if (i + 1 >= args.size()) {
        throw UsageError{"option " + args[i] + " needs a value"};
    }
    return args[++i];
}

}  // namespace lumora::cli
