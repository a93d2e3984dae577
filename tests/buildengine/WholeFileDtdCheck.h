#pragma once
// libxml2's whole-file validating parse (the parse that builds the whole
// document, as xmllint --noout --valid does) as the judge of the streamed
// check against a DTD, and the shifts that move a document's content across
// the parser's input pieces.

#include "buildengine/IdValueSet.h"
#include "core/XmlParse.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wholefile {

struct Told {
    bool failed = false;
    long line = 0;
    std::string reason;
};

inline std::string Describe(const Told& told)
{
    return told.failed ? "line " + std::to_string(told.line) + " \"" + told.reason + "\"" : "valid";
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parse of the file, read from its URL as the program reads it (a folder
// name with "#" or "%" is no URL as it stands), with its first error; the
// document is kept for those who want its IDs.
class WholeFileCheck {
public:
    explicit WholeFileCheck(const std::string& path, int options = 0)
        : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &WholeFileCheck::Catch);
        const std::string bytes = ReadAll(path);
        const std::string url = tarnwick::XmlDocumentUrl(path);
        m_doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url.c_str(), nullptr,
                              tarnwick::XmlParseOptions() | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | options);
        xmlSetStructuredErrorFunc(m_previousContext, m_previous);
    }
    ~WholeFileCheck()
    {
        if (m_doc)
            xmlFreeDoc(m_doc);
    }
    WholeFileCheck(const WholeFileCheck&) = delete;
    WholeFileCheck& operator=(const WholeFileCheck&) = delete;

    static Told Of(const std::string& path) { return WholeFileCheck(path).First(); }
    // The IDs the parse kept, in the table the streamed check keeps them in.
    tarnwick::IdValueSet Ids() const
    {
        tarnwick::IdValueSet ids;
        if (m_doc && m_doc->ids)
            xmlHashScan(
                static_cast<xmlHashTable*>(m_doc->ids),
                [](void*, void* data, const xmlChar* name) {
                    static_cast<tarnwick::IdValueSet*>(data)->Insert(reinterpret_cast<const char*>(name));
                },
                &ids);
        return ids;
    }

    const Told& First() const { return m_first; }
    xmlDoc* Doc() const { return m_doc; }

private:
    static void Catch(void* self, xmlErrorPtr error)
    {
        auto* check = static_cast<WholeFileCheck*>(self);
        if (!error || check->m_first.failed || error->level < XML_ERR_ERROR || error->code == XML_WAR_NS_URI ||
            error->code == XML_WAR_NS_URI_RELATIVE || error->code == XML_ERR_INVALID_URI)
            return;
        check->m_first.failed = true;
        check->m_first.line = error->line;
        check->m_first.reason = tarnwick::XmlErrorReason(*error);
    }
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
    xmlDoc* m_doc = nullptr;
    Told m_first;
};

inline std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The comment lengths a document is shifted by: every length around the
// parser's input pieces (the reader's 512 bytes, libxml2's 4,000 and 4,096
// byte reads) up to past twice each, and a step between.
inline std::vector<std::size_t> Shifts()
{
    std::vector<std::size_t> shifts;
    for (std::size_t at = 0; at <= 8400; at += 331)
        shifts.push_back(at);
    for (std::size_t piece : {512u, 4000u, 4096u})
        for (std::size_t edge = piece; edge <= 2 * piece + piece / 4; edge += piece)
            for (std::size_t at = edge - 2; at <= edge + 2; ++at)
                shifts.push_back(at);
    for (std::size_t at : {296u, 814u, 1332u})
        shifts.push_back(at);
    return shifts;
}

} // namespace wholefile
