/*
 * Estimates, from the schema documents' DOM alone, how many particles, transition cells, attribute
 * uses and attribute pairs the content models and attribute lists unfold into, and refuses the
 * schema with a message when any sum passes its limit. CheckXsdSize makes two passes over every
 * element of every document. The first gathers the distinct element names and registers each
 * global substitution-group member under its head. That pass must finish before the second asks
 * for any substitute count, because those counts are memoised. The second pass sums an Estimate
 * for each complex type and each top-level group and attribute group, with every count saturating
 * at kCap.
 */
#include "schema/XsdSize.h"

#include "schema/XsdModel.h"
#include "schema/XsdNodes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace tarnwick {

namespace {

using namespace xsdnodes;

// Counts saturate here, far above every limit and far below overflow.
constexpr std::uint64_t kCap = std::uint64_t{1} << 62;

// Both operands are at most kCap (2^62), so the sum stays below 2^63 and cannot wrap before the
// clamp.
std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    return std::min(a + b, kCap);
}

// Zero returns first, so kCap / b never divides by zero; a product that would pass kCap saturates,
// e.g. with b = 4 any a above 2^60 gives kCap.
std::uint64_t multiply(std::uint64_t a, std::uint64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > kCap / b ? kCap : a * b;
}

bool isCompositor(const xmlNode* node)
{
    return isXs(node, "sequence") || isXs(node, "choice") || isXs(node, "all");
}

// Particles of a content model: all of them, and the elements and wildcards
// among them (the transitions of its automaton).
struct Particles {
    // Every particle, including compositors and group references.
    std::uint64_t all = 0;
    // Only element and wildcard branches; each substitution member adds one more.
    std::uint64_t leaves = 0;
    Particles& operator+=(const Particles& o)
    {
        all = add(all, o.all);
        leaves = add(leaves, o.leaves);
        return *this;
    }
};

template <typename Value>
using Memo = std::map<const xmlNode*, Value>;

// Unfolded sizes, each named item computed once. A cycle (which libxml2
// refuses anyway) counts as nothing where it closes.
class Estimate {
public:
    // The resolver is held by reference, so it must outlive the Estimate; maxNesting bounds memo
    // calls and particle calls together.
    Estimate(const XsdRefResolver& resolve, int maxNesting) : m_resolve(resolve), m_maxNesting(maxNesting) {}

    // Once any call goes past the nesting limit this stays set, and every count is then an
    // undercount.
    bool TooDeep() const { return m_tooDeep; }

    // Every member must be registered before substitutes() first runs for its head, or the
    // memoised count misses it.
    void AddSubstitute(const xmlNode* head, xmlNode* member) { m_members[head].push_back(member); }

    // Simple content has no particles. An extension adds the base type's unfolded particles to its
    // own model, while a restriction counts only the model it restates. A type without
    // complexContent counts its direct model.
    Particles TypeParticles(xmlNode* type)
    {
        return memo(m_typeParticles, type, [&] {
            Particles total;
            if (findXsChild(type, "simpleContent"))
                return total;
            if (xmlNode* complex = findXsChild(type, "complexContent")) {
                if (xmlNode* extension = findXsChild(complex, "extension")) {
                    total += TypeParticles(base(extension));
                    total += model(extension);
                    return total;
                }
                return model(findXsChild(complex, "restriction"));
            }
            return model(type);
        });
    }

    // Unlike particles, both extension and restriction add the base's attribute uses to the
    // derivation's own; a simple or built-in base resolves to null and adds zero.
    std::uint64_t TypeAttributes(xmlNode* type)
    {
        return memo(m_typeAttributes, type, [&] {
            xmlNode* content = findXsChild(type, "simpleContent");
            if (content == nullptr)
                content = findXsChild(type, "complexContent");
            if (content == nullptr)
                return attributesIn(type);
            xmlNode* derivation = findXsChild(content, "extension");
            if (derivation == nullptr)
                derivation = findXsChild(content, "restriction");
            return add(TypeAttributes(base(derivation)), attributesIn(derivation));
        });
    }

    Particles GroupParticles(xmlNode* group)
    {
        return memo(m_groupParticles, group, [&] { return model(group); });
    }

    std::uint64_t AttributeGroupAttributes(xmlNode* group)
    {
        return memo(m_groupAttributes, group, [&] { return attributesIn(group); });
    }

private:
    // Null counts as zero. A node whose own computation is still running (a cycle), or one that
    // would pass the nesting limit, yields zero and is not stored. Any other node is computed once
    // while marked busy, and its result is cached.
    template <typename Value, typename Compute>
    Value memo(Memo<Value>& memo, xmlNode* node, Compute compute)
    {
        if (node == nullptr)
            return Value{};
        if (const auto it = memo.find(node); it != memo.end())
            return it->second;
        if (m_busy.count(node) || !enter())
            return Value{};
        m_busy.insert(node);
        const Value value = compute();
        m_busy.erase(node);
        leave();
        memo.emplace(node, value);
        return value;
    }

    // Each memoised computation and each particle takes one level, so chains of references and
    // nested model groups share one depth budget.
    bool enter()
    {
        if (m_nesting >= m_maxNesting) {
            m_tooDeep = true;
            return false;
        }
        ++m_nesting;
        return true;
    }
    void leave() { --m_nesting; }

    // The complex type a derivation names; null for a simple or built-in base.
    xmlNode* base(xmlNode* derivation)
    {
        if (derivation == nullptr || !hasAttr(derivation, "base"))
            return nullptr;
        // Only a complex-type base carries particles or attributes to follow.
        xmlNode* type = m_resolve(derivation, "base", XsdRefKind::Type);
        return isXs(type, "complexType") ? type : nullptr;
    }

    // The particles of the model group that is a child of parent.
    Particles model(xmlNode* parent)
    {
        // Only direct compositor and group children count; an element's anonymous type is counted
        // at its own complexType node by the second pass.
        Particles total;
        for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
            if (isCompositor(c) || isXs(c, "group"))
                total += particles(c);
        return total;
    }

    Particles particles(xmlNode* node)
    {
        Particles total;
        if (!enter())
            return total;
        if (isXs(node, "element")) {
            // Every element that may stand in for a referenced head is one more branch.
            const std::uint64_t branches =
                add(1, hasAttr(node, "ref") ? substitutes(m_resolve(node, "ref", XsdRefKind::Element)) : 0);
            // E.g. a ref to a head with members m1 and m2, where m1 has one member of its own:
            // substitutes gives (1+1)+(1+0) = 3, so 4 branches.
            total = Particles{branches, branches};
        } else if (isXs(node, "any")) {
            total = Particles{1, 1};
        } else if (isXs(node, "group")) {
            total.all = 1;
            if (hasAttr(node, "ref"))
                total += GroupParticles(m_resolve(node, "ref", XsdRefKind::Group));
        } else if (isCompositor(node)) {
            // Annotations and other non-particle children are skipped; nested compositors recurse.
            total.all = 1;
            for (xmlNode* c = node->children; c; c = c->next)
                if (isCompositor(c) || isXs(c, "group") || isXs(c, "element") || isXs(c, "any"))
                    total += particles(c);
        }
        leave();
        return total;
    }

    std::uint64_t attributesIn(xmlNode* parent)
    {
        std::uint64_t total = 0;
        // Groups that double the next blow up fast: A refs B twice, B refs C twice, C holds 3
        // attributes, so C = 3, B = 2×(1+3) = 8 and A = 2×(1+8) = 18, each group computed once.
        for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
            if (isXs(c, "attribute"))
                total = add(total, 1);
            else if (isXs(c, "attributeGroup") && hasAttr(c, "ref"))
                // The reference itself is a step of every walk, even to a group without attributes.
                total = add(total, add(1, AttributeGroupAttributes(m_resolve(c, "ref", XsdRefKind::AttributeGroup))));
        }
        return total;
    }

    std::uint64_t substitutes(xmlNode* head)
    {
        // Counts transitively: each member is one more branch plus its own members, and a cycle in
        // the chain adds zero where it closes.
        return memo(m_substitutes, head, [&] {
            std::uint64_t total = 0;
            if (const auto it = m_members.find(head); it != m_members.end())
                for (xmlNode* member : it->second)
                    total = add(total, add(1, substitutes(member)));
            return total;
        });
    }

    const XsdRefResolver& m_resolve;
    const int m_maxNesting;
    int m_nesting = 0;
    bool m_tooDeep = false;
    std::set<const xmlNode*> m_busy;
    std::map<const xmlNode*, std::vector<xmlNode*>> m_members;
    Memo<Particles> m_typeParticles, m_groupParticles;
    Memo<std::uint64_t> m_typeAttributes, m_groupAttributes, m_substitutes;
};

// Every element node of the document, parents first.
template <typename Visit>
void forEachElement(xmlDoc* doc, Visit visit)
{
    // An explicit stack keeps deep documents off the call stack; children are pushed last to first
    // so they pop in document order.
    std::vector<xmlNode*> stack;
    if (xmlNode* root = xmlDocGetRootElement(doc))
        stack.push_back(root);
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        visit(node);
        for (xmlNode* c = node->last; c; c = c->prev)
            if (c->type == XML_ELEMENT_NODE)
                stack.push_back(c);
    }
}

bool isTopLevel(const xmlNode* node)
{
    // Global declarations and definitions are children of xs:schema; nested group and
    // attributeGroup nodes are references, counted through whatever uses them.
    return node->parent && node->parent->type == XML_ELEMENT_NODE && isXs(node->parent, "schema");
}

} // namespace

bool CheckXsdSize(const std::vector<xmlDoc*>& documents, const XsdRefResolver& resolve, std::string& error,
                  const XsdSizeLimits& limits)
{
    Estimate estimate(resolve, limits.nesting);
    // The names an automaton's transitions are labelled with, and the
    // substitution groups that widen element references.
    std::set<std::string> names;
    for (xmlDoc* doc : documents) {
        forEachElement(doc, [&](xmlNode* node) {
            if (!isXs(node, "element"))
                return;
            // Only named declarations give labels; a ref adds none, and the set keeps each name
            // once.
            if (xmlChar* name = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("name"))) {
                names.emplace(reinterpret_cast<const char*>(name));
                xmlFree(name);
            }
            // Only global elements are registered as substitution members, and an unresolved head
            // registers nothing.
            if (isTopLevel(node) && hasAttr(node, "substitutionGroup"))
                if (xmlNode* head = resolve(node, "substitutionGroup", XsdRefKind::Element))
                    estimate.AddSubstitute(head, node);
        });
    }
    // E.g. 5 distinct names give 6 labels.
    const std::uint64_t labels = names.size() + 1; // wildcards

    std::uint64_t particles = 0, cells = 0, attributes = 0, attributePairs = 0;
    for (xmlDoc* doc : documents) {
        forEachElement(doc, [&](xmlNode* node) {
            if (isXs(node, "complexType")) {
                // Every complex type, global or anonymous, is summed; derived types reuse the
                // memoised counts of their bases.
                const Particles own = estimate.TypeParticles(node);
                particles = add(particles, own.all);
                // A leaf's transitions are bounded by both the leaves and the labels: 10 leaves
                // with 4 labels give 10 × 4 = 40 cells.
                cells = add(cells, multiply(own.leaves, std::min(own.leaves, labels)));
                const std::uint64_t uses = estimate.TypeAttributes(node);
                attributes = add(attributes, uses);
                // Each use is checked against every other: 300 uses give 90,000 pairs.
                attributePairs = add(attributePairs, multiply(uses, uses));
            } else if (isXs(node, "group") && isTopLevel(node)) {
                particles = add(particles, estimate.GroupParticles(node).all);
            } else if (isXs(node, "attributeGroup") && isTopLevel(node)) {
                attributes = add(attributes, estimate.AttributeGroupAttributes(node));
            }
        });
    }

    // Checked first, since past the nesting limit the other sums were cut short and may fall under
    // their limits.
    if (estimate.TooDeep()) {
        error = "The schema's types and groups are nested more than " + std::to_string(limits.nesting) +
                " levels deep.";
        return false;
    }
    if (particles > limits.particles) {
        error = "The schema's content models unfold into more than " + std::to_string(limits.particles) +
                " particles.";
        return false;
    }
    if (cells > limits.cells) {
        error = "The schema's content models are too large to check: more than " + std::to_string(limits.cells) +
                " particle and element name pairs.";
        return false;
    }
    if (attributes > limits.attributes) {
        error = "The schema's attribute lists unfold into more than " + std::to_string(limits.attributes) +
                " attributes.";
        return false;
    }
    if (attributePairs > limits.attributePairs) {
        error = "The schema's attribute lists are too long to check: more than " +
                std::to_string(limits.attributePairs) + " pairs of attributes.";
        return false;
    }
    return true;
}

} // namespace tarnwick
