#pragma once
// Writes the profile text: one element per line, one blank of indentation per
// depth, leaves as start tag, escaped value and end tag. Lines end with a bare
// LF here; a profile file gets CR LF when it is saved.

#include "schema/Profile.h"

#include <string>
#include <string_view>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
class CLevelArray;
class CReportDB;
class CTableField;
class CDisplayField;

class CProfileWriter {
public:
    explicit CProfileWriter(std::string& out) : m_out(out) {}

    // Nothing is written for a name that IsValidQName refuses (false).
    bool WriteStartTag(int indent, std::string_view name);
    bool WriteEndTag(int indent, std::string_view name);
    bool WriteElement(int indent, std::string_view name, std::string_view value);
    // A file path (UTF-8) as its characters, each beyond ASCII as a character
    // reference, so that any reader sees the path itself.
    bool WritePathElement(int indent, std::string_view name, std::string_view path);
    bool WriteNumber(int indent, std::string_view name, long long value);
    bool WriteFlag(int indent, std::string_view name, bool value);

    // The whole profile of the targets, "profile" start tag to end tag.
    void WriteProfile(const ProfileTargets& targets);

    void WriteSettings(int indent, const ProfileOutputOptions* output);
    void WritePageSetup(int indent);
    void WriteTemplates(int indent, const CLevelArray& levels, const ITemplateTree* tree);
    void WriteTemplate(int indent, const CLevelArray& levels, int level);
    void WriteAddressBlocks(int indent, const CAddressBlockList& blocks);
    void WriteTableFields(int indent, const CReportDB& fields);
    void WriteTableField(int indent, const CDisplayField& display);
    // The first top-level element and its subtree; nothing for an empty tree.
    void WriteElementTree(int indent, const CElementTree& tree);
    // The "element_node" of an item and its subtree.
    void WriteElementNode(int indent, const CElementTreeItem& item);

private:
    // <name>text</name> on its own line, the text escaped already.
    bool WriteEscapedElement(int indent, std::string_view name, std::string_view text);
    std::string& m_out;
};

// Every LF as CR LF, as a file written in text mode has them.
std::string ToFileLineEnds(std::string_view text);

} // namespace tarnwick
