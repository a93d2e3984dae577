#include "schema/XdrToXsd.h"

#include "schema/XmlTreeWalk.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace tarnwick {

namespace {

// Deeper groups are left unchecked; libxml2 refuses documents nested deeper
// than 256 anyway, and the XSD size check counts nesting again.
constexpr int kMaxGroupDepth = 64;
// Names listed in the one note on open content models.
constexpr std::size_t kListedOpenTypes = 10;
// Notes kept, and the characters of a name quoted in one: a hostile schema
// may hold a great many constructs, and one name of megabytes.
constexpr std::size_t kMaxNotes = 100;
constexpr std::size_t kQuotedNameChars = 80;

// What libxml2 pays to compile a closed content model: it builds an automaton
// for the model, removes its empty moves and checks that it is deterministic.
// For a sequence of optional particles that grows with the cube of their
// number; each level of optional or repeated groups nested in one another
// about doubles it. A model beyond these bounds, and every model once the
// schema's budget is spent, is written open: its elements are checked each
// by its own type, not their order and number.
constexpr std::uint64_t kMaxModelParticles = 512;
constexpr int kMaxStarredNesting = 10;
constexpr std::uint64_t kNestingWeight = 500;
// About two seconds of libxml2's work on a busy machine.
constexpr std::uint64_t kModelCostBudget = 500'000'000;
// A choice of any number of elements (mixed content) costs about the square.
constexpr std::uint64_t kChoiceWeight = 8;

std::string Text(const xmlChar* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

// "prefix:local" as written, in UTF-8.
std::string QualifiedName(const xmlNode* node)
{
    std::string name = Text(node->name);
    if (node->ns && node->ns->prefix)
        name = Text(node->ns->prefix) + ":" + name;
    return name;
}

bool IsElement(const xmlNode* node, std::string_view name)
{
    return node && node->type == XML_ELEMENT_NODE && QualifiedName(node) == name;
}

// The value of the attribute with that qualified name ("dt:type" is matched
// by its prefix, as the reader matches it); empty when missing.
std::string Attr(const xmlNode* node, std::string_view qualifiedName)
{
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        std::string name = Text(attr->name);
        if (attr->ns && attr->ns->prefix)
            name = Text(attr->ns->prefix) + ":" + name;
        if (name != qualifiedName)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
        std::string text = Text(value);
        xmlFree(value);
        return text;
    }
    return {};
}

bool IsNCName(const std::string& name)
{
    return !name.empty() && xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0;
}

std::string Escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Quoted(std::string_view text)
{
    if (text.size() > kQuotedNameChars) {
        // Cut at a character's first byte.
        std::size_t cut = kQuotedNameChars;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
    }
    return "\"" + std::string(text) + "\"";
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Occurs {
    bool optional = false;
    bool repeated = false;
    bool odd = false; // values XDR does not know: taken as any number
};

// As the reader reads them: "0" with anything but a "maxOccurs" of "1" may
// repeat; "maxOccurs" "*" alone means one or more.
Occurs ReadOccurs(const std::string& minOccurs, const std::string& maxOccurs)
{
    const bool minKnown = minOccurs.empty() || minOccurs == "0" || minOccurs == "1";
    const bool maxKnown = maxOccurs.empty() || maxOccurs == "1" || maxOccurs == "*";
    if (!minKnown || !maxKnown)
        return {true, true, true};
    if (minOccurs == "0")
        return {true, maxOccurs != "1", false};
    return {false, maxOccurs == "*", false};
}

std::string OccursText(const Occurs& occurs)
{
    std::string text;
    if (occurs.optional)
        text += " minOccurs=\"0\"";
    if (occurs.repeated)
        text += " maxOccurs=\"unbounded\"";
    return text;
}

std::size_t CountOf(std::string_view text, std::string_view what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The particles of written declarations, as the XSD size check counts them.
std::uint64_t ParticlesIn(std::string_view text)
{
    return CountOf(text, "<xs:choice") + CountOf(text, "<xs:sequence") + CountOf(text, "<xs:any ") +
           CountOf(text, "<xs:element ref=");
}

class Converter {
public:
    Converter(const std::string& targetNamespace, bool allOpen, const XdrConversionLimits& limits)
        : m_namespace(targetNamespace), m_allOpen(allOpen), m_limits(limits)
    {
    }

    XdrConversion Run(xmlDoc* doc)
    {
        Collect(doc);
        std::string elements;
        std::set<std::string> declared;
        std::uint64_t particles = 0;
        // Checked as the schema grows, so that one far too large is given up early.
        auto tooLarge = [&] {
            XdrConversion refused;
            if (particles > m_limits.particles)
                refused.tooLarge = "the XML schema written for it would hold more than " +
                                   std::to_string(m_limits.particles) + " particles";
            else if (elements.size() + m_simpleTypes.size() + m_attributeGroups.size() > m_limits.bytes)
                refused.tooLarge = "the XML schema written for it would be larger than " +
                                   std::to_string(m_limits.bytes) + " bytes";
            else
                return std::optional<XdrConversion>();
            refused.unchecked = std::move(m_notes);
            refused.uncheckedMore = m_notesDropped;
            return std::optional<XdrConversion>(std::move(refused));
        };
        for (xmlNode* type : m_elementTypes) {
            const std::string name = Attr(type, "name");
            if (!IsNCName(name)) {
                Note("element type " + Quoted(name) + ": no element can carry this name");
                continue;
            }
            if (!declared.insert(name).second)
                continue; // the reader refuses such a schema before this
            const std::string declaration = ElementDeclaration(type, name);
            particles += ParticlesIn(declaration);
            elements += declaration;
            if (auto refused = tooLarge())
                return std::move(*refused);
        }
        for (const std::string& name : m_referenced) {
            if (declared.count(name))
                continue;
            Note("element type " + Quoted(name) + " is named but not declared: its content is not checked");
            elements += "  <xs:element name=\"" + Escape(name) + "\"/>\n";
        }
        if (auto refused = tooLarge())
            return std::move(*refused);
        if (!m_openTypes.empty()) {
            std::string list;
            for (std::size_t i = 0; i < m_openTypes.size() && i < kListedOpenTypes; ++i)
                list += (i ? ", " : "") + m_openTypes[i];
            if (m_openTypes.size() > kListedOpenTypes)
                list += " and " + std::to_string(m_openTypes.size() - kListedOpenTypes) + " more";
            Note("open content model (extra elements and attributes allowed; the order and number of the "
                 "declared elements not checked): " +
                 list);
        }

        XdrConversion result;
        result.xsd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
        if (!m_namespace.empty())
            result.xsd += " targetNamespace=\"" + Escape(m_namespace) + "\" xmlns:t=\"" + Escape(m_namespace) + "\"";
        result.xsd += " elementFormDefault=\"qualified\">\n" + elements + m_simpleTypes + m_attributeGroups +
                      "</xs:schema>\n";
        result.unchecked = std::move(m_notes);
        result.uncheckedMore = m_notesDropped;
        result.closedModels = m_closedModels;
        return result;
    }

private:
    std::string Qualify(const std::string& name) const { return m_namespace.empty() ? name : "t:" + name; }

    void Note(std::string text)
    {
        if (m_notes.size() < kMaxNotes)
            m_notes.push_back(std::move(text));
        else
            ++m_notesDropped;
    }

    // The particles of the model of an element type or group (not of the
    // element types nested in it) and the deepest nesting of optional or
    // repeated groups, as the model is written.
    struct ModelShape {
        std::uint64_t particles = 0;
        int starredNesting = 0;
    };

    // "many", or an order XDR does not know (taken as "many").
    static bool AnyOrder(xmlNode* node)
    {
        const std::string order = Attr(node, "order");
        return !order.empty() && order != "seq" && order != "one";
    }

    static void Measure(xmlNode* node, bool starred, int depth, ModelShape& shape)
    {
        if (starred)
            ++depth;
        shape.particles += 1;
        shape.starredNesting = std::max(shape.starredNesting, depth);
        if (depth > kMaxStarredNesting || shape.particles > kMaxModelParticles)
            return;
        const bool many = AnyOrder(node);
        for (xmlNode* child = node->children; child; child = child->next) {
            if (IsElement(child, "element")) {
                shape.particles += 1;
            } else if (IsElement(child, "group")) {
                const Occurs own = ReadOccurs(Attr(child, "minOccurs"), Attr(child, "maxOccurs"));
                Measure(child, AnyOrder(child) || (!many && (own.optional || own.repeated)), depth, shape);
            }
            if (depth > kMaxStarredNesting || shape.particles > kMaxModelParticles)
                return;
        }
    }

    // Why a closed model is written open: empty when libxml2 may compile it
    // (its cost is then taken from the budget).
    std::string TooCostly(xmlNode* type)
    {
        ModelShape shape;
        Measure(type, AnyOrder(type), 0, shape);
        if (shape.particles > kMaxModelParticles)
            return "its content model holds more than " + std::to_string(kMaxModelParticles) + " particles";
        if (shape.starredNesting > kMaxStarredNesting)
            return "its content model nests optional or repeated groups more than " +
                   std::to_string(kMaxStarredNesting) + " deep";
        const std::uint64_t p = shape.particles;
        const std::uint64_t cost = p * p * p + kNestingWeight * p * (std::uint64_t{1} << shape.starredNesting);
        return Spend(cost);
    }

    std::string Spend(std::uint64_t cost)
    {
        if (m_modelCost + cost > kModelCostBudget)
            return "the content models before it take all the check may spend on them";
        m_modelCost += cost;
        return {};
    }

    // The element types anywhere inside a Schema element and the attribute
    // types that are children of one.
    void Collect(xmlDoc* doc)
    {
        ForEachElementBelow(reinterpret_cast<xmlNode*>(doc), [&](xmlNode* node) {
            if (!IsElement(node, "Schema"))
                return true;
            for (xmlNode* child = node->children; child; child = child->next)
                if (IsElement(child, "AttributeType"))
                    m_globalAttributes.emplace(Attr(child, "name"), child);
            ForEachElementBelow(node, [&](xmlNode* inner) {
                if (IsElement(inner, "ElementType"))
                    m_elementTypes.push_back(inner);
                return true;
            });
            return false;
        });
    }

    // Everything of an element type outside the element types nested in it.
    template <class Visit>
    static void ForEachOwn(xmlNode* type, Visit&& visit)
    {
        ForEachElementBelow(type, [&](xmlNode* node) {
            if (IsElement(node, "ElementType"))
                return false;
            visit(node);
            return true;
        });
    }

    // "dt:type" of the node, or of its "datatype" child.
    static std::string Datatype(xmlNode* node, xmlNode** holder = nullptr)
    {
        if (holder)
            *holder = node;
        std::string type = Attr(node, "dt:type");
        if (!type.empty())
            return type;
        for (xmlNode* child = node->children; child; child = child->next) {
            if (IsElement(child, "datatype")) {
                if (holder)
                    *holder = child;
                return Attr(child, "dt:type");
            }
        }
        return {};
    }

    std::string ElementDeclaration(xmlNode* type, const std::string& name)
    {
        const std::string where = "element type " + Quoted(name);
        const std::string content = Attr(type, "content");
        xmlNode* datatypeHolder = nullptr;
        const std::string datatype = Datatype(type, &datatypeHolder);
        const bool closedModel =
            Attr(type, "model") == "closed" && content != "empty" && content != "textOnly" && datatype.empty();
        m_closedModels = m_closedModels || closedModel;
        const bool closed = Attr(type, "model") == "closed" && !(m_allOpen && closedModel);

        bool foreignAttributes = false;
        const std::string attributes = Attributes(type, where, foreignAttributes);
        const std::string anyAttribute = !closed ? "    <xs:anyAttribute processContents=\"skip\"/>\n"
                                         : foreignAttributes
                                             ? "    <xs:anyAttribute namespace=\"##other\" processContents=\"skip\"/>\n"
                                             : "";
        // Every element type named needs a declaration, however it is named.
        ForEachOwn(type, [&](xmlNode* node) {
            if (IsElement(node, "element"))
                if (const std::string child = Attr(node, "type"); IsNCName(child))
                    m_referenced.insert(child);
        });
        const std::string head = "  <xs:element name=\"" + Escape(name) + "\">\n";
        const std::string tail = "  </xs:element>\n";

        bool extends = false;
        ForEachOwn(type, [&](xmlNode* node) { extends = extends || IsElement(node, "extends"); });
        if (extends) {
            Note(where + ": \"extends\" is not checked, nor the element's content and attributes");
            return head + OpenType(attributes, "    <xs:anyAttribute processContents=\"skip\"/>\n") + tail;
        }

        if (!datatype.empty() && (content.empty() || content == "textOnly")) {
            const std::string base = SimpleType(datatypeHolder, datatype, where);
            return head + "   <xs:complexType><xs:simpleContent><xs:extension base=\"" + base + "\">\n" + attributes +
                   anyAttribute + "   </xs:extension></xs:simpleContent></xs:complexType>\n" + tail;
        }
        if (!datatype.empty())
            Note(where + ": datatype " + Quoted(datatype) + " with content " + Quoted(content) + " is not checked");

        // Open is the default, for empty element types too (which XDR says
        // cannot be open): whatever a reader of the schema allowed is allowed.
        if (!closed) {
            m_openTypes.push_back(name);
            return head + OpenType(attributes, anyAttribute) + tail;
        }
        if (content == "empty")
            return head + "   <xs:complexType>\n" + attributes + anyAttribute + "   </xs:complexType>\n" + tail;
        if (content == "textOnly")
            return head + "   <xs:complexType><xs:simpleContent><xs:extension base=\"xs:string\">\n" + attributes +
                   anyAttribute + "   </xs:extension></xs:simpleContent></xs:complexType>\n" + tail;
        if (content == "eltOnly") {
            if (const std::string why = TooCostly(type); !why.empty()) {
                Note(where + ": " + why + "; it is checked as an open one");
                return head + OpenType(attributes, anyAttribute) + tail;
            }
            bool tooDeep = false;
            const std::string particle = Group(type, OrderOf(type, "seq", where), {}, 0, where, tooDeep);
            if (tooDeep) {
                Note(where + ": groups nested more than " + std::to_string(kMaxGroupDepth) +
                     " deep; its content is not checked");
                return head + OpenType(attributes, anyAttribute) + tail;
            }
            return head + "   <xs:complexType>\n" + particle + attributes + anyAttribute + "   </xs:complexType>\n" +
                   tail;
        }
        // Mixed (also for content values XDR does not know, as the reader
        // takes them): text and the named elements in any order and number.
        std::string choice;
        std::set<std::string> seen;
        bool foreign = false;
        ForEachOwn(type, [&](xmlNode* node) {
            if (!IsElement(node, "element"))
                return;
            const std::string child = Attr(node, "type");
            if (IsNCName(child)) {
                if (seen.insert(child).second) {
                    m_referenced.insert(child);
                    choice += "     <xs:element ref=\"" + Escape(Qualify(child)) + "\"/>\n";
                }
            } else if (!foreign) {
                foreign = true;
                Note(where + ": element " + Quoted(child) + " of another schema is not checked");
                choice += "     <xs:any namespace=\"##other\" processContents=\"skip\"/>\n";
            }
        });
        std::string model;
        const std::uint64_t choices = seen.size() + (foreign ? 1 : 0);
        if (const std::string why = Spend(kChoiceWeight * choices * choices); !why.empty()) {
            Note(where + ": " + why + "; it is checked as an open one");
            return head + OpenType(attributes, anyAttribute) + tail;
        }
        if (!choice.empty())
            model = "    <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n" + choice + "    </xs:choice>\n";
        return head + "   <xs:complexType mixed=\"true\">\n" + model + attributes + anyAttribute +
               "   </xs:complexType>\n" + tail;
    }

    // Text, any elements of other schemas and declared elements of this one
    // in any order and number, each declared element checked by its type.
    std::string OpenType(const std::string& attributes, const std::string& anyAttribute) const
    {
        std::string wildcards = "     <xs:any namespace=\"##targetNamespace\"/>\n";
        if (!m_namespace.empty())
            wildcards += "     <xs:any namespace=\"##other\" processContents=\"skip\"/>\n"
                         "     <xs:any namespace=\"##local\" processContents=\"skip\"/>\n";
        else
            wildcards += "     <xs:any namespace=\"##other\" processContents=\"skip\"/>\n";
        return "   <xs:complexType mixed=\"true\">\n    <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n" +
               wildcards + "    </xs:choice>\n" + attributes + anyAttribute + "   </xs:complexType>\n";
    }

    std::string OrderOf(xmlNode* node, const char* fallback, const std::string& where)
    {
        std::string order = Attr(node, "order");
        if (order.empty())
            return fallback;
        if (order != "seq" && order != "one" && order != "many") {
            Note(where + ": order " + Quoted(order) + " is taken as any order");
            return "many";
        }
        return order;
    }

    // The model group of an element type or "group" element; empty when it
    // holds no element.
    std::string Group(xmlNode* node, const std::string& order, const Occurs& occurs, int depth,
                      const std::string& where, bool& tooDeep)
    {
        if (depth > kMaxGroupDepth) {
            tooDeep = true;
            return {};
        }
        const bool many = order == "many";
        const std::string indent(static_cast<std::size_t>(4 + depth), ' ');
        std::string particles;
        // In any order, an element named twice is the same choice (and XSD
        // would refuse the choice as not deterministic).
        std::set<std::string> inChoice;
        auto add = [&](const std::string& particle) {
            if (!many || inChoice.insert(particle).second)
                particles += particle;
        };
        for (xmlNode* child = node->children; child && !tooDeep; child = child->next) {
            if (IsElement(child, "element")) {
                const std::string name = Attr(child, "type");
                Occurs own = ReadOccurs(Attr(child, "minOccurs"), Attr(child, "maxOccurs"));
                if (own.odd)
                    Note(where + ": the occurrences of " + Quoted(name) + " are taken as any number");
                if (many)
                    own = {};
                if (IsNCName(name)) {
                    m_referenced.insert(name);
                    add(indent + " <xs:element ref=\"" + Escape(Qualify(name)) + "\"" + OccursText(own) + "/>\n");
                } else {
                    Note(where + ": element " + Quoted(name) + " of another schema is not checked");
                    add(indent + " <xs:any namespace=\"##other\" processContents=\"skip\"" + OccursText(own) + "/>\n");
                }
            } else if (IsElement(child, "group")) {
                Occurs own = ReadOccurs(Attr(child, "minOccurs"), Attr(child, "maxOccurs"));
                if (own.odd)
                    Note(where + ": the occurrences of a group are taken as any number");
                if (many)
                    own = {};
                add(Group(child, OrderOf(child, "seq", where), own, depth + 1, where, tooDeep));
            }
        }
        if (particles.empty() || tooDeep)
            return {};
        if (many)
            return indent + "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n" + particles + indent +
                   "</xs:choice>\n";
        const char* tag = order == "one" ? "xs:choice" : "xs:sequence";
        return indent + "<" + tag + OccursText(occurs) + ">\n" + particles + indent + "</" + tag + ">\n";
    }

    // The attribute uses of an element type; attribute types are looked up in
    // the element type first, then among the schema's own.
    std::string Attributes(xmlNode* type, const std::string& where, bool& foreign)
    {
        std::map<std::string, xmlNode*> local;
        for (xmlNode* child = type->children; child; child = child->next)
            if (IsElement(child, "AttributeType"))
                local.emplace(Attr(child, "name"), child);
        std::string text;
        std::set<std::string> seen;
        ForEachOwn(type, [&](xmlNode* node) {
            if (!IsElement(node, "attribute"))
                return;
            const std::string name = Attr(node, "type");
            if (!IsNCName(name)) {
                Note(where + ": attribute " + Quoted(name) + " of another schema is not checked");
                foreign = true;
                return;
            }
            if (!seen.insert(name).second)
                return;
            xmlNode* declaration = nullptr;
            if (auto found = local.find(name); found != local.end())
                declaration = found->second;
            else if (auto global = m_globalAttributes.find(name); global != m_globalAttributes.end())
                declaration = global->second;
            if (!declaration) {
                Note(where + ": attribute type " + Quoted(name) + " is not declared; its values are not checked");
                text += AttributeDeclaration(name, "xs:anySimpleType", Attr(node, "required"), HasDefault(node),
                                             node, where);
                return;
            }
            // The use's own "required" and "default" win over the declaration's.
            std::string required = Attr(node, "required");
            if (required.empty())
                required = Attr(declaration, "required");
            xmlNode* defaultFrom = HasDefault(node) ? node : HasDefault(declaration) ? declaration : nullptr;
            text += "    <xs:attributeGroup ref=\"" +
                    Escape(Qualify(AttributeGroup(declaration, required == "yes", defaultFrom, name, where))) +
                    "\"/>\n";
        });
        return text;
    }

    static bool HasDefault(xmlNode* node)
    {
        return xmlHasProp(node, reinterpret_cast<const xmlChar*>("default")) != nullptr;
    }

    // The named attribute group that holds the attribute as the declaration
    // and the use's own values make it, written the first time it is named.
    std::string AttributeGroup(xmlNode* declaration, bool required, xmlNode* defaultFrom, const std::string& name,
                               const std::string& where)
    {
        auto [entry, added] = m_attributeGroupNames.emplace(AttributeKey{declaration, required, defaultFrom}, "");
        if (!added)
            return entry->second;
        entry->second = "_xdrA" + std::to_string(m_attributeGroupNames.size());
        std::string datatype = "xs:string";
        xmlNode* holder = nullptr;
        if (const std::string declared = Datatype(declaration, &holder); !declared.empty())
            datatype = SimpleType(holder, declared, where + ", attribute " + Quoted(name));
        m_attributeGroups += "  <xs:attributeGroup name=\"" + entry->second + "\">\n" +
                             AttributeDeclaration(name, datatype, required ? "yes" : "", defaultFrom != nullptr,
                                                  defaultFrom, where) +
                             "  </xs:attributeGroup>\n";
        return entry->second;
    }

    std::string AttributeDeclaration(const std::string& name, const std::string& datatype,
                                     const std::string& required, bool hasDefault, xmlNode* defaultFrom,
                                     const std::string& where)
    {
        std::string text = "    <xs:attribute name=\"" + Escape(name) + "\" type=\"" + Escape(datatype) + "\"";
        if (required == "yes") {
            text += " use=\"required\"";
            if (hasDefault)
                Note(where + ": the default of the required attribute " + Quoted(name) + " is not checked");
        } else if (hasDefault) {
            text += " default=\"" + Escape(Attr(defaultFrom, "default")) + "\"";
        }
        return text + "/>\n";
    }

    // The XSD type of the XDR datatype of holder (its "dt:type" and
    // "dt:values"): a built-in one, or a simple type of this schema derived
    // from one, made once per holder.
    std::string SimpleType(xmlNode* holder, const std::string& datatype, const std::string& where)
    {
        if (auto known = m_holderTypes.find(holder); known != m_holderTypes.end())
            return known->second;
        std::string type = MakeSimpleType(holder, datatype, where);
        m_holderTypes.emplace(holder, type);
        return type;
    }

    std::string MakeSimpleType(xmlNode* holder, const std::string& datatype, const std::string& where)
    {
        static const std::map<std::string, std::string> kBuiltin = {
            {"string", "string"},         {"number", "double"},          {"int", "integer"},
            {"float", "double"},          {"boolean", "boolean"},        {"date", "date"},
            {"time", "time"},             {"time.tz", "time"},           {"i1", "byte"},
            {"i2", "short"},              {"i4", "int"},                 {"i8", "long"},
            {"ui1", "unsignedByte"},      {"ui2", "unsignedShort"},      {"ui4", "unsignedInt"},
            {"ui8", "unsignedLong"},      {"r4", "float"},               {"r8", "double"},
            {"uri", "anyURI"},            {"bin.hex", "hexBinary"},      {"bin.base64", "base64Binary"},
            {"id", "ID"},                 {"idref", "IDREF"},            {"idrefs", "IDREFS"},
            {"nmtoken", "NMTOKEN"},       {"nmtokens", "NMTOKENS"},
        };
        const std::string key = Lower(datatype);
        if (auto found = kBuiltin.find(key); found != kBuiltin.end())
            return "xs:" + found->second;
        if (key == "entity" || key == "entities" || key == "notation") {
            Note(where + ": datatype " + Quoted(datatype) + " is checked as names only");
            return key == "entities" ? "xs:NMTOKENS" : "xs:NMTOKEN";
        }
        std::string body;
        if (key == "char") {
            body = "<xs:restriction base=\"xs:string\"><xs:length value=\"1\"/></xs:restriction>";
        } else if (key == "fixed.14.4") {
            body = "<xs:restriction base=\"xs:decimal\"><xs:totalDigits value=\"18\"/>"
                   "<xs:fractionDigits value=\"4\"/></xs:restriction>";
        } else if (key == "datetime" || key == "datetime.tz") {
            // The time part is optional.
            body = "<xs:union memberTypes=\"xs:dateTime xs:date\"/>";
        } else if (key == "uuid") {
            body = "<xs:restriction base=\"xs:string\"><xs:pattern value=\"[0-9A-Fa-f\\-]*\"/></xs:restriction>";
        } else if (key == "enumeration") {
            std::istringstream words(Attr(holder, "dt:values"));
            std::string word;
            std::set<std::string> seen;
            while (words >> word) {
                if (!seen.insert(word).second)
                    continue;
                if (seen.size() > m_limits.enumerationValues) {
                    Note(where + ": an enumeration of more than " + std::to_string(m_limits.enumerationValues) +
                         " values is checked as a name only");
                    return "xs:NMTOKEN";
                }
                body += "<xs:enumeration value=\"" + Escape(word) + "\"/>";
            }
            if (body.empty()) {
                Note(where + ": an enumeration without values is checked as a name only");
                return "xs:NMTOKEN";
            }
            body = "<xs:restriction base=\"xs:NMTOKEN\">" + body + "</xs:restriction>";
        } else {
            Note(where + ": datatype " + Quoted(datatype) + " is not known; its values are not checked");
            return "xs:string";
        }
        auto [entry, added] = m_derived.emplace(body, "");
        if (added) {
            entry->second = "_xdr" + std::to_string(m_derived.size());
            m_simpleTypes += "  <xs:simpleType name=\"" + entry->second + "\">" + body + "</xs:simpleType>\n";
        }
        return Qualify(entry->second);
    }

    // An attribute use as its declaration, its "required" and the node its
    // default comes from (the use, the declaration or none) make it.
    struct AttributeKey {
        const xmlNode* declaration;
        bool required;
        const xmlNode* defaultFrom;
        bool operator<(const AttributeKey& o) const
        {
            return std::tie(declaration, required, defaultFrom) < std::tie(o.declaration, o.required, o.defaultFrom);
        }
    };

    std::string m_namespace;
    bool m_allOpen = false;
    XdrConversionLimits m_limits;
    bool m_closedModels = false;
    std::vector<xmlNode*> m_elementTypes;
    std::map<std::string, xmlNode*> m_globalAttributes;
    std::set<std::string> m_referenced;
    std::vector<std::string> m_openTypes;
    std::map<std::string, std::string> m_derived; // type body -> name
    std::string m_simpleTypes;
    std::map<const xmlNode*, std::string> m_holderTypes; // datatype holder -> XSD type
    std::map<AttributeKey, std::string> m_attributeGroupNames;
    std::string m_attributeGroups;
    std::vector<std::string> m_notes;
    std::size_t m_notesDropped = 0;
    std::uint64_t m_modelCost = 0;
};

} // namespace

XdrConversion ConvertXdrToXsd(xmlDoc* xdr, const std::string& targetNamespace, bool allOpen,
                              const XdrConversionLimits& limits)
{
    if (xdr == nullptr)
        return {};
    return Converter(targetNamespace, allOpen, limits).Run(xdr);
}

} // namespace tarnwick
