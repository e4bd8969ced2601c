#include "files/MusicXmlWriter.h"

#include <cassert>

#include "model/Utf8.h"

namespace lumora {

namespace {

bool isXmlChar(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
    std::u32string chars;
    if (auto decoded = fromUtf8(text)) {
        chars = std::move(*decoded);
    } else {
        // Not UTF-8: keep the ASCII and drop the rest rather than guess a code page.
        for (const char byte : text) {
            if (static_cast<unsigned char>(byte) < 0x80) {
                chars.push_back(static_cast<char32_t>(byte));
            }
        }
    }
    std::u32string kept;
    std::string out;
    auto flush = [&] {
        out += toUtf8(kept);
        kept.clear();
    };
    for (const char32_t c : chars) {
        const char* reference = nullptr;
        switch (c) {
            case U'&':
                reference = "&amp;";
                break;
            case U'<':
                reference = "&lt;";
                break;
            case U'>':
                reference = "&gt;";
                break;
            case U'"':
                reference = "&quot;";
                break;
            case U'\'':
                reference = "&apos;";
                break;
            default:
                break;
        }
        if (reference != nullptr) {
            flush();
            out += reference;
        } else if (isXmlChar(c)) {
            kept.push_back(c);
        }
    }
    flush();
    return out;
}

void XmlWriter::startTag(std::string_view name, Attributes attributes) {
    out_.append(2 * open_.size(), ' ');
    out_ += '<';
    out_ += name;
    for (const Attribute& a : attributes) {
        out_ += ' ';
        out_ += a.name;
        out_ += "=\"";
        out_ += xmlEscaped(a.value);
        out_ += '"';
    }
}

void XmlWriter::open(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
    out_ += ">\n";
    open_.emplace_back(name);
}

void XmlWriter::close() {
    assert(!open_.empty());
    const std::string name = std::move(open_.back());
    open_.pop_back();
    out_.append(2 * open_.size(), ' ');
    out_ += "</" + name + ">\n";
}

void XmlWriter::element(std::string_view name, std::string_view text, Attributes attributes) {
    startTag(name, attributes);
    out_ += '>';
    out_ += xmlEscaped(text);
    out_ += "</";
    out_ += name;
    out_ += ">\n";
}

void XmlWriter::empty(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
    out_ += "/>\n";
}

}  // namespace lumora
