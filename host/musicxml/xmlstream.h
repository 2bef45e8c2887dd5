// XML read piece by piece (libxml2's push parser), so that a score of any size costs the memory of
// one of its measures: the handler sees where elements start and end, and the elements it asks for
// come whole, as small trees with the calls of a document's elements, when they end.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLPrinter;
}

namespace musicxml::xmlstream {

class Tree;

// An element of a tree: its name, attributes, the text before its first child element (white
// space alone is none) and its child elements.
class Element {
public:
    const char* Name() const { return name_.c_str(); }
    // None (nullptr) when the element has no such attribute.
    const char* Attribute(const char* name) const;
    // None (nullptr) when the element holds no text before its first child element.
    const char* GetText() const;
    // The first child element, or the first of that name; none (nullptr) when there is none.
    const Element* FirstChildElement() const { return At(firstChild_); }
    const Element* FirstChildElement(std::string_view name) const {
        return Named(firstChild_, name);
    }
    const Element* NextSiblingElement() const { return At(nextSibling_); }
    const Element* NextSiblingElement(std::string_view name) const {
        return Named(nextSibling_, name);
    }
    // The element as compact XML (no line breaks or indents), with its attributes, text and
    // child elements.
    void Accept(tinyxml2::XMLPrinter* printer) const;

private:
    friend class Tree;
    const Element* At(int index) const;
    const Element* Named(int index, std::string_view name) const;

    const Tree* tree_ = nullptr;
    std::string name_;
    std::vector<std::string> attributes_;  // names and values in turn
    std::size_t attributeCount_ = 0;
    std::string text_;
    bool hasText_ = false;
    int firstChild_ = -1;
    int lastChild_ = -1;
    int nextSibling_ = -1;
};

// The elements of one collected element, reused from one to the next: after the first few
// measures, reading one allocates nothing.
class Tree {
public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const Element& Root() const { return elements_.front(); }
    void Clear();
    // A new element under the one open (none: the root), open until End.
    void Start(const char* name, const char** attributes);
    void Text(const char* text, int length);
    void End();
    bool Open() const { return !open_.empty(); }

private:
    friend class Element;
    std::vector<Element> elements_;
    std::size_t used_ = 0;
    std::vector<int> open_;
};

class Handler {
public:
    virtual ~Handler() = default;
    // An element that no collected element holds starts, `depth` 0 being the root; attributes
    // come as names and values in turn, ending in nullptr. True: collect it.
    virtual bool Start(int depth, const char* name, const char** attributes) = 0;
    // A collected element, whole; it lasts until the call returns.
    virtual void Collected(int depth, const Element& element) = 0;
    // An element that was not collected ends.
    virtual void End(int depth, const char* name) = 0;
};

// The next piece of the text into the buffer: how many bytes, 0 at the end.
using TextSource = std::function<std::size_t(char* buffer, std::size_t size)>;

// A text that is no well-formed XML: what is wrong and where ("mismatched tag at line 12").
class Malformed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the whole text, calling the handler; throws Malformed for a text that is no
// well-formed XML, and lets what the handler or the source throw through.
void Read(const TextSource& source, Handler& handler);

}  // namespace musicxml::xmlstream
