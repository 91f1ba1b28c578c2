#pragma once
// In-memory XML document with a cursor, as the settings, declaration and store files use it.
// All data sits in attributes; elements carry no text. Values are Latin-1 bytes, as the records
// hold their texts, with the five character entities decoded.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlAttribute {
    std::string name;
    std::string value;
};

struct XmlElement {
    std::string name;
    std::vector<XmlAttribute> attributes;
    std::vector<XmlElement> children;
};

// The declaration lines the writers put in front of DocumentText().
inline constexpr std::string_view XML_DECLARATION_UTF8 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
inline constexpr std::string_view XML_DECLARATION_LATIN1 =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
inline constexpr std::string_view XML_DECLARATION_STORE =
    "<?xml version=1.0 encoding=ISO-8859-1 ?>\r\n";

// The cursor is a current parent (at first the document) and a current element among its
// children (at first none).
class XmlDocument {
public:
    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the document by the parsed text and resets the cursor. Anything from "<?" to
    // "?>" is skipped; a text the parser rejects leaves a document without elements (false).
    // Values come out as Latin-1 bytes: a text that declares another encoding than UTF-8 (the
    // store's ISO-8859-1) is taken as it is; any other is read as UTF-8 when it is valid UTF-8
    // (a file another program wrote), else taken as it is (Latin-1 under a UTF-8 declaration,
    // as earlier versions wrote).
    bool LoadDocument(std::string_view text);

    // Makes the next child named `name` after the current element current. On failure nothing
    // moves.
    bool FindElement(std::string_view name);
    bool GoInto();
    bool GoOut();

    // Empty when the attribute or the current element is missing.
    std::string GetAttribute(std::string_view name) const;
    // Tells a missing attribute from an empty one.
    bool HasAttribute(std::string_view name) const;

    // Inserts an empty element after the current one (at the end when there is none).
    void AddElement(std::string_view name);
    // Adds or replaces an attribute of the current element; false when there is none.
    bool SetAttribute(std::string_view name, std::string_view value);

    // No indentation, CR LF after every tag, attributes in the order set.
    std::string DocumentText() const;

private:
    static constexpr std::size_t NO_ELEMENT = static_cast<std::size_t>(-1);

    XmlElement* Parent() const { return parents_.back(); }
    XmlElement* Current() const;

    XmlElement root_;
    // Parents from the document root down; the back is the current parent.
    std::vector<XmlElement*> parents_;
    std::size_t current_ = NO_ELEMENT;
};

// The quoted declaration line that says truly how `documentText` is written: UTF-8 for plain
// ASCII, as these files have always begun, else ISO-8859-1. Record texts stay Latin-1 bytes in
// the file, because the recorder reads these files from its drive as the record's bytes.
std::string_view XmlDeclarationFor(std::string_view documentText);

// Escapes the five characters that may not stand as they are in a double-quoted value.
void AppendEscaped(std::string& out, std::string_view value);
// Decodes exactly "&lt;", "&gt;", "&amp;", "&apos;" and "&quot;"; any other "&" stays.
std::string DecodeEntities(std::string_view value);
