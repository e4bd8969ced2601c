/*
 * Collects each measure's navigation marks from MusicXML: segno and coda signs, repeats, numbered
 * endings, double and final bar lines, and jump instructions. For each measure the calls must run
 * in this order: beginMeasure, then barline, direction and sound for the measure's contents, then
 * endMeasure. finish hands over the whole list. State crosses measure boundaries: carried_ moves
 * marks from a closing bar line to the next measure, openEnding_ keeps an ending open until it
 * stops, and a left bar line can change the previous measure. Jump words are matched against a
 * fixed table using their letters only.
 */
#include "interchange/MusicXmlMarks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace lumora {

namespace {

// The words with everything but letters left out, in lower case:
// "D. C. al Fine" and "d.c. al fine" both read "dcalfine".
std::string letters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Setting bit 0x20 lowercases ASCII letters; all other bytes, including UTF-8
            // sequences, fail the range check and are skipped.
            out.push_back(static_cast<char>(c | 0x20));
        }
    }
    return out;
}

bool yes(const pugi::xml_attribute& attribute) {
    const std::string_view value = attribute.value();
    // Any non-empty value other than "no" counts as set; a missing attribute is false.
    return attribute && !value.empty() && value != "no";
}

// "1", "1, 3", "1,2" as an endings mask; endings above 8 are not kept.
std::uint8_t endingMask(std::string_view number) {
    // Spaces and tabs are removed, so "1, 3" reaches parseEndingList as "1,3". A list it rejects
    // gives mask 0.
    std::string compact;
    for (const char c : number) {
        if (c != ' ' && c != '\t') {
            compact.push_back(c);
        }
    }
    return parseEndingList(compact).value_or(0);
}

}  // namespace

std::optional<JumpKind> jumpOfWords(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, JumpKind>, 14> kWords = {{
        {"fine", JumpKind::Fine},
        {"tocoda", JumpKind::ToCoda},
        {"dc", JumpKind::DaCapo},
        {"dacapo", JumpKind::DaCapo},
        {"dcalfine", JumpKind::DaCapoAlFine},
        {"dacapoalfine", JumpKind::DaCapoAlFine},
        {"dcalcoda", JumpKind::DaCapoAlCoda},
        {"dacapoalcoda", JumpKind::DaCapoAlCoda},
        {"ds", JumpKind::DalSegno},
        {"dalsegno", JumpKind::DalSegno},
        {"dsalfine", JumpKind::DalSegnoAlFine},
        {"dalsegnoalfine", JumpKind::DalSegnoAlFine},
        {"dsalcoda", JumpKind::DalSegnoAlCoda},
        {"dalsegnoalcoda", JumpKind::DalSegnoAlCoda},
    }};
    // Because only letters are compared, "D.S. al Coda" and "Dal Segno al Coda" both match. Any
    // extra letters, as in "D.C. al Fine 2x", match nothing.
    const std::string key = letters(text);
    const auto found =
        std::ranges::find(kWords, key, &std::pair<std::string_view, JumpKind>::first);
    if (found == kWords.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MusicXmlMarkReader::beginMeasure() {
    // Marks carried over from the previous closing bar line start the new measure, and clearing
    // carried_ makes them apply only once.
    measures_.push_back(carried_);
    carried_ = {};
    // Every measure begun while an ending is open takes its mask, which covers the middle measures
    // of a multi-measure ending.
    current().endings = openEnding_;
    // Jumps are cleared so that one measure's words or sound cannot reach the next measure.
    wordsJump_.reset();
    soundJump_.reset();
}

void MusicXmlMarkReader::barline(const pugi::xml_node& barline) {
    const std::string_view location = barline.attribute("location").value();
    const bool left = location == "left";
    const bool middle = location == "middle";
    if (middle) {
        return;
    }
    MeasureMarks& here = current();
    // A sign on the closing bar line marks the start of the next measure.
    MeasureMarks& start = left ? here : carried_;
    start.segno = start.segno || static_cast<bool>(barline.child("segno"));
    start.coda = start.coda || static_cast<bool>(barline.child("coda"));

    bool repeat = false;
    if (const pugi::xml_node r = barline.child("repeat")) {
        repeat = true;
        const std::string_view direction = r.attribute("direction").value();
        if (direction == "forward") {
            start.repeatStart = true;
        } else if (direction == "backward") {
            here.repeatEnd = true;
            // A missing or malformed times attribute keeps kMinRepeatPasses; a parsed value is
            // clamped, so times="0" gives the minimum.
            int times = kMinRepeatPasses;
            if (const pugi::xml_attribute t = r.attribute("times")) {
                const std::string_view text = t.value();
                int value = 0;
                const auto [end, ec] =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                if (ec == std::errc() && end == text.data() + text.size()) {
                    times = std::clamp(value, kMinRepeatPasses, kMaxRepeatPasses);
                }
            }
            here.repeatPasses = times;
        }
    }
    if (const pugi::xml_node ending = barline.child("ending")) {
        const std::string_view type = ending.attribute("type").value();
        const std::uint8_t mask = endingMask(ending.attribute("number").value());
        if (type == "start") {
            openEnding_ = mask;
            here.endings = mask;
        } else if (type == "stop" || type == "discontinue") {
            // A stop keeps the mask the measure already has and uses its own number only when the
            // measure has none; the next measure then opens with 0.
            here.endings = here.endings != 0 ? here.endings : mask;
            openEnding_ = 0;
        }
    }
    std::string_view style = barline.child_value("bar-style");
    while (!style.empty() && (style.front() == ' ' || style.front() == '\n')) {
        style.remove_prefix(1);
    }
    while (!style.empty() && (style.back() == ' ' || style.back() == '\n')) {
        style.remove_suffix(1);
    }
    // Bar lines that carry a repeat record no double or final style.
    if (!repeat && (style == "light-light" || style == "light-heavy")) {
        const BarStyle bar = style == "light-light" ? BarStyle::Double : BarStyle::Final;
        if (!left) {
            here.bar = bar;
        } else if (measures_.size() >= 2) {
            measures_[measures_.size() - 2].bar = bar;
        }
    }
}

void MusicXmlMarkReader::direction(const pugi::xml_node& direction) {
    std::string words;
    // Words from all direction-types are joined, so a phrase split over several words elements
    // still matches.
    for (const pugi::xml_node type : direction.children("direction-type")) {
        current().segno = current().segno || static_cast<bool>(type.child("segno"));
        current().coda = current().coda || static_cast<bool>(type.child("coda"));
        for (const pugi::xml_node w : type.children("words")) {
            words += w.child_value();
        }
    }
    // Within one measure, recognised words from a later direction replace earlier ones, and
    // unrecognised words leave them as they were.
    if (const std::optional<JumpKind> jump = jumpOfWords(words)) {
        wordsJump_ = jump;
    }
    // The signs written out as words.
    const std::string said = letters(words);
    current().segno = current().segno || said == "segno";
    current().coda = current().coda || said == "coda";
    if (const pugi::xml_node s = direction.child("sound")) {
        sound(s);
    }
}

void MusicXmlMarkReader::sound(const pugi::xml_node& sound) {
    MeasureMarks& here = current();
    here.segno = here.segno || yes(sound.attribute("segno"));
    here.coda = here.coda || yes(sound.attribute("coda"));
    // Only the first attribute set, checked in this order, is kept; a later sound element in the
    // same measure replaces it.
    if (yes(sound.attribute("dacapo"))) {
        soundJump_ = JumpKind::DaCapo;
    } else if (yes(sound.attribute("dalsegno"))) {
        soundJump_ = JumpKind::DalSegno;
    } else if (yes(sound.attribute("tocoda"))) {
        soundJump_ = JumpKind::ToCoda;
    } else if (yes(sound.attribute("fine"))) {
        soundJump_ = JumpKind::Fine;
    }
}

void MusicXmlMarkReader::endMeasure() {
    // The words say more than the sound ("D.C. al Fine" against dacapo="yes").
    if (wordsJump_) {
        current().jump = *wordsJump_;
    } else if (soundJump_) {
        current().jump = *soundJump_;
    }
}

std::vector<MeasureMarks> MusicXmlMarkReader::finish() {
    // A final bar line on the last measure is stored as Plain, so only a final bar line inside the
    // piece stays Final.
    if (!measures_.empty() && measures_.back().bar == BarStyle::Final) {
        measures_.back().bar = BarStyle::Plain;
    }
    return std::move(measures_);
}

}  // namespace lumora
