#pragma once
// The streamed check of a file against its DTD, with its content errors told
// where the whole-file check tells them: at the end tag of the element whose
// children do not fit its declaration, naming what it was to hold and what
// it held. libxml2's streaming reader finds such an error only once it has
// read well past the end tag, and tells the line it has read to.

#include "xmlcheck/SchemaCheckRun.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// The element a content error of the check names, as the read found it.
struct DtdContentError {
    bool found = false;
    std::uint64_t ordinal = 0; // its place among the file's elements in document order, from 1
    std::string name;          // its qualified name
    long startLine = 0;        // the line of its start tag; 0 when libxml2 kept none (past 65534)
    std::string expected;      // its declared content model, when it holds elements only
    bool contentModel = false; // the error is that its children do not follow that model
};

// Reads the whole stream through the reader, set up to check against the DTD
// the file names, and stops at the first error; of a content error, the
// element it names is kept in contentError.
xmlcheck::Verdict ReadThroughDtd(xmlTextReader* reader, const xmlcheck::DocumentStream& stream,
                                 const xmlcheck::ErrorCatcher& errors, const char* notMatched,
                                 DtdContentError& contentError);

// Where an element ends and what it holds, from a read of the file to its
// end tag.
struct ElementEnd {
    long line = 0;
    long column = 0;
    std::string children; // "(a b CDATA c)", cut after the first names with " ..."
};

enum class EndSearch { Found, NotFound, Cancelled };

// The most child names kept of one element, and the most bytes of them.
inline constexpr std::size_t kMaxChildNames = 64;
inline constexpr std::size_t kMaxChildNameBytes = 4096;

// Reads the file from fd's start (parsed with options, without validation)
// to the end tag of the element contentError names.
EndSearch FindElementEnd(int fd, const std::string& url, int options, const DtdContentError& contentError,
                         const std::function<bool()>& cancelProbe, ElementEnd& end);

// The error of the reader's check moved to the element's end tag and, for
// children that do not follow its model, told as the whole-file check tells
// it: "expecting (model), got (children)".
void PlaceAtEndTag(xmlcheck::FirstError& error, const DtdContentError& contentError, const ElementEnd& end);

} // namespace tarnwick
