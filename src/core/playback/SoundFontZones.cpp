/*
 * Reads the pdta list of a RIFF "sfbk" file whole and finds its seven sub-chunks by id. For each
 * note, it picks a preset the way presetFor does, follows the preset zones whose range holds the
 * note to their instrument, and collects every (instrument, zone) pair the note reaches. Every
 * instrument zone that names a sample but was not reached then yields a patch: the file offset of
 * its sample generator's value, set to the smallest decodable sample. Any index that points
 * outside its sub-chunk makes the whole result nullopt, never a partial list.
 */
#include "playback/SoundFontZones.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>

namespace lumora {

namespace {

// Generator numbers of the SoundFont format.
constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenKeyRange = 43;
constexpr std::uint16_t kGenVelRange = 44;
constexpr std::uint16_t kGenSampleId = 53;
// Byte sizes of one record in phdr, inst, shdr, the bag and the generator sub-chunks. Record
// counts divide a sub-chunk's length by these sizes, which drops any trailing partial record.
constexpr std::size_t kPhdrSize = 38;
constexpr std::size_t kInstSize = 22;
constexpr std::size_t kShdrSize = 46;
constexpr std::size_t kBagSize = 4;
constexpr std::size_t kGenSize = 4;
constexpr std::uint16_t kRomSample = 0x8000;
constexpr int kDrumBank = 128;

// Reads `bytes` bytes as a little-endian value by starting at the highest byte and shifting left.
// For example, 0x34 0x12 read with bytes=2 gives 0x1234.
std::uint32_t le(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | at[i];
    }
    return value;
}

// A sub-chunk of the preset data: where its records start in the file and their bytes.
struct Records {
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> bytes;
    std::size_t count(std::size_t size) const { return bytes.size() / size; }
    const std::uint8_t* at(std::size_t index, std::size_t size) const {
        return bytes.data() + index * size;
    }
};

struct PresetData {
    std::vector<std::uint8_t> bytes;
    std::uint64_t offset = 0;  // of bytes in the file
    Records phdr, pbag, pgen, inst, ibag, igen, shdr;
};

// The pdta list of the file, read whole (it holds no samples and is small).
std::optional<PresetData> readPresetData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<std::uint8_t, 12> head{};
    // The 12-byte header must be "RIFF", a size, and the form type "sfbk".
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) ||
        std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "sfbk", 4) != 0) {
        return std::nullopt;
    }
    // The RIFF size counts from byte 8, so a size of 1000 puts the end at byte 1008.
    const std::uint64_t end = 8 + static_cast<std::uint64_t>(le(head.data() + 4, 4));
    std::uint64_t at = 12;
    // Each top-level chunk is read as 12 bytes: its id, its size and, for a LIST, the list type.
    while (at + 12 <= end) {
        std::array<std::uint8_t, 12> chunk{};
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) {
            return std::nullopt;
        }
        const std::uint32_t size = le(chunk.data() + 4, 4);
        if (std::memcmp(chunk.data(), "LIST", 4) == 0 &&
            std::memcmp(chunk.data() + 8, "pdta", 4) == 0 && size >= 4) {
            PresetData data;
            // The data starts after the 12 bytes, so data.offset + i is the file offset of
            // data.bytes[i].
            data.offset = at + 12;
            data.bytes.resize(size - 4);
            if (!in.read(reinterpret_cast<char*>(data.bytes.data()),
                         static_cast<std::streamsize>(data.bytes.size()))) {
                return std::nullopt;
            }
            std::size_t sub = 0;
            while (sub + 8 <= data.bytes.size()) {
                const std::string_view id(reinterpret_cast<const char*>(&data.bytes[sub]), 4);
                const std::size_t length = le(&data.bytes[sub + 4], 4);
                // A sub-chunk that runs past the list rejects the whole file.
                if (sub + 8 + length > data.bytes.size()) {
                    return std::nullopt;
                }
                // The Records offset is the file position of the first record. zonesOf uses it to
                // locate a generator's value in the file.
                const Records records{data.offset + sub + 8,
                                      std::span(data.bytes).subspan(sub + 8, length)};
                // Ids not in this list are skipped. A repeated id keeps the last sub-chunk seen.
                for (auto [name, slot] : {std::pair{"phdr", &data.phdr},
                                          {"pbag", &data.pbag},
                                          {"pgen", &data.pgen},
                                          {"inst", &data.inst},
                                          {"ibag", &data.ibag},
                                          {"igen", &data.igen},
                                          {"shdr", &data.shdr}}) {
                    if (id == name) {
                        *slot = records;
                    }
                }
                // Inside the list, an odd length is always taken as followed by one pad byte.
                sub += 8 + length + (length & 1);
            }
            return data;
        }
        // Other chunks are stepped over. After an odd size, the pad byte is skipped unless "LIST"
        // starts right there or the peek fails to read it. in.clear() drops the fail state a short
        // read leaves, so the next seek and read work.
        at += 8 + size;
        // RIFF pads a chunk of odd size to an even one, but some SoundFonts leave the pad out.
        std::array<char, 4> next{};
        in.seekg(static_cast<std::streamoff>(at));
        if ((size & 1) != 0 &&
            !(in.read(next.data(), next.size()) && std::string_view(next.data(), 4) == "LIST")) {
            ++at;
        }
        in.clear();
    }
    // Reaching the end without a pdta list yields nothing.
    return std::nullopt;
}

struct Range {
    // Without a range generator, a zone covers keys and velocities 0..127.
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    bool holds(const PresetNote& n) const {
        return n.key >= keyLo && n.key <= keyHi && n.velocity >= velLo && n.velocity <= velHi;
    }
};

// One zone: its range, and the instrument or sample it names (-1: none) with
// the offset of that generator's value in the file. A zone without a range of
// its own counts as open to every note: FluidSynth gives it either the global
// zone's or the full range, and a zone kept that no note plays costs only time.
struct Zone {
    Range range;
    int target = -1;
    std::uint64_t targetOffset = 0;
};

// The zones of a preset or an instrument.
std::optional<std::vector<Zone>> zonesOf(const Records& headers, std::size_t headerSize,
                                         std::size_t bagField, std::size_t index,
                                         const Records& bags, const Records& gens,
                                         std::uint16_t targetGen) {
    // A header's zones end where the next header's begin, so index + 1 must exist. The final
    // terminal header is therefore never taken as a preset or instrument.
    if (index + 1 >= headers.count(headerSize)) {
        return std::nullopt;
    }
    // bagField is where the bag index sits in a header: byte 24 in phdr, byte 20 in inst.
    const std::size_t bagFrom = le(headers.at(index, headerSize) + bagField, 2);
    const std::size_t bagTo = le(headers.at(index + 1, headerSize) + bagField, 2);
    // bagTo must be below the bag count, since the generator index of bag bagTo (read as bag + 1)
    // ends the last zone.
    if (bagFrom > bagTo || bagTo >= bags.count(kBagSize)) {
        return std::nullopt;
    }
    std::vector<Zone> zones;
    for (std::size_t bag = bagFrom; bag < bagTo; ++bag) {
        const std::size_t genFrom = le(bags.at(bag, kBagSize), 2);
        const std::size_t genTo = le(bags.at(bag + 1, kBagSize), 2);
        if (genFrom > genTo || genTo > gens.count(kGenSize)) {
            return std::nullopt;
        }
        Zone zone;
        for (std::size_t g = genFrom; g < genTo; ++g) {
            const std::uint8_t* gen = gens.at(g, kGenSize);
            const auto oper = static_cast<std::uint16_t>(le(gen, 2));
            // A range generator stores its low value in byte 2 and its high value in byte 3.
            if (oper == kGenKeyRange) {
                zone.range.keyLo = gen[2];
                zone.range.keyHi = gen[3];
            } else if (oper == kGenVelRange) {
                zone.range.velLo = gen[2];
                zone.range.velHi = gen[3];
            } else if (oper == targetGen) {
                zone.target = static_cast<int>(le(gen + 2, 2));
                // This is the file offset of the generator's two-byte value. For example,
                // generator 10 of a sub-chunk whose records start at 5000 gives 5000 + 40 + 2 =
                // 5042. When the target generator repeats, the last one wins.
                zone.targetOffset = gens.offset + g * kGenSize + 2;
            }
        }
        // Zones without a target are kept too, so that z stays the zone's position within its
        // instrument in both loops below.
        zones.push_back(zone);
    }
    return zones;
}

std::optional<std::size_t> findPreset(const PresetData& data, int bank, int program) {
    // The last phdr record ends the list and is never matched. Program is read from byte 20 and
    // bank from byte 22.
    for (std::size_t p = 0; p + 1 < data.phdr.count(kPhdrSize); ++p) {
        const std::uint8_t* h = data.phdr.at(p, kPhdrSize);
        if (static_cast<int>(le(h + 20, 2)) == program && static_cast<int>(le(h + 22, 2)) == bank) {
            return p;
        }
    }
    return std::nullopt;
}

// FluidSynth's choice, substitutes included.
std::optional<std::size_t> presetFor(const PresetData& data, const PresetNote& note) {
    // The exact bank and program come first. Otherwise, a drum note falls back to drum kit 0, and
    // any other note to bank 0 with the same program, then to bank 0 program 0. For example, a
    // note with bank 8 and program 25 and no such preset takes bank 0 program 25.
    if (auto p = findPreset(data, note.bank, note.program)) {
        return p;
    }
    if (note.bank == kDrumBank) {
        return findPreset(data, kDrumBank, 0);
    }
    if (auto p = findPreset(data, 0, note.program)) {
        return p;
    }
    return findPreset(data, 0, 0);
}

}  // namespace

std::optional<std::vector<ZonePatch>> unreachedZonePatches(const std::string& path,
                                                           std::span<const PresetNote> notes) {
    const std::optional<PresetData> data = readPresetData(path);
    // At least one real record besides the terminal one is needed in both shdr and inst.
    if (!data || data->shdr.count(kShdrSize) < 2 || data->inst.count(kInstSize) < 2) {
        return std::nullopt;
    }
    // The smallest sample that can be decoded; the last header ends the list.
    std::optional<std::uint16_t> smallest;
    std::uint32_t smallestSize = 0;
    for (std::size_t s = 0; s + 1 < data->shdr.count(kShdrSize); ++s) {
        const std::uint8_t* h = data->shdr.at(s, kShdrSize);
        const std::uint32_t start = le(h + 20, 4);
        const std::uint32_t end = le(h + 24, 4);
        // Only samples with data (end > start) and without the ROM bit can be chosen. The strict <
        // keeps the first of equally small samples.
        if (end > start && (le(h + 44, 2) & kRomSample) == 0 &&
            (!smallest || end - start < smallestSize)) {
            smallest = static_cast<std::uint16_t>(s);
            smallestSize = end - start;
        }
    }
    if (!smallest) {
        return std::nullopt;
    }

    std::set<std::pair<int, std::size_t>> reached;  // instrument, zone
    for (const PresetNote& note : notes) {
        // A note for which no preset, not even a substitute, exists reaches nothing and is
        // skipped.
        const std::optional<std::size_t> preset = presetFor(*data, note);
        if (!preset) {
            continue;
        }
        const auto presetZones =
            zonesOf(data->phdr, kPhdrSize, 24, *preset, data->pbag, data->pgen, kGenInstrument);
        if (!presetZones) {
            return std::nullopt;
        }
        for (const Zone& pz : *presetZones) {
            // Preset zones without an instrument, or whose range misses the note, lead nowhere.
            if (pz.target < 0 || !pz.range.holds(note)) {
                continue;
            }
            const auto instZones =
                zonesOf(data->inst, kInstSize, 20, static_cast<std::size_t>(pz.target), data->ibag,
                        data->igen, kGenSampleId);
            if (!instZones) {
                return std::nullopt;
            }
            for (std::size_t z = 0; z < instZones->size(); ++z) {
                if ((*instZones)[z].target >= 0 && (*instZones)[z].range.holds(note)) {
                    reached.emplace(pz.target, z);
                }
            }
        }
    }

    std::vector<ZonePatch> patches;
    // Every instrument except the terminal one is scanned, including instruments no note reached,
    // so all of their sample zones are patched.
    for (std::size_t i = 0; i + 1 < data->inst.count(kInstSize); ++i) {
        const auto zones =
            zonesOf(data->inst, kInstSize, 20, i, data->ibag, data->igen, kGenSampleId);
        if (!zones) {
            return std::nullopt;
        }
        for (std::size_t z = 0; z < zones->size(); ++z) {
            // Only zones that name a sample are patched, and each gets the same smallest sample
            // index.
            if ((*zones)[z].target >= 0 && !reached.contains({static_cast<int>(i), z})) {
                patches.push_back({(*zones)[z].targetOffset, *smallest});
            }
        }
    }
    return patches;
}

}  // namespace lumora
