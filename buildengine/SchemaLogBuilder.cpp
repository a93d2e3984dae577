/*
 * Writes two HTML pages through CHtmlBuilder: the schema log of a built tree and the log of a
 * failed schema load. For the schema log, WriteSchemaLog opens the page, writes the head through
 * WriteHead, then calls WriteAuditItems once per row of kSections, in that order, and closes the
 * body. Each heading id is also the id of its section's div, and the page script hides those divs
 * when the page loads. In both functions outPath is filled only after EndBody succeeds.
 */
#include "buildengine/SchemaLogBuilder.h"

#include "core/Messages.h"
#include "schema/AuditItem.h"
#include "schema/ElementTree.h"

#include <unordered_set>

namespace tarnwick {

namespace {

constexpr unsigned kTextElementLoaded = 208;
constexpr unsigned kTextElement = 205;
constexpr unsigned kTextLoadFailed = 1541;

// Sections start hidden; their (+/-) switch shows and hides them. The page
// hides them once loaded, since its policy runs no inline handler.
constexpr std::string_view kDivScript =
    "function HideDiv(strDiv)\n"
    "{\n"
    " if (document.getElementById(strDiv))\n"
    "  document.getElementById(strDiv).style.display = 'none';\n"
    "}\n"
    "function ShowDiv(strDiv)\n"
    "{\n"
    " if (document.getElementById(strDiv))\n"
    " {\n"
    "  var thisDiv = document.getElementById(strDiv);\n"
    "  if ( thisDiv.style.display == 'none')\n"
    "   thisDiv.style.display = 'block';\n"
    "  else\n"
    "   HideDiv(strDiv);\n"
    " }\n"
    "}\n"
    "function HideAllDivs()\n"
    "{\n"
    " HideDiv('910');\n"
    " HideDiv('911');\n"
    " HideDiv('912');\n"
    " HideDiv('913');\n"
    " HideDiv('914');\n"
    " HideDiv('915');\n"
    "}\n"
    "document.addEventListener('DOMContentLoaded', HideAllDivs);";

// Categories in the order of the log, with their headings.
constexpr struct {
    // A note joins a section when its GetCategory equals category. The heading value is also the
    // div id that HideAllDivs hides, so a new row also needs its id added to that script, or its
    // section starts shown.
    int category;
    unsigned heading;
} kSections[] = {
    {kAuditTruncated, kLogTruncated}, {kAuditChoice, kLogChoice},           {kAuditRequired, kLogRequired},
    {kAuditOptional, kLogOptional},   {kAuditRequiredAny, kLogRequiredAny}, {kAuditOptionalAny, kLogOptionalAny},
};

} // namespace

// Returns a view of a static constant, so the view stays valid for as long as the program runs.
std::string_view CSchemaLogBuilder::DivScript()
{
    return kDivScript;
}

void CSchemaLogBuilder::WriteHead(std::string_view rootElementName)
{
    WriteLine("<head>");
    // The policy is given the same two scripts that are written below, so the two lists must be
    // changed together.
    WriteHeadPolicy({NotifyHostScript(), DivScript()});
    WriteNotifyHostScript();
    WriteScript(DivScript());
    WriteLine("</head>");
    WriteLine("<body>");
    Write("<p>");
    // WriteString takes a C string, and a string_view need not end in NUL, so the name is copied
    // first.
    const std::string name(rootElementName);
    WriteString(kTextElementLoaded, name.c_str());
    WriteLine("<br>");
    WriteLine("</p>");
}

void CSchemaLogBuilder::BeginSection(unsigned headingId)
{
    // The same id string goes into the switch's data-div attribute and into the div's id, which
    // ties the (+/-) link to its section.
    const std::string id = std::to_string(headingId);
    WriteEscaped(LoadResString(headingId));
    Write(" ");
    WriteLine("<a href=\"#\" data-div=\"" + id + "\">(+/-)</a>");
    WriteLine("<br>");
    // The div is left open here; WriteAuditItems closes it after the section's last note.
    Write("<div id=\"" + id + "\">");
}

void CSchemaLogBuilder::WriteAuditLink(std::string_view path, std::string_view text)
{
    Write("<p>");
    WriteEscaped(LoadResString(kTextElement));
    WriteLine(FormatNotifyHostLink(kHyperlinkElement, path));
    WriteEscaped(text);
    WriteLine("</p>");
}

void CSchemaLogBuilder::WriteAuditItems(int category, unsigned headingId, const CElementTree& tree)
{
    // A tree with no audit list gets no section for any category.
    const CAuditList* notes = tree.GetAuditList();
    if (!notes)
        return;
    // A note may outlive its item when the tree was edited since the build;
    // such a note keeps its text but names no element.
    std::unordered_set<const CElementTreeItem*> items;
    // The set of live items is rebuilt on every call, so once per section, six times per log.
    tree.ForEachItem([&](CElementTreeItem& item) { items.insert(&item); });
    bool begun = false;
    for (const CAuditItem& note : *notes) {
        if (note.GetCategory() != category)
            continue;
        // The heading is written only when the first matching note is found, so a category with no
        // notes leaves no trace on the page.
        if (!begun) {
            BeginSection(headingId);
            WriteLine("<br>");
            begun = true;
        }
        // A pointer that is not among the tree's current items is replaced by nullptr, so a stale
        // item is never passed on.
        const CElementTreeItem* item = items.count(note.GetTreeItem()) ? note.GetTreeItem() : nullptr;
        WriteAuditLink(CElementTree::GetItemPath(item), note.GetText());
    }
    if (begun)
        WriteLine("</div>");
}

bool WriteSchemaLog(const CElementTree& tree, std::string& outPath)
{
    outPath.clear();
    const CElementTreeItem* root = tree.GetRootItem();
    // Without a named root no page is opened at all, and outPath stays empty.
    if (!root || root->GetNode().GetName().empty())
        return false;
    CSchemaLogBuilder page;
    if (!page.Open())
        return false;
    page.WriteHead(root->GetNode().GetName());
    for (const auto& section : kSections)
        page.WriteAuditItems(section.category, section.heading, tree);
    if (!page.EndBody())
        return false;
    outPath = page.GetPath();
    return true;
}

bool WriteFailedLoadLog(std::string_view schemaPath, const std::vector<std::string>& notes, std::string& outPath)
{
    outPath.clear();
    CSchemaLogBuilder page;
    if (!page.Open())
        return false;
    page.WriteLine("<head>");
    // An empty policy list: this page carries no script.
    page.WriteHeadPolicy({});
    page.WriteLine("</head>");
    page.WriteLine("<body>");
    page.Write("<p>");
    page.WriteStringWithPath(kTextLoadFailed, schemaPath);
    page.WriteLine("</p>");
    page.BeginList();
    for (const std::string& note : notes)
        page.WriteListItem(note, true);
    page.EndList();
    if (!page.EndBody())
        return false;
    outPath = page.GetPath();
    return true;
}

} // namespace tarnwick
