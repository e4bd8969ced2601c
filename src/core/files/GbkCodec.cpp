#include "files/GbkCodec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace lumora {

namespace {

constexpr char kGbk[] = "GBK";
constexpr char kUtf8[] = "UTF-8";

void* openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    return cd;
}

std::optional<std::string> convert(void* handle, std::string_view in) {
    auto cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    if (in.empty()) {
        return std::string();
    }
    // GBK takes at most two bytes for a UTF-8 character of two or more, and
    // UTF-8 at most three for a GBK character of two: twice the input suffices.
    std::vector<char> out(in.size() * 2 + 4);
    char* inPtr = const_cast<char*>(in.data());  // iconv does not write the input
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    return std::string(out.data(), static_cast<std::size_t>(outPtr - out.data()));
}

}  // namespace

GbkEncoder::GbkEncoder() : handle_(openConverter(kGbk, kUtf8)) {}
GbkEncoder::~GbkEncoder() {
    iconv_close(static_cast<iconv_t>(handle_));
}
std::optional<std::string> GbkEncoder::encode(std::string_view utf8) {
    return convert(handle_, utf8);
}

GbkDecoder::GbkDecoder() : handle_(openConverter(kUtf8, kGbk)) {}
GbkDecoder::~GbkDecoder() {
    iconv_close(static_cast<iconv_t>(handle_));
}
std::optional<std::string> GbkDecoder::decode(std::string_view gbk) {
    return convert(handle_, gbk);
}

}  // namespace lumora
