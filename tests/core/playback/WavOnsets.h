#pragma once

// Reads back what an audio output wrote into a WAV file and finds where each
// sound begins, for the tests and the bench of playback on the sample clock.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumora::test {

struct WavSound {
    int rate = 0;
    std::vector<int> left;  // the first channel's samples
};

// A 16-bit PCM WAV file (plain or extensible format), or nothing.
inline std::optional<WavSound> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    const auto le = [&](std::size_t at, int count) {
        std::uint32_t v = 0;
        for (int i = count - 1; i >= 0; --i) {
            v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
        }
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    WavSound sound;
    int channels = 0;
    int bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + 4);
        const std::size_t size = le(at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            channels = static_cast<int>(le(body + 2, 2));
            sound.rate = static_cast<int>(le(body + 4, 4));
            bits = static_cast<int>(le(body + 14, 2));
        } else if (id == "data" && channels > 0 && bits == 16) {
            const std::size_t end = std::min(bytes.size(), body + size);
            const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
            for (std::size_t f = body; f + frameBytes <= end; f += frameBytes) {
                sound.left.push_back(static_cast<std::int16_t>(le(f, 2)));
            }
            return sound;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// The frames where a sound begins: the first sample above `threshold` of the
// loudest one after at least `quietFrames` frames at or below it.
inline std::vector<std::int64_t> onsets(const std::vector<int>& samples, double threshold,
                                        std::int64_t quietFrames) {
    int peak = 0;
    for (int s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    const double level = threshold * peak;
    std::vector<std::int64_t> found;
    std::int64_t quiet = quietFrames;  // the file starts in silence
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > level) {
            if (quiet >= quietFrames) {
                found.push_back(static_cast<std::int64_t>(i));
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

}  // namespace lumora::test
