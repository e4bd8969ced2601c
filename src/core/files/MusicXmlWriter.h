#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// UTF-8 text made fit for XML character data and attribute values: markup
// characters become references, and what XML 1.0 cannot carry (control codes,
// U+FFFE, U+FFFF, bytes that are no UTF-8) is left out.
std::string xmlEscaped(std::string_view text);

// Writes indented XML, one element at a time; every text and attribute value
// passes through xmlEscaped.
class XmlWriter {
  public:
    struct Attribute {
        std::string_view name;
        std::string value;
    };
    using Attributes = std::initializer_list<Attribute>;

    explicit XmlWriter(std::string& out) : out_(out) {}

    void open(std::string_view name, Attributes attributes = {});
    void close();
    // <name>text</name>
    void element(std::string_view name, std::string_view text, Attributes attributes = {});
    // <name/>
    void empty(std::string_view name, Attributes attributes = {});

  private:
    void startTag(std::string_view name, Attributes attributes);

    std::string& out_;
    std::vector<std::string> open_;
};

}  // namespace lumora
