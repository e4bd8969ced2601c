// Feeds arbitrary bytes to the reader of copied measures, as another program
// could put anything on the clipboard under their format. A payload the reader
// accepts is written back byte for byte by the writer, and its text is made
// without reading outside the block.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "editing/MeasureClipboard.h"

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "measure block round trip: %s\n", what);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto block = lumora::decodeMeasureBlock(bytes);
    if (!block) {
        return 0;
    }
    require(block->cells.size() == static_cast<std::size_t>(block->width) * lumora::kLines,
            "the cells do not fill the width");
    require(lumora::encodeMeasureBlock(*block) == bytes, "writing the block gives other bytes");
    require(!lumora::jianpuText(*block).empty(), "a block of measures has no text");
    return 0;
}
