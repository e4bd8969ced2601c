/*
 * Checks that song information is saved as an extension block appended after the unchanged song
 * record, that it reopens intact, and that decoding refuses damaged sections with an exact detail
 * message. `withMeasure` and `saved` produce a plain record. `withInfoBody` and `texts` then
 * hand-assemble an extension block around a chosen body, so each refusal can be triggered byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SongFixtures.h"
#include "files/ByteIO.h"
#include "files/SongFile.h"

namespace lumora {
namespace {

std::vector<std::uint8_t> saved(const Song& song) {
    // Encodes with the song's own title as the name argument and keeps only the bytes.
    return encodeSongFile(song, song.SongHeader.Title).bytes;
}

Song withMeasure() {
    Song song = test::startUpSong();
    test::appendRestMeasure(song);
    return song;
}

// The record followed by an extension block of one song information section with this body.
std::vector<std::uint8_t> withInfoBody(const std::vector<std::uint8_t>& record,
                                       const std::string& body) {
    ByteWriter w;
    w.raw("LumoraX1");
    w.u16(1);
    // The block's length covers the 2-byte and 4-byte fields written next plus the body: a 10-byte
    // body gives 16.
    w.u32(static_cast<std::uint32_t>(2 + 4 + body.size()));
    w.u16(3);
    w.u32(static_cast<std::uint32_t>(body.size()));
    w.raw(body);
    std::vector<std::uint8_t> bytes = record;
    const std::vector<std::uint8_t> block = w.take();
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

std::string texts(std::initializer_list<std::string> parts) {
    ByteWriter w;
    for (const std::string& p : parts) {
        w.string(p);
    }
    const std::vector<std::uint8_t> bytes = w.take();
    // Returned as a string so a case can append stray bytes, as the "bytes left over" case does
    // with "x".
    return {bytes.begin(), bytes.end()};
}

TEST(SongInfoSection, InformationRidesAfterTheUntouchedRecordAndReopens) {
    Song song = withMeasure();
    const std::vector<std::uint8_t> plain = saved(song);

    song.Extras.info = {"江南小调", "佚名", "", "Lumora ♭"};
    const std::vector<std::uint8_t> withInfo = saved(song);
    ASSERT_GT(withInfo.size(), plain.size());
    // The plain record must be a prefix of the longer file, so information only adds bytes after
    // it and changes none before.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), withInfo.begin()));

    const DecodedSong reopened = decodeSongFile(withInfo);
    ASSERT_EQ(reopened.error, SongFileError::None) << reopened.detail;
    Song copy;
    applySongFile(copy, DecodedSong(reopened).contents);
    EXPECT_EQ(copy.Extras.info, song.Extras.info);

    // Cleared again, the song saves byte for byte as one that never had any.
    song.Extras.info = {};
    EXPECT_EQ(saved(song), plain);
}

TEST(SongInfoSection, DamagedOrUnwritableSectionsAreRefused) {
    const std::vector<std::uint8_t> record = saved(withMeasure());
    // One character over the 100-character limit that the "too long" case expects to be refused.
    const std::string longText(101, 'a');
    const struct {
        const char* what;
        std::string body;
        std::string detail;
    } cases[] = {
        {"cut short", texts({"a", "b", "c"}), "the song information does not fill its section"},
        {"bytes left over", texts({"a", "b", "c", "d"}) + "x",
         "the song information does not fill its section"},
        {"all empty", texts({"", "", "", ""}), "the song information section is empty"},
        {"not UTF-8", texts({"\xff\xfe", "", "", ""}), "the song information is not valid UTF-8"},
        {"a line break", texts({"", "a\nb", "", ""}), "the words credit holds a control character"},
        {"too long", texts({"", "", "", longText}),
         "the arranger credit is longer than 100 characters"},
    };
    for (const auto& c : cases) {
        const DecodedSong d = decodeSongFile(withInfoBody(record, c.body));
        EXPECT_EQ(d.error, SongFileError::Unreadable) << c.what;
        EXPECT_EQ(d.detail, c.detail) << c.what;
    }
    // A hundred characters of Chinese text are within bounds.
    std::string hundred;
    // Each 词 is three bytes in UTF-8, so this is 300 bytes but 100 characters; its acceptance
    // shows the limit counts characters, not bytes.
    for (int i = 0; i < 100; ++i) {
        hundred += "词";
    }
    const DecodedSong ok = decodeSongFile(withInfoBody(record, texts({hundred, "", "", ""})));
    ASSERT_EQ(ok.error, SongFileError::None) << ok.detail;
    EXPECT_EQ(ok.contents.extras.info.subtitle, hundred);
}

}  // namespace
}  // namespace lumora
