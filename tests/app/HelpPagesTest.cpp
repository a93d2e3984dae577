// The program's help: every help context the windows and message boxes pass
// has a page in the help map, the page is among the program's pages, the
// place a message leads to explains that message, and every link of every
// help page leads to a page (and a place on it) that exists, with the way
// back to the index on each.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/ConfirmOverwriteDlg.h"
#include "app/ExportXmlDlg.h"
#include "app/FolderDlgs.h"
#include "app/OutputOptionsDlg.h"
#include "app/TranslInDialog.h"
#include "core/Messages.h"
#include "inputui/PageSetup.h"
#include "inputui/ReportDialogs.h"
#include "inputui/TemplatePropertiesDlg.h"
#include "inputui/TemplatePropertyView.h"
#include "inputui/TrapBar.h"
#include "inputui/VerifyDialog.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/BrowseForDatatype.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/DTDOpenDlg.h"
#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementPropertiesSheet.h"
#include "outputui/ElementPropertyView.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/HideColumnsDialog.h"
#include "outputui/InputMappingDlg.h"
#include "outputui/RootElementDlg.h"
#include "outputui/SearchXmlNamesDlg.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "outputui/SelectVfDialog.h"
#include "outputui/TableView.h"
#include "outputui/TemplatePickerDlg.h"
#include "resources/HelpMap.h"
#include "resources/pages/ProgramPages.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

// What the tests read of one page.
struct HelpPageText {
    // Assigned anew for each title element met, so the last title in the document wins; helpPages
    // keeps a page only if this text begins with "Tarnwick Help".
    std::string title;
    // The anchor stays part of each href here; splitAnchor separates page and place when the tests
    // check a link.
    std::vector<std::string> links;          // href of every a and link element
    // Map assignment means that when an id appears twice, the text of the element walked last is
    // kept.
    std::map<std::string, std::string> ids;  // id -> the element's text, blanks folded
    bool hasScript = false;                  // a script element or an on... handler
    // Any element with a src attribute adds one, not only images, and the test on links expects
    // none on a help page.
    std::vector<std::string> sources;        // src attributes
    // These are kept in document order with repeats, so the walk-through test can check the order
    // in which commands are named.
    std::vector<std::string> listedBold;     // the bold texts of list items: the commands a page names
};

// Collapses each run of spaces, tabs, CRs and LFs into one space and drops blanks at both ends: "
// a \n\t b  " gives "a b".
std::string foldBlanks(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A blank is noted only once something has been written, so leading blanks vanish;
            // trailing ones set the flag with nothing after them, so no space is added.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// An absent attribute and an empty one both give an empty string. xmlGetProp hands back a copy
// that must be released with xmlFree.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// xmlNodeGetContent joins the text of every descendant, so an id's text includes nested markup's
// words, folded the way literalPieces folds message pieces.
std::string textOf(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string text = foldBlanks(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Visits a node and all its later siblings, then recurses into each element's children. inListItem
// stays true below any li, so a b nested at any depth under a list item counts.
void walk(xmlNode* node, HelpPageText& page, bool inListItem = false)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name(reinterpret_cast<const char*>(node->name));
        if (name == "b" && inListItem)
            page.listedBold.push_back(textOf(node));
        if (name == "script")
            page.hasScript = true;
        if (name == "title")
            page.title = textOf(node);
        if ((name == "a" || name == "link") && xmlHasProp(node, reinterpret_cast<const xmlChar*>("href")))
            page.links.push_back(attribute(node, "href"));
        // This is checked on every element, whatever its name.
        if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("src")))
            page.sources.push_back(attribute(node, "src"));
        for (xmlAttr* a = node->properties; a; a = a->next) {
            const std::string attr(reinterpret_cast<const char*>(a->name));
            // The length test keeps an attribute named just "on" from counting, while onclick or
            // onload does.
            if (attr.size() > 2 && attr.compare(0, 2, "on") == 0)
                page.hasScript = true;
        }
        if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("id")))
            page.ids[attribute(node, "id")] = textOf(node);
        // The flag passed down is this node's own state or that of an ancestor, and a sibling's li
        // does not leak to the next sibling.
        walk(node->children, page, inListItem || name == "li");
    }
}

// The page as the browser window gets it from the program's resources.
std::optional<HelpPageText> readPage(const std::string& name)
{
    // The same resource path the program's browser opens, so a page missing here is missing for
    // the user too.
    QFile file(resources::ProgramPagePath(QString::fromStdString(name)));
    // A page that cannot be opened gives nullopt, which callers report as not being among the
    // program's pages.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The unique_ptr frees the parsed tree on every return. NONET stops libxml2 fetching anything
    // over the network, and the two NO flags keep parser chatter out of test output.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), name.c_str(), "UTF-8",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING),
        &xmlFreeDoc);
    // htmlReadMemory returns null only when it cannot build a document at all; lenient HTML
    // parsing otherwise repairs bad markup.
    if (!doc)
        return std::nullopt;
    HelpPageText page;
    // Walking from the root element also covers any siblings it has at top level.
    walk(xmlDocGetRootElement(doc.get()), page);
    return page;
}

// Every page of the program whose title makes it a help page.
std::map<std::string, HelpPageText> helpPages()
{
    std::map<std::string, HelpPageText> pages;
    const QDir folder(resources::ProgramPagePath(QString()));
    for (const QString& name : folder.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        auto page = readPage(name.toStdString());
        // rfind with start 0 can only match at position 0, so this is a starts-with test.
        if (page && page->title.rfind("Tarnwick Help", 0) == 0)
            pages.emplace(name.toStdString(), std::move(*page));
    }
    return pages;
}

// Splits at the first '#': "a.htm#m12" gives {"a.htm","m12"}, "#x" gives {"","x"}, and "a.htm"
// gives {"a.htm",""}.
std::pair<std::string, std::string> splitAnchor(std::string_view link)
{
    const auto hash = link.find('#');
    if (hash == std::string_view::npos)
        return {std::string(link), {}};
    return {std::string(link.substr(0, hash)), std::string(link.substr(hash + 1))};
}

// The pieces of a message text between its printf placeholders and line
// breaks, each as the page shows it (blanks folded).
std::vector<std::string> literalPieces(std::string_view format)
{
    // Example: "Cannot open %s.\nTry again" yields {"Cannot open","Try again"}. The lone "."
    // between the placeholder and the line break is dropped.
    std::vector<std::string> pieces;
    std::string piece;
    auto flush = [&] {
        std::string folded = foldBlanks(piece);
        // Pieces shorter than two characters are dropped so stray punctuation next to a
        // placeholder is not required on the page.
        if (folded.size() >= 2)
            pieces.push_back(folded);
        piece.clear();
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            flush();
            // Steps onto the character after '%'. The loop below skips width, precision, '-' and
            // the l/h length letters, and the for's ++i then skips the conversion letter: "%-10ld"
            // is consumed whole.
            ++i;
            while (i < format.size() && std::string_view("0123456789.-lh").find(format[i]) != std::string_view::npos)
                ++i;
        } else if (format[i] == '\n') {
            flush();
        } else {
            piece += format[i];
        }
    }
    flush();
    return pieces;
}

// Only anchors of the form 'm' followed by digits name a message: "m1408" gives 1408, while "m",
// "mx1" or "help" give nullopt.
std::optional<unsigned> messageIdOfAnchor(const std::string& anchor)
{
    if (anchor.size() < 2 || anchor[0] != 'm')
        return std::nullopt;
    unsigned id = 0;
    for (char c : anchor.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        id = id * 10 + static_cast<unsigned>(c - '0');
    }
    return id;
}

} // namespace

// Strictly increasing ids prove both the sort order and that no context is listed twice.
TEST(HelpPages, TheMapIsSortedWithNoContextTwiceAndAnswersEachOfItsContexts)
{
    const auto topics = resources::helpTopics();
    ASSERT_FALSE(topics.empty());
    for (std::size_t i = 1; i < topics.size(); ++i)
        EXPECT_LT(topics[i - 1].contextId, topics[i].contextId) << "at " << topics[i].contextId;
    for (const auto& topic : topics)
        EXPECT_EQ(resources::helpPageFor(topic.contextId), topic.page) << topic.contextId;
    // Context 0 must fall back to the default page, which the next test relies on to detect
    // unmapped windows.
    EXPECT_EQ(resources::helpPageFor(0), resources::kDefaultHelpPage);
}

TEST(HelpPages, EveryHelpContextOfTheWindowsHasAPageOfItsOwn)
{
    // Dialogs, sheets, bars and panes that open help on their own context.
    struct Context {
        const char* window;
        unsigned id;
    };
    const Context named[] = {
        {"Input Options", CTranslInDialog::kHelpContext},
        {"Export XML", CExportXmlDlg::kHelpContext},
        {"Confirm overwrite", CConfirmOverwriteDlg::kHelpContext},
        {"Input Folders", CInputFolderDlg::kHelpContext},
        {"Output Folders", COutputFoldersDlg::kHelpContext},
        {"Output Options", COutputOptionsDlg::kHelpContext},
        {"Template Context", CTemplatePropertiesDlg::kHelp},
        {"template property pane", CTemplatePropertyView::kHelpTopic},
        {"Verify", CVerifyDialog::kHelpContext},
        {"trap bar", 820}, // the bar's own topic while it is open
        {"element property pane", CElementPropertyView::kHelpTopic},
        {"Element sheet", kElementSheetHelp},
        {"Data item", kDatumDialogHelp},
        {"Browse for Base Datatype", kBrowseDatatypeHelp},
        {"Load DTD or Schema", kDtdOpenHelp},
        {"Select the root element", kRootElementHelp},
        {"Import elements from template", kSelectTemplateHelp},
        {"Search Xml Names", kSearchXmlNamesHelp},
        {"Map to", kInputMappingHelp},
        {"Field sheet", kFieldSheetHelp},
        {"Filter Definition", kFilterDialogHelp},
        {"Calculated Fields", kCalcFieldsHelp},
        {"Calculated Field Style", kCalcFieldStyleHelp},
        {"Field Style", kNewFieldStyleHelp},
        {"Hide/Display Fields", kHideColumnsHelp},
        {"Address Blocks", addressui::kHelpAddressBlocks},
        {"Address Block Properties", addressui::kHelpAddressBlockSheet},
    };
    // Copied into a vector so the dialogs below, whose ids are known only once they are built, can
    // be added.
    std::vector<Context> contexts(std::begin(named), std::end(named));
    // The report's small dialogs set theirs when they are made.
    CGoDialog go(1);
    contexts.push_back({"Go to Page", go.GetHelpId()});
    CResolveAmbiguities ambiguity(0, 0, {QStringLiteral("A"), QStringLiteral("B")});
    contexts.push_back({"Resolve ambiguity", ambiguity.GetHelpId()});
    COvPageSetupDialog pageSetup(0, PageSetupRecord{}, true);
    contexts.push_back({"Page Setup", pageSetup.GetHelpId()});

    for (const auto& [window, id] : contexts) {
        // A zero id is rejected first, since helpPageFor(0) would return the default page and hide
        // the real problem.
        ASSERT_NE(id, 0u) << window;
        const std::string page(resources::helpPageFor(id));
        // Getting the default page back means the help map has no entry for this context.
        EXPECT_NE(page, resources::kDefaultHelpPage) << window << " (" << id << ") has no page";
        // Window contexts must open a page at its top; anchored entries are checked separately as
        // message places.
        EXPECT_EQ(page.find('#'), std::string::npos) << window << " opens its page at the top";
        EXPECT_TRUE(readPage(page).has_value()) << window << ": " << page << " is not among the program's pages";
    }
}

TEST(HelpPages, EveryMappedPageExistsAndAMessageLeadsToThePlaceThatQuotesIt)
{
    for (const auto& topic : resources::helpTopics()) {
        const auto [name, anchor] = splitAnchor(topic.page);
        const auto page = readPage(name);
        ASSERT_TRUE(page.has_value()) << topic.contextId << ": " << name << " is not among the program's pages";
        EXPECT_EQ(page->title.rfind("Tarnwick Help", 0), 0u) << name << " is not a help page";
        if (anchor.empty())
            continue;
        const auto place = page->ids.find(anchor);
        ASSERT_NE(place, page->ids.end()) << topic.page << " leads nowhere on its page";
        // A place on a page is a message's: its id names the message, which
        // has a Help button, and the place quotes the message's text.
        const auto id = messageIdOfAnchor(anchor);
        // An anchored topic must be reached through its own message id: context 1408 may only lead
        // to "#m1408".
        ASSERT_TRUE(id.has_value() && *id == topic.contextId) << topic.contextId << " leads to " << topic.page;
        ASSERT_TRUE(HasResString(*id)) << *id << " is no message";
        EXPECT_TRUE(MessageHasHelp(*id)) << *id << " has no Help button to lead here";
        const std::string text = LoadResString(*id);
        // Each search starts after the previous match, so the pieces must appear in the message's
        // order. A missing piece does not move the start, so later pieces are still looked for.
        std::size_t from = 0;
        for (const std::string& piece : literalPieces(text)) {
            const auto at = place->second.find(piece, from);
            EXPECT_NE(at, std::string::npos)
                << topic.page << " does not quote \"" << piece << "\" of message " << *id << ": " << place->second;
            if (at != std::string::npos)
                from = at + piece.size();
        }
    }
}

TEST(HelpPages, EveryLinkLeadsToAPageAndAPlaceThatExistAndEveryPageLeadsBackToTheIndex)
{
    const auto pages = helpPages();
    // The index must itself be a help page, since every other page is checked for a link back to
    // it.
    ASSERT_TRUE(pages.count(std::string(resources::kDefaultHelpPage)));
    ASSERT_GT(pages.size(), 30u);
    for (const auto& [name, page] : pages) {
        bool toIndex = false;
        bool styled = false;
        for (const std::string& link : page.links) {
            const auto [target, anchor] = splitAnchor(link);
            // The stylesheet is matched as a whole href and skipped before the path check, because
            // it is the one allowed non-page link.
            if (link == "help.css") {
                styled = true;
                continue;
            }
            // Pages of the program only: no scheme, no folder, nothing remote.
            EXPECT_EQ(target.find_first_of(":/\\"), std::string::npos) << name << " links to " << link;
            // A link such as "#top" has no file part and points into the page it sits on.
            const std::string file = target.empty() ? name : target;
            const auto linked = pages.find(file);
            // ASSERT ends the whole test at the first broken link, since the anchor check below
            // needs a page to look in.
            ASSERT_NE(linked, pages.end()) << name << " links to " << link << ", which is no help page";
                if (!anchor.empty()) {
                EXPECT_TRUE(linked->second.ids.count(anchor)) << name << " links to " << link << ", a place not there";
            }
            toIndex = toIndex || file == resources::kDefaultHelpPage;
        }
        EXPECT_TRUE(styled) << name << " does not use help.css";
        // The index needs no link to itself.
        if (name != resources::kDefaultHelpPage) {
            EXPECT_TRUE(toIndex) << name << " does not lead back to the index";
        }
        EXPECT_FALSE(page.hasScript) << name << " holds script";
        // gtest streams the message only on failure, so front() is reached only when sources is
        // not empty.
        EXPECT_TRUE(page.sources.empty()) << name << " loads " << page.sources.front();
    }
}

TEST(HelpPages, TheIndexListsEveryHelpPage)
{
    const auto pages = helpPages();
    const auto index = pages.find(std::string(resources::kDefaultHelpPage));
    ASSERT_NE(index, pages.end());
    std::set<std::string> listed;
    // Anchors are stripped, so linking to "x.htm#part" counts as listing x.htm.
    for (const std::string& link : index->second.links)
        listed.insert(splitAnchor(link).first);
    for (const auto& [name, page] : pages) {
        if (name != resources::kDefaultHelpPage) {
            EXPECT_TRUE(listed.count(name)) << name << " is missing from the index";
        }
    }
}

namespace {

// A command or button text as the page names it: no mnemonic, no shortcut.
std::string shownName(QString text)
{
    // "&Copy\tCtrl+C" becomes "Copy": the text before the first tab is kept and every '&' is
    // removed.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text.toStdString();
}

} // namespace

TEST(HelpPages, TheTableViewPageNamesTheMenusCommandsAsTheMenuDoes)
{
    apptest::FrameFixture fixture;
    // The commands of the table's context menu, in its order.
    const int commands[] = {tablecmd::kFont,          tablecmd::kAutosize,         tablecmd::kShowHideColumn,
                            tablecmd::kCopy,          tablecmd::kFind,             tablecmd::kFindNext,
                            tablecmd::kFindInReport,  tablecmd::kAddCalculatedField, tablecmd::kCalculatedFields,
                            tablecmd::kAddressBlocks, tablecmd::kFilter,           tablecmd::kDeleteField,
                            tablecmd::kProperties};
    std::set<std::string> menu;
    for (const int id : commands) {
        // The fixture's frame must have a QAction for each id; a null one fails the test and names
        // the id.
        QAction* action = fixture.frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        menu.insert(shownName(action->text()));
    }
    const auto page = readPage("table_view.htm");
    ASSERT_TRUE(page.has_value());
    // Compared as sets, so both sides must name the same commands, but order and repeats on the
    // page are ignored.
    const std::set<std::string> named(page->listedBold.begin(), page->listedBold.end());
    EXPECT_EQ(named, menu);
}

TEST(HelpPages, TheAddressBlocksPageNamesOnlyButtonsTheWindowShows)
{
    CReportDB fields;
    CObjectListContext context;
    context.fields = &fields;
    CSelectAddressBlockDialog dialog(context);
    dialog.show();
    // Lets the events queued by show() run before visibility is read, so buttons the dialog hides
    // count as not shown.
    QApplication::processEvents();
    std::set<std::string> shown;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisible())
            shown.insert(shownName(button->text()));
    }
    const auto page = readPage("address_blocks.htm");
    ASSERT_TRUE(page.has_value());
    // Stops the loop below from passing when the page names no buttons at all.
    ASSERT_FALSE(page->listedBold.empty());
    for (const std::string& name : page->listedBold)
        EXPECT_TRUE(shown.count(name)) << "address_blocks.htm names \"" << name << "\", which the window does not show";
}

TEST(HelpPages, TheSplashLeadsToAFirstTemplateWalkedThroughWithTheWindowsOwnNames)
{
    const auto splash = readPage("Splash.htm");
    ASSERT_TRUE(splash.has_value());
    std::vector<std::string> pages;
    // Only links containing ".htm" are kept, which drops help.css, so exactly one page link must
    // remain.
    for (const std::string& link : splash->links)
        if (link.find(".htm") != std::string::npos)
            pages.push_back(link);
    const std::string walkThrough = std::string(resources::kDefaultHelpPage) + "#getting_started";
    EXPECT_EQ(pages, std::vector<std::string>{walkThrough}) << "the splash's Getting started link";
    const auto index = readPage(std::string(resources::kDefaultHelpPage));
    ASSERT_TRUE(index.has_value());
    ASSERT_TRUE(index->ids.count("getting_started")) << "the help's first page has the walk-through";

    // The names the walk-through may give: the main window's menus and
    // commands, and the controls of the trap bar, the import and the export.
    apptest::FrameFixture fixture;
    std::set<std::string> shown;
    auto take = [&](QString text) {
        // Mnemonics, shortcuts and surrounding blanks go, and a trailing colon is cut, so a label
        // "&Template name:" is recorded as "Template name".
        text = QString::fromStdString(shownName(text)).trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (!text.isEmpty())
            shown.insert(text.toStdString());
    };
    // The menu bar's own entries, such as the titles of the menus, besides the commands under
    // them.
    for (QAction* menu : fixture.frame->menuBar()->actions())
        take(menu->text());
    for (QAction* action : fixture.frame->findChildren<QAction*>())
        take(action->text());
    // Built but never shown, since findChild* sees a widget's children whether or not it is on
    // screen.
    CTrapBar bar(GetLevelArray(), fixture.fields, nullptr);
    CSelectTemplateDlg import(nullptr, GetLevelArray());
    CExportXmlDlg exportDialog(nullptr, fixture.doc, &fixture.recentDtds);
    for (const QWidget* window : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(&import),
                                  static_cast<QWidget*>(&exportDialog)}) {
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            take(button->text());
        for (const QLabel* label : window->findChildren<QLabel*>())
            take(label->text());
    }
    // This covers every bold text in a list item anywhere on the index page, not only inside the
    // walk-through.
    for (const std::string& name : index->listedBold)
        EXPECT_TRUE(shown.count(name)) << "the walk-through names \"" << name << "\", which no window shows";

    // It walks from the report to the XML through these commands, in this order.
    std::vector<std::string> steps;
    for (const int id : {cmd::kLoadReport, cmd::kNewTemplate, cmd::kOutputMode, cmd::kNewElement,
                         cmd::kImportElements, cmd::kExportXml, cmd::kSaveProfile}) {
        QAction* action = fixture.frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        steps.push_back(shownName(action->text()));
    }
    auto at = index->listedBold.begin();
    for (const std::string& step : steps) {
        // Each search begins where the previous step was found, so the commands must occur in
        // listedBold in the order given.
        at = std::find(at, index->listedBold.end(), step);
        ASSERT_NE(at, index->listedBold.end()) << "the walk-through does not name " << step << " in its place";
    }
}

// Deleting a template keeps its child templates, which move up one level:
// the answer to the delete question says so. The walk-through tells how a
// child template comes to stand under its parent.
TEST(HelpPages, TheTemplatePagesSayWhatDeleteDoesToChildTemplatesAndHowOneIsMade)
{
    const auto plainText = [](const std::string& page) {
        QFile file(resources::ProgramPagePath(QString::fromStdString(page)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        QString text = QString::fromUtf8(file.readAll());
        // Strips every tag except dd and h2 openings and closings, keeping those as markers that
        // the searches below use to mark section bounds.
        text.remove(QRegularExpression(QStringLiteral("<(?!dd|/dd|h2|/h2)[^>]*>")));
        return foldBlanks(text.toStdString());
    };
    const std::string pane = plainText("template_pane.htm");
    const auto question = pane.find("Okay to delete template");
    ASSERT_NE(question, std::string::npos);
    // Both searches start at the question, so the answer taken is the first dd after it. The slice
    // keeps the leading "<dd>" marker.
    const auto start = pane.find("<dd>", question), end = pane.find("</dd>", question);
    ASSERT_LT(start, end);
    const std::string answer = pane.substr(start, end - start);
    EXPECT_NE(answer.find("child templates are kept"), std::string::npos) << answer;
    EXPECT_NE(answer.find("move up one level"), std::string::npos) << answer;

    const std::string index = plainText(std::string(resources::kDefaultHelpPage));
    // Finds the closing of the heading that holds "Getting started", then the next heading after
    // it. If there is no later heading, next is npos and substr runs to the end of the page.
    const auto walk = index.find("Getting started"), next = index.find("<h2>", index.find("</h2>", walk));
    ASSERT_LT(walk, next);
    const std::string steps = index.substr(walk, next - walk);
    EXPECT_NE(steps.find("Add child templates"), std::string::npos);
    EXPECT_NE(steps.find("under the template whose records come before its own"), std::string::npos);
}
