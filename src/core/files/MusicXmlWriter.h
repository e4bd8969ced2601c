#pragma once

#include <initializer_list>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace lumora {

// UTF-8 text made fit for XML: what XML 1.0 cannot carry (control codes,
// U+FFFE, U+FFFF, bytes that are no UTF-8) is left out. Markup characters
// stay; the XML library escapes them as it writes.
std::string xmlCharacters(std::string_view text);

// Builds an XML document one element at a time with pugixml, and writes it
// indented by two spaces; every text and attribute value passes through
// xmlCharacters.
class XmlWriter {
  public:
    struct Attribute {
        std::string_view name;
        std::string value;
    };
    using Attributes = std::initializer_list<Attribute>;

    // A document whose root element is name, with the XML declaration and,
    // when doctype is not empty, a document type declaration of that text.
    XmlWriter(std::string_view name, std::string_view doctype, Attributes attributes = {});

    void open(std::string_view name, Attributes attributes = {});
    void close();
    // <name>text</name>
    void element(std::string_view name, std::string_view text, Attributes attributes = {});
    // <name/>
    void empty(std::string_view name, Attributes attributes = {});

    // The document as UTF-8 text.
    std::string text() const;

  private:
    pugi::xml_node append(std::string_view name, Attributes attributes);

    pugi::xml_document doc_;
    pugi::xml_node current_;
};

}  // namespace lumora
