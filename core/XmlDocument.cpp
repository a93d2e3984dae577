/*
 * Wraps a libxml2 document held in m_doc for reading and building it. Lookups match nodes by their
 * prefixed names. Getters turn child text or attributes into strings, ints or bools, applying
 * range checks and defaults. Builders make elements and hand them out as XmlNodeOwner until a
 * parent takes them; a name that starts with the prefix given to SetNamespace is made in that
 * namespace. Text goes into libxml2 through toXml and comes back through fromXml. Output is either
 * ToText with CRLF line ends or an XSLT transform run under security preferences, and either way
 * the file is written whole through QSaveFile.
 */
#include "core/XmlDocument.h"

#include "core/Win1252.h"
#include "core/XmlParse.h"
#include "core/XmlText.h"

#include <QSaveFile>
#include <QString>

#include <libxml/xmlsave.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarnwick {

namespace {

// The pointer lives only as long as the string, so a temporary such as X(toXml(name)) is good only
// within the call it is passed to.
const xmlChar* X(const std::string& utf8)
{
    return reinterpret_cast<const xmlChar*>(utf8.c_str());
}

// A null libxml2 string gives an empty string, so callers need not test for a missing name or
// content.
std::string fromXml(const xmlChar* text)
{
    return text ? cp1252::fromUtf8(reinterpret_cast<const char*>(text)) : std::string();
}

std::string toXml(std::string_view text)
{
    return cp1252::toUtf8(text);
}

// The C library's decimal reading: leading blanks, a sign, leading digits;
// no digits give 0. Values beyond int are held at its bounds.
int decimalValue(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // With a long wider than int, "5000000000" reads as 5000000000 and is held at INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// kNoLimit on either side turns that bound off: inRange(7, kNoLimit, 5) is false and inRange(7, 0,
// kNoLimit) is true.
bool inRange(int value, int minimum, int maximum)
{
    return (minimum == kNoLimit || value >= minimum) && (maximum == kNoLimit || value <= maximum);
}

// Puts a CR before each LF that is not already preceded by one, so "a\nb\r\nc" becomes
// "a\r\nb\r\nc". The reserve is only a guess of one added byte per 32, and the string still grows
// past it.
std::string withCrLf(const char* data, std::size_t size)
{
    std::string out;
    out.reserve(size + size / 32);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(data[i]);
    }
    return out;
}

// QSaveFile writes to a temporary file and replaces the path only on commit, so a short write
// leaves any existing file as it was; cancelWriting drops the partial copy.
bool writeWhole(const std::string& path, std::string_view bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// xmlDOMWrapReconcileNamespaces option that drops declarations an ancestor
// already makes (the enum is not in libxml2's public headers).
constexpr int kReconcileRemoveRedundant = 1 << 0;

// Stylesheets read through the same safe options as every other document.
xsltDocLoaderFunc g_defaultXsltLoader = nullptr;

// Every document libxslt loads passes through here. Entity substitution, DTD loading and
// validation, lifted size limits and XInclude are cleared, and network access and error output are
// turned off, before the captured default loader runs with the remaining options.
xmlDocPtr safeXsltLoader(const xmlChar* uri, xmlDictPtr dict, int options, void* ctxt, xsltLoadType type)
{
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_HUGE | XML_PARSE_XINCLUDE);
    options |= XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    return g_defaultXsltLoader(uri, dict, options, ctxt, type);
}

// Swallows libxslt's messages; the format arguments are never read.
void ignoreXsltMessage(void*, const char*, ...) {}

void installSafeXsltLoader()
{
    static std::once_flag once;
    // The default loader is captured before the replacement is installed, and call_once keeps that
    // capture from being repeated after the swap, when it could pick up safeXsltLoader itself.
    std::call_once(once, [] {
        g_defaultXsltLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(&safeXsltLoader);
        // A stylesheet that fails makes the transform fail; its text is not printed.
        xsltSetGenericErrorFunc(nullptr, &ignoreXsltMessage);
    });
}

} // namespace

// Document, text, comment and CDATA nodes get fixed names. Elements and attributes get their local
// name with the namespace prefix, as in "xsd:sequence". Every lookup below compares against this,
// so a searched name must carry the prefix as written in the document.
std::string XmlNodeName(const xmlNode* node)
{
    if (node == nullptr)
        return {};
    if (node->type == XML_DOCUMENT_NODE)
        return "#document";
    if (node->type == XML_TEXT_NODE)
        return "#text";
    if (node->type == XML_COMMENT_NODE)
        return "#comment";
    if (node->type == XML_CDATA_SECTION_NODE)
        return "#cdata-section";
    std::string name = fromXml(node->name);
    if (node->ns && node->ns->prefix && (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE))
        name = fromXml(node->ns->prefix) + ":" + name;
    return name;
}

// xmlAttr begins with the same type, name and ns fields as xmlNode, which are all XmlNodeName
// reads.
std::string XmlAttrName(const xmlAttr* attr)
{
    return XmlNodeName(reinterpret_cast<const xmlNode*>(attr));
}

std::string XmlAttrValue(const xmlAttr* attr)
{
    return cp1252::fromUtf8(XmlAttrValueUtf8(attr));
}

bool CXMLDocumentBase::CreateDocument()
{
    m_doc.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    return m_doc != nullptr;
}

bool CXMLDocumentBase::Load(const std::string& path)
{
    // The previous document is released even when loading fails, which leaves m_doc empty;
    // LoadBytes behaves the same.
    m_doc = LoadXmlDocument("", path);
    return m_doc != nullptr;
}

bool CXMLDocumentBase::LoadFile(const std::string& path, xmlNode** documentNode)
{
    return Load(path) && GetDocumentNode(documentNode);
}

bool CXMLDocumentBase::LoadBytes(std::string_view bytes, const std::string& location)
{
    m_doc = ReadXmlBytes(bytes, location);
    return m_doc != nullptr;
}

bool CXMLDocumentBase::GetDocumentNode(xmlNode** out) const
{
    if (!m_doc || out == nullptr)
        return false;
    *out = reinterpret_cast<xmlNode*>(m_doc.get());
    return true;
}

bool CXMLDocumentBase::GetDocumentElement(xmlNode** out) const
{
    if (!m_doc || out == nullptr)
        return false;
    *out = xmlDocGetRootElement(m_doc.get());
    // An empty document gives false, with *out set to null.
    return *out != nullptr;
}

bool CXMLDocumentBase::InsertProcessingInstruction(std::string_view target, std::string_view data)
{
    if (!m_doc)
        return false;
    xmlNode* pi = xmlNewDocPI(m_doc.get(), X(toXml(target)), X(toXml(data)));
    if (pi == nullptr)
        return false;
    // The instruction goes before the document's first child, so it precedes the other prolog
    // items and the root. In an empty document it becomes the only child.
    xmlNode* first = m_doc->children;
    xmlNode* placed = first ? xmlAddPrevSibling(first, pi) : xmlAddChild(reinterpret_cast<xmlNode*>(m_doc.get()), pi);
    if (placed == nullptr) {
        // A node that was not placed is still owned here, so it is freed.
        xmlFreeNode(pi);
        return false;
    }
    return true;
}

// Visits node itself and then its descendants in document order, returning the first whose
// XmlNodeName matches. It climbs back through parent links rather than recursing, and it stops
// when it returns to node, so the siblings of node are never visited.
bool CXMLDocumentBase::FindNode(xmlNode* node, std::string_view name, xmlNode** out) const
{
    if (node == nullptr || out == nullptr)
        return false;
    // An explicit stack: a deep document must not exhaust the call stack.
    xmlNode* current = node;
    while (current) {
        if (XmlNodeName(current) == name) {
            *out = current;
            return true;
        }
        // An entity reference's children belong to the entity declaration, whose parent links
        // would not lead back to node, so they are not entered.
        if (current->children && current->type != XML_ENTITY_REF_NODE && current->type != XML_ATTRIBUTE_NODE) {
            current = current->children;
            continue;
        }
        // Climbs until an ancestor has a next sibling; reaching node or the top ends the walk.
        while (current && current != node && current->next == nullptr)
            current = current->parent;
        if (current == nullptr || current == node)
            break;
        current = current->next;
    }
    return false;
}

// Compares only direct children, unlike FindNode, which also matches the parent itself and any
// descendant.
bool CXMLDocumentBase::FindChild(xmlNode* parent, std::string_view name, xmlNode** out) const
{
    if (parent == nullptr || out == nullptr)
        return false;
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (XmlNodeName(child) == name) {
            *out = child;
            return true;
        }
    }
    return false;
}

bool CXMLDocumentBase::GetNodeName(xmlNode* node, std::string& out) const
{
    if (node == nullptr)
        return false;
    out = XmlNodeName(node);
    return true;
}

bool CXMLDocumentBase::GetNodeText(xmlNode* node, std::string& out) const
{
    out.clear();
    // Only the first child is read, and only when it is text or CDATA: "<a>x<b/>y</a>" gives "x"
    // and "<a><!--c-->x</a>" gives an empty string. The method returns true even then.
    if (node && node->children &&
        (node->children->type == XML_TEXT_NODE || node->children->type == XML_CDATA_SECTION_NODE))
        out = ExpandLineBreaks(fromXml(node->children->content));
    return true;
}

bool CXMLDocumentBase::GetNodeNameAndText(xmlNode* node, std::string& name, std::string& text) const
{
    if (!GetNodeName(node, name))
        return false;
    return GetNodeText(node, text);
}

bool CXMLDocumentBase::GetChildText(xmlNode* node, std::string_view name, std::string& out, std::size_t minLength,
                                    std::size_t maxLength) const
{
    xmlNode* found = nullptr;
    // FindNode may match node itself or any descendant, not only a direct child; the first match
    // in document order wins.
    if (!FindNode(node, name, &found))
        return false;
    std::string text;
    GetNodeText(found, text);
    // The bounds are byte counts of the converted text; out is left untouched on any failure.
    if (text.size() < minLength || text.size() > maxLength)
        return false;
    out = std::move(text);
    return true;
}

// Empty or non-numeric text reads as 0 and is range-checked like any other value. When the element
// is missing or its value is out of range, out gets defaultValue unless that is kNoLimit, and
// false is returned even so. For example, text "12" with range 0..10 and default 5 gives *out = 5
// and false.
bool CXMLDocumentBase::GetChildInt(xmlNode* node, std::string_view name, int* out, int minimum, int maximum,
                                   int defaultValue, bool /*isPosition*/) const
{
    std::string text;
    if (GetChildText(node, name, text, 0, kNoLimit)) {
        // Every document counts positions from 0, as they are held.
        const int value = decimalValue(text);
        if (inRange(value, minimum, maximum)) {
            if (out)
                *out = value;
            return true;
        }
    }
    if (defaultValue != kNoLimit && out)
        *out = defaultValue;
    return false;
}

// Accepts exactly "true", "1" or "Y" and "false", "0" or "N", case-sensitive. In any other case
// out gets defaultValue only when it is 0 or 1, so a default of -1 leaves out untouched.
bool CXMLDocumentBase::GetChildBool(xmlNode* node, std::string_view name, int* out, int defaultValue) const
{
    std::string text;
    if (GetChildText(node, name, text, 0, kNoLimit)) {
        if (text == "true" || text == "1" || text == "Y") {
            if (out)
                *out = 1;
            return true;
        }
        if (text == "false" || text == "0" || text == "N") {
            if (out)
                *out = 0;
            return true;
        }
    }
    if ((defaultValue == 0 || defaultValue == 1) && out)
        *out = defaultValue;
    return false;
}

// Returns true for any element even when the attribute is absent, with out left empty, so to the
// caller an absent attribute and an empty value look the same.
bool CXMLDocumentBase::GetAttribute(xmlNode* node, std::string_view name, std::string& out) const
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    out.clear();
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (XmlAttrName(attr) == name) {
            out = XmlAttrValue(attr);
            break;
        }
    }
    return true;
}

bool CXMLDocumentBase::GetAttributeInt(xmlNode* node, std::string_view name, int* out, int minimum, int maximum,
                                       int defaultValue, bool /*isPosition*/) const
{
    std::string text;
    // The empty test sends a missing attribute to the default instead of letting it read as 0.
    if (GetAttribute(node, name, text) && !text.empty()) {
        const int value = decimalValue(text);
        if (inRange(value, minimum, maximum)) {
            if (out)
                *out = value;
            return true;
        }
    }
    if (defaultValue != kNoLimit && out)
        *out = defaultValue;
    return false;
}

bool CXMLDocumentBase::SetAttribute(std::string_view name, std::string_view value, xmlNode* node)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    return xmlSetProp(node, X(toXml(name)), X(toXml(value))) != nullptr;
}

bool CXMLDocumentBase::SetAttributeInt(std::string_view name, int value, xmlNode* node)
{
    return SetAttribute(name, std::to_string(value), node);
}

// Two elements that both lack the attribute compare equal, since each read gives an empty string.
bool CXMLDocumentBase::AttributesEqual(std::string_view name, xmlNode* a, xmlNode* b) const
{
    std::string va, vb;
    if (!GetAttribute(a, name, va) || !GetAttribute(b, name, vb))
        return false;
    return va == vb;
}

XmlNodeOwner CXMLDocumentBase::CreateElement(std::string_view name)
{
    if (!m_doc || name.empty())
        return nullptr;
    // With prefix "xsd:", the name "xsd:element" is made as "element" in m_nsUri under prefix
    // "xsd". Any other name, including one with a different prefix, is made without a namespace
    // and keeps its colon.
    const bool inNamespace = !m_nsPrefix.empty() && name.substr(0, m_nsPrefix.size()) == m_nsPrefix;
    if (!inNamespace)
        return XmlNodeOwner(xmlNewDocNode(m_doc.get(), nullptr, X(toXml(name)), nullptr));

    const std::string local = toXml(name.substr(m_nsPrefix.size()));
    std::string prefix = toXml(m_nsPrefix);
    if (!prefix.empty() && prefix.back() == ':')
        prefix.pop_back();
    XmlNodeOwner node(xmlNewDocNode(m_doc.get(), nullptr, X(local), nullptr));
    if (!node)
        return nullptr;
    const std::string uri = toXml(m_nsUri);
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    xmlNs* ns = root ? xmlSearchNsByHref(m_doc.get(), root, X(uri)) : nullptr;
    // A declaration reachable from the root with the same URI and prefix is reused. Otherwise the
    // node declares the namespace itself, and AppendChildTo later drops that declaration where an
    // ancestor already makes it.
    if (ns == nullptr || !ns->prefix || prefix != reinterpret_cast<const char*>(ns->prefix))
        ns = xmlNewNs(node.get(), X(uri), prefix.empty() ? nullptr : X(prefix));
    xmlSetNs(node.get(), ns);
    return node;
}

xmlNode* CXMLDocumentBase::AppendChildTo(xmlNode* parent, XmlNodeOwner child)
{
    if (parent == nullptr || !child)
        return nullptr;
    // Ownership passes here in every case: if the add fails the node is freed, so the caller never
    // frees it.
    xmlNode* raw = child.release();
    if (xmlAddChild(parent, raw) == nullptr) {
        xmlFreeNode(raw);
        return nullptr;
    }
    // A declaration the new parent already makes is not repeated on the child.
    if (raw->type == XML_ELEMENT_NODE)
        xmlDOMWrapReconcileNamespaces(nullptr, raw, kReconcileRemoveRedundant);
    return raw;
}

XmlNodeOwner CXMLDocumentBase::MakeTextElement(std::string_view name, std::string_view text)
{
    XmlNodeOwner node = CreateElement(name);
    if (node && !text.empty()) {
        xmlNode* content = xmlNewDocText(m_doc.get(), X(toXml(text)));
        // The element stays with its owner and is freed on return; only the unattached text node
        // is freed here.
        if (content == nullptr || xmlAddChild(node.get(), content) == nullptr) {
            xmlFreeNode(content);
            return nullptr;
        }
    }
    return node;
}

bool CXMLDocumentBase::AddChildText(std::string_view name, std::string_view text, xmlNode* parent, xmlNode** out)
{
    if (parent == nullptr)
        return false;
    // If the element cannot be made, out keeps its old value; otherwise out gets the appended
    // node, or null when appending fails.
    XmlNodeOwner node = MakeTextElement(name, text);
    if (!node)
        return false;
    xmlNode* placed = AppendChildTo(parent, std::move(node));
    if (out)
        *out = placed;
    return placed != nullptr;
}

bool CXMLDocumentBase::AddChildInt(std::string_view name, int value, xmlNode* parent, xmlNode** out,
                                   bool /*isPosition*/)
{
    // Written as plain decimal, which GetChildInt reads back: -7 becomes "-7".
    return AddChildText(name, std::to_string(value), parent, out);
}

bool CXMLDocumentBase::AddChildBool(std::string_view name, bool value, xmlNode* parent, xmlNode** out)
{
    // Both "true" and "false" are spellings GetChildBool accepts.
    return AddChildText(name, value ? "true" : "false", parent, out);
}

bool CXMLDocumentBase::GetOrAddChild(std::string_view name, xmlNode* parent, xmlNode** out, bool reuse)
{
    if (out == nullptr)
        return false;
    // FindNode may return parent itself or any descendant of that name, not only a direct child.
    if (reuse && parent && FindNode(parent, name, out))
        return true;
    XmlNodeOwner node = CreateElement(name);
    if (!node)
        return false;
    if (parent == nullptr) {
        // Without a parent the new element becomes the document element when
        // there is none yet; it is never left unowned.
        if (xmlDocGetRootElement(m_doc.get()) != nullptr)
            return false;
        *out = node.release();
        xmlDocSetRootElement(m_doc.get(), *out);
        return true;
    }
    *out = AppendChildTo(parent, std::move(node));
    return *out != nullptr;
}

bool CXMLDocumentBase::RemoveChild(xmlNode* parent, xmlNode* child)
{
    // Only a direct child is removed. Its whole subtree is freed, so any pointer into it dangles
    // afterwards.
    if (parent == nullptr || child == nullptr || child->parent != parent)
        return false;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
    return true;
}

bool CXMLDocumentBase::AssignByName(const char* name, std::string_view value, const NameTarget* table,
                                    std::size_t count)
{
    if (name == nullptr || table == nullptr)
        return false;
    // Matches the exact name case-sensitively; entries with a null name are skipped. The first
    // match counts as found even when its target is null, and then nothing is written.
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].name && std::strcmp(table[i].name, name) == 0) {
            if (table[i].target)
                *table[i].target = std::string(value);
            return true;
        }
    }
    return false;
}

std::string CXMLDocumentBase::ToText() const
{
    if (!m_doc)
        return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    // Dumps the document indented, as UTF-8 with its declaration. An empty result means there is
    // no document or the dump failed.
    xmlDocDumpFormatMemoryEnc(m_doc.get(), &buffer, &size, "UTF-8", 1);
    std::string out = buffer ? withCrLf(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)) : "";
    xmlFree(buffer);
    return out;
}

bool CXMLDocumentBase::SaveDocument(const std::string& path, XmlNodeOwner& root, const std::string& stylesheetPath)
{
    // root is consumed in every path: it becomes the document element when there is none, and is
    // freed otherwise, including when m_doc is missing.
    if (!m_doc) {
        root.reset();
        return false;
    }
    if (xmlDocGetRootElement(m_doc.get()) == nullptr) {
        if (!root)
            return false;
        xmlDocSetRootElement(m_doc.get(), root.release());
    }
    root.reset();
    // With a stylesheet, the file gets the transform's result instead of the document's own text.
    if (!stylesheetPath.empty())
        return TransformToFile(path, stylesheetPath);
    if (xmlDocGetRootElement(m_doc.get()) == nullptr)
        return false;
    return writeWhole(path, ToText());
}

bool CXMLDocumentBase::TransformToFile(const std::string& outputPath, const std::string& stylesheetPath)
{
    if (!m_doc)
        return false;
    installSafeXsltLoader();
    // The stylesheet itself is read with the program's loader; documents it loads later pass
    // through safeXsltLoader.
    XmlDocOwner styleDoc = LoadXmlDocument("", stylesheetPath);
    if (!styleDoc)
        return false;
    // The stylesheet takes over its document.
    std::unique_ptr<xsltStylesheet, decltype(&xsltFreeStylesheet)> sheet(xsltParseStylesheetDoc(styleDoc.get()),
                                                                       &xsltFreeStylesheet);
    if (!sheet)
        return false;
    // Released only after parsing succeeds: until then styleDoc frees the document on failure, and
    // afterwards freeing the sheet frees it.
    styleDoc.release();

    std::unique_ptr<xsltSecurityPrefs, decltype(&xsltFreeSecurityPrefs)> prefs(xsltNewSecurityPrefs(),
                                                                              &xsltFreeSecurityPrefs);
    std::unique_ptr<xsltTransformContext, decltype(&xsltFreeTransformContext)> ctxt(
        xsltNewTransformContext(sheet.get(), m_doc.get()), &xsltFreeTransformContext);
    if (!prefs || !ctxt)
        return false;
    // A stylesheet may read local documents but neither writes files nor reaches the network.
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    if (xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get()) != 0)
        return false;
    // This transform's errors are swallowed, so a failure is seen only through ctxt->state.
    xsltSetTransformErrorFunc(ctxt.get(), nullptr, &ignoreXsltMessage);

    XmlDocOwner result(xsltApplyStylesheetUser(sheet.get(), m_doc.get(), nullptr, nullptr, nullptr, ctxt.get()));
    // A result can exist even when the transform stopped on an error, so the state is checked as
    // well.
    if (!result || ctxt->state != XSLT_STATE_OK)
        return false;
    xmlChar* buffer = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&buffer, &size, result.get(), sheet.get()) != 0)
        return false;
    // The bytes stay in the encoding the stylesheet's output declares, so the
    // written declaration matches them.
    const std::string text = buffer ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size))
                                    : std::string();
    xmlFree(buffer);
    return writeWhole(outputPath, text);
}

// Compares two schema types by shape. When a has an xsd:sequence, b must have one too; their
// element children must agree pairwise, in order and in count, on name, minOccurs, maxOccurs and
// type, and the types' own element children must agree on name and type. Otherwise both need
// xsd:simpleContent holding an xsd:extension with the same base. Names are matched with their
// prefix, so a schema written with "xs:" never matches.
bool CXMLDocumentBase::ComplexTypesEqual(xmlNode* a, xmlNode* b) const
{
    if (a == nullptr || b == nullptr)
        return false;
    // Text, comments and other non-element children are skipped on both sides. The lists agree
    // only if they run out together, so an extra element on either side makes them differ.
    auto elementChildrenAgree = [&](xmlNode* pa, xmlNode* pb, std::initializer_list<std::string_view> names) {
        CXmlChildIterator ia(pa), ib(pb);
        xmlNode* ca = ia.First();
        xmlNode* cb = ib.First();
        for (;;) {
            while (ca && ca->type != XML_ELEMENT_NODE)
                ca = ia.Next();
            while (cb && cb->type != XML_ELEMENT_NODE)
                cb = ib.Next();
            if (!ca || !cb)
                return ca == nullptr && cb == nullptr;
            for (std::string_view name : names)
                if (!AttributesEqual(name, ca, cb))
                    return false;
            ca = ia.Next();
            cb = ib.Next();
        }
    };

    xmlNode* seqA = nullptr;
    xmlNode* seqB = nullptr;
    if (FindChild(a, "xsd:sequence", &seqA)) {
        if (!FindChild(b, "xsd:sequence", &seqB))
            return false;
        return elementChildrenAgree(seqA, seqB, {"name", "minOccurs", "maxOccurs", "type"}) &&
               elementChildrenAgree(a, b, {"name", "type"});
    }
    xmlNode* simpleA = nullptr;
    xmlNode* simpleB = nullptr;
    xmlNode* extA = nullptr;
    xmlNode* extB = nullptr;
    if (!FindChild(a, "xsd:simpleContent", &simpleA) || !FindChild(b, "xsd:simpleContent", &simpleB) ||
        !FindChild(simpleA, "xsd:extension", &extA) || !FindChild(simpleB, "xsd:extension", &extB))
        return false;
    return AttributesEqual("base", extA, extB) && elementChildrenAgree(extA, extB, {"name", "type"});
}

void CXMLDocumentBase::SetNamespace(const char* prefix, const char* uri)
{
    // Affects only elements made afterwards through CreateElement. A null prefix clears the
    // setting, which turns namespace handling off because an empty prefix matches no name.
    m_nsPrefix = prefix ? prefix : "";
    m_nsUri = uri ? uri : "";
}

} // namespace tarnwick
