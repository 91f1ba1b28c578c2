/*
 * Reads XML text into a tree of elements, walks and edits it with a cursor, and writes it out
 * again. LoadDocument brings the text to Latin-1, has pugixml parse it and copies the elements
 * under root_, a nameless holder of the top-level ones. The cursor is the stack parents_ plus the
 * index current_: FindElement, GoInto and GoOut move it, and the attribute methods act on the
 * element it marks. Entities are decoded once on loading and escaped once in DocumentText, so the
 * tree holds plain values.
 */
#include "core/records/xml_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/records/latin1.h"

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The encoding named by the text's leading "<?xml ... ?>", quoted or not; empty when none is.
std::string DeclaredEncoding(std::string_view text) {
    if (!text.starts_with("<?xml")) return {};
    // Without a "?>" the find gives npos and substr takes the whole text.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    std::string_view value = declaration.substr(key + std::string_view("encoding").size());
    // Blanks, "=" and quotes are skipped as one run, so the unquoted form works too: from
    // "=ISO-8859-1 " the name starts at 1 and ends at the blank.
    const std::size_t start = value.find_first_not_of(" \t\r\n=\"'");
    if (start == std::string_view::npos) return {};
    value.remove_prefix(start);
    std::string name(value.substr(0, value.find_first_of(" \t\r\n\"'")));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The text with its values as Latin-1 bytes (LoadDocument).
std::string AsLatin1(std::string_view text) {
    // The mark has to go first: DeclaredEncoding looks for "<?xml" at the very start. A mark also
    // outweighs whatever encoding is declared.
    const bool marked = text.starts_with(UTF8_BYTE_ORDER_MARK);
    if (marked) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    const std::string encoding = DeclaredEncoding(text);
    const bool utf8 = marked || encoding.empty() || encoding == "UTF-8" || encoding == "UTF8";
    if (utf8 && IsValidUtf8(text)) return Utf8ToLatin1(std::string(text));
    return std::string(text);
}

// Our files nest four levels deep; a text nested deeper than this is treated as unreadable so
// that copying and destroying the tree stays well within the stack.
constexpr int MAX_DEPTH = 256;

// Copies the child elements of `from`, then theirs. The document's children are copied at depth 0
// and even a leaf is entered once more, so 256 nested elements pass and a 257th gives false. What
// was copied by then stays in `to`; LoadDocument throws it away.
bool CopyElements(const pugi::xml_node& from, XmlElement& to, int depth) {
    if (depth > MAX_DEPTH) return false;
    for (pugi::xml_node node = from.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        // The reference survives the recursion, which adds only to element.children; the next
        // emplace_back here may move the elements.
        XmlElement& element = to.children.emplace_back();
        element.name = node.name();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            element.attributes.push_back({a.name(), DecodeEntities(a.value())});
        if (!CopyElements(node, element, depth + 1)) return false;
    }
    return true;
}

// Escapes values only; names go out as they are held.
void AppendElement(std::string& out, const XmlElement& element) {
    out += '<';
    out += element.name;
    for (const XmlAttribute& a : element.attributes) {
        out += ' ';
        out += a.name;
        out += "=\"";
        AppendEscaped(out, a.value);
        out += '"';
    }
    if (element.children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const XmlElement& child : element.children) AppendElement(out, child);
    out += "</";
    out += element.name;
    out += ">\r\n";
}

}  // namespace

// parents_ holds the address of root_ from the start and keeps at least that entry, so Parent()
// needs no check. These pointers into the object itself are why it can't be copied.
XmlDocument::XmlDocument() : parents_{&root_} {}

bool XmlDocument::LoadDocument(std::string_view text) {
    // The cursor is reset together with the tree, since the old parents may point into elements
    // freed here.
    root_ = XmlElement{};
    parents_.assign(1, &root_);
    current_ = NO_ELEMENT;

    // Minimal parsing keeps attribute bytes exactly as written (no entity, end-of-line or
    // whitespace conversion) and skips declarations, processing instructions, comments and
    // CDATA. Declaring the buffer UTF-8 stops any transcoding, so Latin-1 bytes stay bytes.
    const std::string latin1 = AsLatin1(text);
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer(latin1.data(), latin1.size(), pugi::parse_minimal, pugi::encoding_utf8);
    if (!result || !CopyElements(parsed, root_, 0)) {
        root_ = XmlElement{};
        return false;
    }
    return true;
}

// The pointer leads into the parent's children, so an AddElement among them can make it stale.
XmlElement* XmlDocument::Current() const {
    return current_ == NO_ELEMENT ? nullptr : &Parent()->children[current_];
}

// The search starts behind the current element and doesn't wrap. Below the top level, GoOut
// followed by GoInto starts it over from the first child.
bool XmlDocument::FindElement(std::string_view name) {
    const std::vector<XmlElement>& siblings = Parent()->children;
    for (std::size_t i = current_ == NO_ELEMENT ? 0 : current_ + 1; i < siblings.size(); ++i) {
        if (siblings[i].name == name) {
            current_ = i;
            return true;
        }
    }
    return false;
}

// An element without children can be entered as well: FindElement then fails and AddElement makes
// the first child.
bool XmlDocument::GoInto() {
    XmlElement* element = Current();
    if (element == nullptr) return false;
    parents_.push_back(element);
    current_ = NO_ELEMENT;
    return true;
}

bool XmlDocument::GoOut() {
    if (parents_.size() < 2) return false;
    const XmlElement* left = parents_.back();
    parents_.pop_back();
    // The children lie in one array, so the pointer difference is the index: the third child gives
    // 2. This holds because AddElement changes only the innermost parent's children, leaving the
    // entered elements in place.
    current_ = static_cast<std::size_t>(left - Parent()->children.data());
    return true;
}

std::string XmlDocument::GetAttribute(std::string_view name) const {
    const XmlElement* element = Current();
    if (element == nullptr) return {};
    for (const XmlAttribute& a : element->attributes)
        if (a.name == name) return a.value;
    return {};
}

bool XmlDocument::HasAttribute(std::string_view name) const {
    const XmlElement* element = Current();
    if (element == nullptr) return false;
    for (const XmlAttribute& a : element->attributes)
        if (a.name == name) return true;
    return false;
}

// With element 1 of four current, the new one goes to index 2 and becomes current. Repeated calls
// therefore keep their order, and SetAttribute fills the element just added.
void XmlDocument::AddElement(std::string_view name) {
    std::vector<XmlElement>& siblings = Parent()->children;
    const std::size_t at = current_ == NO_ELEMENT ? siblings.size() : current_ + 1;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at),
                    XmlElement{std::string(name), {}, {}});
    current_ = at;
}

bool XmlDocument::SetAttribute(std::string_view name, std::string_view value) {
    XmlElement* element = Current();
    if (element == nullptr) return false;
    for (XmlAttribute& a : element->attributes) {
        if (a.name == name) {
            a.value = value;
            return true;
        }
    }
    element->attributes.push_back({std::string(name), std::string(value)});
    return true;
}

// The text starts with the first element; the declaration line isn't part of it.
std::string XmlDocument::DocumentText() const {
    std::string out;
    for (const XmlElement& element : root_.children) AppendElement(out, element);
    return out;
}

// For "a<b" the loop stops at 1, appends "a" and "&lt;" and sets plainFrom to 2; the last append
// adds "b".
void AppendEscaped(std::string& out, std::string_view value) {
    // Plain runs go in whole: values are mostly free of the five characters.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::string_view entity;
        switch (value[i]) {
            case '<':
                entity = "&lt;";
                break;
            case '&':
                entity = "&amp;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '\'':
                entity = "&apos;";
                break;
            case '"':
                entity = "&quot;";
                break;
            default:
                continue;
        }
        out.append(value.substr(plainFrom, i - plainFrom));
        out.append(entity);
        plainFrom = i + 1;
    }
    out.append(value.substr(plainFrom));
}

// One pass that goes on behind each decoded entity, so "&amp;lt;" becomes "&lt;" and is not
// decoded a second time.
std::string DecodeEntities(std::string_view value) {
    static constexpr std::pair<std::string_view, char> ENTITIES[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '&') {
            const auto match =
                std::find_if(std::begin(ENTITIES), std::end(ENTITIES),
                             [&](const auto& e) { return value.substr(i).starts_with(e.first); });
            if (match != std::end(ENTITIES)) {
                out += match->second;
                i += match->first.size();
                continue;
            }
        }
        out += value[i++];
    }
    return out;
}

std::string_view XmlDeclarationFor(std::string_view documentText) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // ASCII. An empty text counts as ASCII.
    const bool ascii = std::all_of(documentText.begin(), documentText.end(),
                                   [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
    return ascii ? XML_DECLARATION_UTF8 : XML_DECLARATION_LATIN1;
}
