/*
 * Builds XML documents with pugixml through a cursor, current_. open moves the cursor down to a
 * new child and close moves it back to the parent; element and empty add a child without moving
 * it. Every text and attribute value goes through xmlCharacters, which decodes UTF-8 or falls back
 * to the ASCII bytes, then removes code points XML 1.0 forbids. text serializes the whole document
 * into a string through StringSink.
 */
#include "files/MusicXmlWriter.h"

#include <cassert>

#include "model/Utf8.h"

namespace lumora {

namespace {

// The XML 1.0 Char ranges: tab, LF, CR and the listed spans. Other control codes, surrogates,
// U+FFFE and U+FFFF fall outside.
bool isXmlChar(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Collects the chunks pugixml emits during save into one string.
struct StringSink : pugi::xml_writer {
    explicit StringSink(std::string& o) : out(o) {}
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
    std::string& out;
};

}  // namespace

std::string xmlCharacters(std::string_view text) {
    std::u32string chars;
    if (auto decoded = fromUtf8(text)) {
        chars = std::move(*decoded);
    } else {
        // Not UTF-8: keep the ASCII and drop the rest rather than guess a code page.
        for (const char byte : text) {
            // For example, the bytes "a\xFFb" are not UTF-8 and give "ab".
            if (static_cast<unsigned char>(byte) < 0x80) {
                chars.push_back(static_cast<char32_t>(byte));
            }
        }
    }
    std::erase_if(chars, [](char32_t c) { return !isXmlChar(c); });
    return toUtf8(chars);
}

XmlWriter::XmlWriter(std::string_view name, std::string_view doctype, Attributes attributes) {
    pugi::xml_node declaration = doc_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "no";
    if (!doctype.empty()) {
        doc_.append_child(pugi::node_doctype).set_value(std::string(doctype).c_str());
    }
    // The cursor starts at the document node so the root is appended beneath it, then moves onto
    // the root.
    current_ = doc_;
    current_ = append(name, attributes);
}

pugi::xml_node XmlWriter::append(std::string_view name, Attributes attributes) {
    // Only values are filtered; element and attribute names go in as given.
    pugi::xml_node node = current_.append_child(std::string(name).c_str());
    for (const Attribute& a : attributes) {
        node.append_attribute(std::string(a.name).c_str()) = xmlCharacters(a.value).c_str();
    }
    return node;
}

void XmlWriter::open(std::string_view name, Attributes attributes) {
    current_ = append(name, attributes);
}

void XmlWriter::close() {
    // The root element cannot be closed. The check runs only in builds where assert is active.
    assert(current_.parent() != doc_);
    current_ = current_.parent();
}

void XmlWriter::element(std::string_view name, std::string_view text, Attributes attributes) {
    append(name, attributes).text().set(xmlCharacters(text).c_str());
}

void XmlWriter::empty(std::string_view name, Attributes attributes) {
    append(name, attributes);
}

std::string XmlWriter::text() const {
    std::string out;
    StringSink sink(out);
    doc_.save(sink, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out;
}

}  // namespace lumora
