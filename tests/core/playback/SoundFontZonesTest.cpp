/*
 * Tests unreachedZonePatches, which reads a SoundFont's preset data and, for a set of played
 * notes, returns byte patches for every instrument zone that none of the notes can reach.
 * TinySoundFont builds a small sfbk RIFF file from zone and preset descriptions, using put,
 * putName and chunk for little-endian fields, 20-byte names and chunk headers. It also records
 * where in the file each zone's sample number lies, so each patch can be traced back to its zone.
 * The test writes that file, runs several note sets against it, and checks that a file that is not
 * a SoundFont is refused.
 */
#include "playback/SoundFontZones.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DeviceTestSupport.h"

namespace lumora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ZoneId = std::pair<int, int>;  // instrument, zone

// Little-endian; sizes past four bytes are padded with zeros.
void put(Bytes& b, std::uint32_t value, int size) {
    // Bytes past the fourth are zeros, so put(b, 0, 12) writes twelve zero bytes, and the shift
    // only runs for the first four bytes, which keeps it within 32 bits.
    for (int i = 0; i < size; ++i) {
        b.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : std::uint8_t{0});
    }
}
void putName(Bytes& b, const std::string& name) {
    // Every name takes exactly 20 bytes, padded with zeros; longer names are cut.
    for (std::size_t i = 0; i < 20; ++i) {
        b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    }
}
Bytes chunk(const std::string& id, const Bytes& data) {
    Bytes b(id.begin(), id.end());
    put(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct ZoneSpec {
    int keyLo = -1, keyHi = -1, velLo = -1, velHi = -1;  // -1: no such generator
    int sample = 0;
};

// A SoundFont with the preset data the zone reader needs, and where in the file
// the sample number of each instrument zone lies.
struct TinySoundFont {
    Bytes file;
    std::map<std::uint64_t, ZoneId> sampleIdAt;

    // Each preset gets one bag with one instrument generator naming presets[p][2]. Each instrument
    // zone gets one bag whose generators are an optional key range, an optional velocity range,
    // and then the sample number. Each list ends with a terminal record (EOP, EOI, EOS) whose bag
    // or generator index points one past the last real one.
    TinySoundFont(const std::vector<std::vector<ZoneSpec>>& instruments,
                  const std::vector<std::array<int, 3>>& presets,  // bank, program, instrument
                  const std::vector<int>& sampleSizes) {
        Bytes phdr, pbag, pgen, inst, ibag, igen, shdr;
        for (std::size_t p = 0; p < presets.size(); ++p) {
            putName(phdr, "p");
            // The preset number comes before the bank in each 38-byte header, the reverse of the
            // order in the presets triple.
            put(phdr, static_cast<std::uint32_t>(presets[p][1]), 2);
            put(phdr, static_cast<std::uint32_t>(presets[p][0]), 2);
            put(phdr, static_cast<std::uint32_t>(p), 2);
            put(phdr, 0, 12);
            put(pbag, static_cast<std::uint32_t>(p), 2);
            put(pbag, 0, 2);
            put(pgen, 41, 2);  // instrument
            put(pgen, static_cast<std::uint32_t>(presets[p][2]), 2);
        }
        putName(phdr, "EOP");
        put(phdr, 0, 4);
        put(phdr, static_cast<std::uint32_t>(presets.size()), 2);
        put(phdr, 0, 12);
        put(pbag, static_cast<std::uint32_t>(presets.size()), 2);
        put(pbag, 0, 2);
        put(pgen, 0, 4);

        // The igen index of each zone's sample generator, turned into a file offset once the whole
        // layout is known.
        std::vector<std::pair<std::size_t, ZoneId>> sampleGens;  // igen index
        std::size_t bags = 0;
        std::size_t gens = 0;
        for (std::size_t i = 0; i < instruments.size(); ++i) {
            putName(inst, "i");
            put(inst, static_cast<std::uint32_t>(bags), 2);
            for (std::size_t z = 0; z < instruments[i].size(); ++z) {
                const ZoneSpec& zone = instruments[i][z];
                put(ibag, static_cast<std::uint32_t>(gens), 2);
                put(ibag, 0, 2);
                ++bags;
                if (zone.keyLo >= 0) {
                    put(igen, 43, 2);
                    igen.push_back(static_cast<std::uint8_t>(zone.keyLo));
                    igen.push_back(static_cast<std::uint8_t>(zone.keyHi));
                    ++gens;
                }
                if (zone.velLo >= 0) {
                    put(igen, 44, 2);
                    igen.push_back(static_cast<std::uint8_t>(zone.velLo));
                    igen.push_back(static_cast<std::uint8_t>(zone.velHi));
                    ++gens;
                }
                put(igen, 53, 2);
                put(igen, static_cast<std::uint32_t>(zone.sample), 2);
                // gens still counts only the generators before this one, so it is the index of the
                // sample generator.
                sampleGens.push_back({gens, {static_cast<int>(i), static_cast<int>(z)}});
                ++gens;
            }
        }
        putName(inst, "EOI");
        put(inst, static_cast<std::uint32_t>(bags), 2);
        put(ibag, static_cast<std::uint32_t>(gens), 2);
        put(ibag, 0, 2);
        put(igen, 0, 4);

        std::uint32_t start = 0;
        for (const int size : sampleSizes) {
            putName(shdr, "s");
            put(shdr, start, 4);
            put(shdr, start + static_cast<std::uint32_t>(size), 4);
            put(shdr, 0, 8);
            put(shdr, 44100, 4);
            put(shdr, 60, 1);
            put(shdr, 0, 3);
            put(shdr, 1, 2);  // mono
            // Each sample header is 46 bytes: name, start and end, zeroed loop points, rate,
            // original key 60, zeroed correction and link, and type. The next sample starts after
            // this one's size plus the 46 zero points the format keeps after each sample.
            start += static_cast<std::uint32_t>(size) + 46;
        }
        putName(shdr, "EOS");
        put(shdr, 0, 26);

        Bytes pdta = {'p', 'd', 't', 'a'};
        std::uint64_t igenAt = 0;
        for (const auto& [id, data] : {std::pair{"phdr", &phdr},
                                       {"pbag", &pbag},
                                       {"pgen", &pgen},
                                       {"inst", &inst},
                                       {"ibag", &ibag},
                                       {"igen", &igen},
                                       {"shdr", &shdr}}) {
            if (std::string(id) == "igen") {
                // igen's data starts after its 8-byte chunk header, which follows everything
                // appended so far, beginning with the 'pdta' tag.
                igenAt = pdta.size() + 8;
            }
            const Bytes c = chunk(id, *data);
            pdta.insert(pdta.end(), c.begin(), c.end());
        }
        Bytes body = {'s', 'f', 'b', 'k'};
        for (const Bytes& c : {chunk("LIST", {'I', 'N', 'F', 'O'}),
                               chunk("LIST", Bytes{'s', 'd', 't', 'a'}), chunk("LIST", pdta)}) {
            body.insert(body.end(), c.begin(), c.end());
        }
        // RIFF header, then body: pdta's data starts 8 bytes into its LIST chunk.
        file = chunk("RIFF", body);
        // pdta is the last chunk, so its contents, starting with the 'pdta' tag, fill the file's
        // final pdta.size() bytes.
        const std::uint64_t pdtaData = file.size() - pdta.size();
        for (const auto& [index, zone] : sampleGens) {
            // Each igen record is a 2-byte generator id followed by a 2-byte amount, so +2 lands
            // on the sample number itself.
            sampleIdAt[pdtaData + igenAt + index * 4 + 2] = zone;
        }
    }
};

TEST(SoundFontZones, OnlyTheZonesTheNotesReachKeepTheirSamples) {
    test::TempFolder folder;
    // Samples 0, 1 and 3 are large, 2 is the smallest.
    const TinySoundFont font(
        {
            // 0, a piano: low keys, and soft and loud layers above
            {{0, 59, -1, -1, 0}, {60, 127, 0, 63, 1}, {60, 127, 64, 127, 3}},
            // 1, a drum kit
            {{36, 36, -1, -1, 0}, {38, 38, -1, -1, 1}},
            // 2, one zone without a range
            {{-1, -1, -1, -1, 3}},
        },
        {{0, 0, 0}, {128, 0, 1}, {0, 5, 2}}, {1000, 1000, 10, 1000});
    const std::string path = folder.file("tiny.sf2");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.file.data()),
               static_cast<std::streamsize>(font.file.size()));

    struct Case {
        const char* what;
        std::vector<PresetNote> notes;
        std::set<ZoneId> reached;
    };
    // The cases trace the fallbacks. Bank 128 program 25 is absent, so kit 0 (instrument 1) plays
    // and key 38 reaches its second zone. Bank 3 program 5 falls back to bank 0 program 5,
    // instrument 2, whose single zone has no range. Key 50 in kit 0 matches neither of its zones,
    // so every zone is patched.
    const std::vector<Case> cases = {
        {"nothing played", {}, {}},
        {"a loud high note", {{0, 0, 72, 100}}, {{0, 2}}},
        {"soft and low", {{0, 0, 72, 20}, {0, 0, 40, 20}}, {{0, 0}, {0, 1}}},
        {"a missing kit plays kit 0", {{128, 25, 38, 100}}, {{1, 1}}},
        {"a missing program plays program 0", {{0, 40, 30, 50}}, {{0, 0}}},
        {"a missing bank plays bank 0", {{3, 5, 10, 10}}, {{2, 0}}},
        {"a key no zone holds", {{128, 0, 50, 100}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto patches = unreachedZonePatches(path, c.notes);
        ASSERT_TRUE(patches.has_value());
        std::set<ZoneId> patched;
        for (const ZonePatch& patch : *patches) {
            ASSERT_TRUE(font.sampleIdAt.contains(patch.offset)) << patch.offset;
            // Every patch points its zone at sample 2, the 10-point one and the smallest in the
            // file.
            EXPECT_EQ(patch.value, 2);
            patched.insert(font.sampleIdAt.at(patch.offset));
        }
        // A zone is patched exactly when no note reaches it, including instrument 2's zone, whose
        // own sample is 3.
        for (const auto& [offset, zone] : font.sampleIdAt) {
            EXPECT_EQ(patched.contains(zone), !c.reached.contains(zone))
                << zone.first << "/" << zone.second;
        }
    }
    std::ofstream(folder.file("junk.sf2")) << "not a SoundFont";
    // A file that is not a SoundFont gives no result at all, not an empty patch list.
    EXPECT_FALSE(unreachedZonePatches(folder.file("junk.sf2"), {}).has_value());
}

}  // namespace
}  // namespace lumora
