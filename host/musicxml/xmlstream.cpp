#include "host/musicxml/xmlstream.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <tinyxml2.h>

namespace musicxml::xmlstream {
namespace {

// Deeper nesting is no music; it would only cost the stack of whoever walks the tree.
constexpr int MaximumDepth = 500;
constexpr int PieceSize = 1 << 16;

bool IsWhiteSpace(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

}  // namespace

const char* Element::Attribute(const char* name) const {
    for (std::size_t a = 0; a + 1 < attributeCount_; a += 2) {
        if (attributes_[a] == name) return attributes_[a + 1].c_str();
    }
    return nullptr;
}

const char* Element::GetText() const { return hasText_ ? text_.c_str() : nullptr; }

const Element* Element::At(int index) const {
    return index < 0 ? nullptr : &tree_->elements_[static_cast<std::size_t>(index)];
}

// The element at `index` or the first sibling after it of that name.
const Element* Element::Named(int index, std::string_view name) const {
    for (const Element* element = At(index); element; element = At(element->nextSibling_)) {
        if (std::string_view(element->name_) == name) return element;
    }
    return nullptr;
}

void Element::Accept(tinyxml2::XMLPrinter* printer) const {
    printer->OpenElement(name_.c_str(), true);
    for (std::size_t a = 0; a + 1 < attributeCount_; a += 2) {
        printer->PushAttribute(attributes_[a].c_str(), attributes_[a + 1].c_str());
    }
    if (hasText_) printer->PushText(text_.c_str());
    for (const Element* child = FirstChildElement(); child; child = child->NextSiblingElement()) {
        child->Accept(printer);
    }
    printer->CloseElement(true);
}

void Tree::Clear() {
    used_ = 0;
    open_.clear();
}

void Tree::Start(const char* name, const char** attributes) {
    if (used_ == elements_.size()) elements_.emplace_back();
    auto index = static_cast<int>(used_++);
    Element& element = elements_[static_cast<std::size_t>(index)];
    element.tree_ = this;
    element.name_.assign(name);
    element.attributeCount_ = 0;
    for (const char** attribute = attributes; *attribute; ++attribute) {
        if (element.attributeCount_ == element.attributes_.size()) {
            element.attributes_.emplace_back();
        }
        element.attributes_[element.attributeCount_++].assign(*attribute);
    }
    element.text_.clear();
    element.hasText_ = false;
    element.firstChild_ = element.lastChild_ = element.nextSibling_ = -1;
    if (!open_.empty()) {
        Element& parent = elements_[static_cast<std::size_t>(open_.back())];
        if (parent.lastChild_ < 0) {
            parent.firstChild_ = index;
        } else {
            elements_[static_cast<std::size_t>(parent.lastChild_)].nextSibling_ = index;
        }
        parent.lastChild_ = index;
    }
    open_.push_back(index);
}

// Only the text before an element's first child is its own, as a document's GetText has it.
void Tree::Text(const char* text, int length) {
    Element& element = elements_[static_cast<std::size_t>(open_.back())];
    if (element.firstChild_ >= 0) return;
    element.text_.append(text, static_cast<std::size_t>(length));
    if (!element.hasText_) {
        for (int at = 0; at < length && !element.hasText_; ++at) {
            element.hasText_ = !IsWhiteSpace(text[at]);
        }
    }
}

void Tree::End() { open_.pop_back(); }

namespace {

// The parser's state between libxml2's calls. An exception must not cross libxml2's C frames:
// it is kept, the parser stopped, and it is thrown again once libxml2 has returned.
class Reading {
public:
    explicit Reading(Handler& handler) : handler_(handler) {}

    void Attach(xmlParserCtxtPtr parser) { parser_ = parser; }

    static void OnStart(void* data, const xmlChar* name, const xmlChar** attributes) {
        if (!Of(data).TagEnds()) return;
        Of(data).Guarded([&](Reading& reading) {
            static const char* none[] = {nullptr};
            reading.Start(Text(name),
                          attributes ? reinterpret_cast<const char**>(attributes) : none);
        });
    }

    static void OnEnd(void* data, const xmlChar* name) {
        Of(data).Guarded([&](Reading& reading) { reading.End(Text(name)); });
    }

    static void OnText(void* data, const xmlChar* text, int length) {
        Of(data).Guarded([&](Reading& reading) {
            if (reading.tree_.Open()) reading.tree_.Text(Text(text), length);
        });
    }

    static xmlEntityPtr OnEntity(void* data, const xmlChar* name) {
        try {
            return Of(data).EntityNamed(Text(name));
        } catch (...) {
            return nullptr;  // no memory: the parser calls the reference undefined and stops
        }
    }

    // The parser's messages are read from its last error once it stops; none goes to stderr.
    static void Quiet(void*, const char*, ...) {}

    // The first of the library's own messages, for a fault the parser keeps no error of.
    static void OnLibraryMessage(void* data, const char* format, ...) {
        Reading& reading = Of(data);
        if (!reading.libraryMessage_.empty()) return;
        char text[256];
        std::va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        try {
            reading.libraryMessage_ = text;
        } catch (...) {
            // no memory for the message: the parser's own error still names the fault
        }
    }

    const std::string& LibraryMessage() const { return libraryMessage_; }

    void RethrowAny() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static Reading& Of(void* data) { return *static_cast<Reading*>(data); }

    static const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

    // At the end of a truncated text the parser still reports the start tag it could not
    // finish, before it finds the text malformed: such an element is not there.
    bool TagEnds() const {
        const xmlParserInput& input = *parser_->input;
        const xmlChar* at = input.cur;
        return at < input.end && (*at == '>' || (*at == '/' && at + 1 < input.end && at[1] == '>'));
    }

    template <typename Step>
    void Guarded(Step step) {
        if (failure_) return;
        try {
            step(*this);
        } catch (...) {
            failure_ = std::current_exception();
            xmlStopParser(parser_);
        }
    }

    void Start(const char* name, const char** attributes) {
        if (depth_ >= MaximumDepth) {
            throw Malformed("elements nested deeper than " + std::to_string(MaximumDepth) +
                            " at line " + std::to_string(xmlSAX2GetLineNumber(parser_)));
        }
        if (tree_.Open()) {
            tree_.Start(name, attributes);
        } else if (handler_.Start(depth_, name, attributes)) {
            collectedAt_ = depth_;
            tree_.Clear();
            tree_.Start(name, attributes);
        }
        ++depth_;
    }

    void End(const char* name) {
        --depth_;
        if (!tree_.Open()) {
            handler_.End(depth_, name);
            return;
        }
        tree_.End();
        if (depth_ == collectedAt_) handler_.Collected(depth_, tree_.Root());
    }

    // An entity beyond XML's own: a name of HTML's entity sets (among them the Latin-1 names
    // that MusicXML's DTD brings, &eacute;) stands for its character; any other stays as
    // written, as its declaration would be in a DTD, which is never read.
    xmlEntity* EntityNamed(const char* name) {
        auto [found, added] = entities_.try_emplace(name);
        Entity& entity = found->second;
        if (!added) return &entity.record;
        if (const htmlEntityDesc* known =
                htmlEntityLookup(reinterpret_cast<const xmlChar*>(name))) {
            xmlChar character[8];
            int length = xmlCopyCharMultiByte(character, static_cast<int>(known->value));
            entity.content.assign(reinterpret_cast<const char*>(character),
                                  static_cast<std::size_t>(std::max(length, 0)));
        } else {
            entity.content = "&amp;" + found->first + ";";
        }
        entity.record.type = XML_ENTITY_DECL;
        entity.record.name = reinterpret_cast<const xmlChar*>(found->first.c_str());
        entity.record.content = reinterpret_cast<xmlChar*>(entity.content.data());
        entity.record.length = static_cast<int>(entity.content.size());
        entity.record.etype = XML_INTERNAL_GENERAL_ENTITY;
        return &entity.record;
    }

    // A declaration of the same name in the document's type hands its original text to the
    // record, which then owns it.
    struct Entity {
        std::string content;
        xmlEntity record{};
        Entity() = default;
        Entity(const Entity&) = delete;
        Entity& operator=(const Entity&) = delete;
        ~Entity() {
            if (record.orig) xmlFree(record.orig);
        }
    };

    xmlParserCtxtPtr parser_ = nullptr;
    Handler& handler_;
    std::map<std::string, Entity> entities_;
    std::string libraryMessage_;
    Tree tree_;
    int depth_ = 0;
    int collectedAt_ = -1;
    std::exception_ptr failure_;
};

// Elements, text and CDATA as text, entities from a table of our own: nothing else is wanted,
// and nothing outside the text is ever read.
xmlSAXHandler Callbacks() {
    xmlSAXHandler callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.startElement = Reading::OnStart;
    callbacks.endElement = Reading::OnEnd;
    callbacks.characters = Reading::OnText;
    callbacks.ignorableWhitespace = Reading::OnText;
    callbacks.cdataBlock = Reading::OnText;
    callbacks.getEntity = Reading::OnEntity;
    callbacks.warning = Reading::Quiet;
    callbacks.error = Reading::Quiet;
    callbacks.fatalError = Reading::Quiet;
    return callbacks;
}

// libxml2 tells some faults (bytes its encoding cannot convert) on stderr rather than to the
// parser's callbacks: they go to the reading instead, so the reader's messages are the only
// ones the user sees. The thread's own handler is back when reading ends.
class QuietLibrary {
public:
    explicit QuietLibrary(Reading& reading)
        : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(&reading, Reading::OnLibraryMessage);
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;
    ~QuietLibrary() { xmlSetGenericErrorFunc(context_, handler_); }

private:
    xmlGenericErrorFunc handler_;
    void* context_;
};

// A document type that declares entities makes the parser keep them in a document of its own,
// which freeing the parser leaves behind.
struct ParserFree {
    void operator()(xmlParserCtxtPtr parser) const {
        if (parser->myDoc) xmlFreeDoc(parser->myDoc);
        xmlFreeParserCtxt(parser);
    }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFree>;

// White space and a byte-order mark before the XML declaration: some writers put them there,
// and the parser takes the declaration for a misplaced one. They are skipped however the text's
// first pieces are cut.
class LeadingWhiteSpace {
public:
    // How many bytes at the piece's start to skip.
    std::size_t In(const char* piece, std::size_t size) {
        static constexpr char Mark[] = "\xEF\xBB\xBF";
        std::size_t at = 0;
        while (!over_ && at < size) {
            bool mark = onlyMark_ && seen_ < 3 && piece[at] == Mark[seen_];
            onlyMark_ = mark;
            over_ = !mark && !IsWhiteSpace(piece[at]);
            if (over_) break;
            ++seen_;
            ++at;
        }
        return at;
    }

private:
    std::size_t seen_ = 0;
    bool onlyMark_ = true;
    bool over_ = false;
};

std::string ProblemOf(xmlParserCtxtPtr parser, const Reading& reading) {
    const xmlError* error = xmlCtxtGetLastError(parser);
    std::string message = error && error->message             ? error->message
                          : !reading.LibraryMessage().empty() ? reading.LibraryMessage()
                                                              : "not well-formed";
    while (!message.empty() && IsWhiteSpace(message.back())) message.pop_back();
    std::replace(message.begin(), message.end(), '\n', ' ');  // one line, as every message
    if (error && error->line > 0) message += " at line " + std::to_string(error->line);
    return message;
}

}  // namespace

void Read(const TextSource& source, Handler& handler) {
    xmlSAXHandler callbacks = Callbacks();
    Reading reading(handler);
    QuietLibrary quiet(reading);
    Parser parser(xmlCreatePushParserCtxt(&callbacks, &reading, nullptr, 0, nullptr));
    if (!parser) throw std::bad_alloc();
    reading.Attach(parser.get());
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOENT);
    std::vector<char> piece(PieceSize);
    LeadingWhiteSpace leading;
    for (;;) {
        std::size_t size = source(piece.data(), piece.size());
        std::size_t from = leading.In(piece.data(), size);
        bool last = size == 0;
        int status = xmlParseChunk(parser.get(), piece.data() + from, static_cast<int>(size - from),
                                   last ? 1 : 0);
        reading.RethrowAny();
        if (status != 0 || !parser->wellFormed) throw Malformed(ProblemOf(parser.get(), reading));
        if (last) return;
    }
}

}  // namespace musicxml::xmlstream
