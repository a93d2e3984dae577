// Start-up and shutdown order with recording services, the start-up that ends
// early, and the command line.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/StartupServices.h"
#include "engine/AddressBlockList.h"
#include "engine/LevelArray.h"
#include "engine/ProcessObjects.h"
#include "core/SettingsKeys.h"
#include "engine/ElementTreeRenames.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace tarnwick;

namespace {

// Each override pushes its step name onto steps, so a test compares the order in which the app
// called its services; only process objects, UI services and the page source do more than record,
// and LoadPageSource answers with pageSourceLoads so a test can make the start fail there.
class RecordingStartup final : public IStartupServices {
public:
    void CreateProcessObjects() override
    {
        steps.push_back("process objects");
        // The real process objects are made first so the checks below read what they hold at the
        // moment of creation.
        tarnwick::CreateProcessObjects();
        // What the objects hold when they are made, and whether a window came first.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<CMainFrame*>(widget))
                ++framesBeforeObjects;
        // True once any level of the level array is in use; the loop runs over all kLevelCount
        // levels.
        bool anyTemplate = false;
        for (int level = 0; level < kLevelCount; ++level)
            anyTemplate = anyTemplate || GetLevelArray()[level].IsUsed();
        // True only when no level is used, the address block list is empty, no find dialog exists,
        // the search runs down, the view selection box is empty and both rule strings are
        // kRuleTextLength long, one of dashes and one of blanks.
        objectsAtStartValues = !anyTemplate && GetAddressBlockList().GetCount() == 0 &&
                               GetFindState().findDialog == nullptr && GetFindState().searchDown &&
                               GetViewSelectionBox().empty && GetRuleDashes() == std::string(kRuleTextLength, '-') &&
                               GetRuleBlanks() == std::string(kRuleTextLength, ' ');
    }
    void CreateInputFileList() override { steps.push_back("input file list"); }
    bool LoadPageSource() override
    {
        steps.push_back("page source");
        return pageSourceLoads;
    }
    void LoadSettings() override { steps.push_back("settings"); }
    void CreateWorkFolder() override { steps.push_back("work folder"); }
    void InstallFormatter() override { steps.push_back("formatter"); }
    void InstallFormulaServices() override { steps.push_back("formula services"); }
    void InstallUiServices() override
    {
        steps.push_back("ui services");
        // Message boxes raised from here on go to the recording service; UninstallUiServices
        // clears it again.
        SetMessageService(messages);
    }
    std::unique_ptr<IXmlEngineHost> CreateEngine(CReportDB&, CElementTree&) override
    {
        steps.push_back("engine");
        // An empty engine slot is enough: shutdown then records "~engine" and "~extraction", and
        // would record the "~no" forms if the app handed back null.
        return std::make_unique<CEngineSlot>();
    }
    void DeleteInputFileList() override { steps.push_back("~input file list"); }
    void EndExtraction(IXmlEngineHost* engine) override { steps.push_back(engine ? "~extraction" : "~no extraction"); }
    void UnloadPageSource() override { steps.push_back("~page source"); }
    void DeleteEngine(std::unique_ptr<IXmlEngineHost> engine) override
    {
        steps.push_back(engine ? "~engine" : "~no engine");
    }
    void RemoveWorkFolder() override { steps.push_back("~work folder"); }
    void UninstallUiServices() override
    {
        steps.push_back("~ui services");
        SetMessageService(nullptr);
    }

    // Step names in call order; the names starting with a tilde are the shutdown steps.
    std::vector<std::string> steps;
    bool pageSourceLoads = true;
    int framesBeforeObjects = 0;
    bool objectsAtStartValues = false;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
};

// Builds the argument list from UTF-8 strings and passes only the given arguments to
// CommandLine::Parse.
CommandLine parse(std::initializer_list<const char*> args)
{
    QStringList list;
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return CommandLine::Parse(list);
}

} // namespace

TEST(Startup, ServicesComeUpAndGoDownInTheirOrder)
{
    RecordingStartup services;
    {
        CKestraApp app(std::make_unique<apptest::TextProfileStore>());
        ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
        // Start order: process objects come before UI services, and the engine comes last, after
        // settings, work folder, formatter and formula services.
        EXPECT_EQ(services.steps, (std::vector<std::string>{"process objects", "ui services", "input file list",
                                                            "page source", "settings", "work folder", "formatter",
                                                            "formula services", "engine"}));
        ASSERT_NE(app.Frame(), nullptr);
        EXPECT_EQ(app.Document()->Title(), "Untitled");
        EXPECT_EQ(GetActiveDocument(), app.Document());
        // Cleared so the list checked after the scope holds only what ExitInstance and the app's
        // destruction recorded.
        services.steps.clear();
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(app.Frame(), nullptr);
        EXPECT_EQ(GetActiveDocument(), nullptr);
    }
    // Shutdown is not the reverse of start: the input file list goes first and the UI services go
    // last, after the work folder.
    EXPECT_EQ(services.steps, (std::vector<std::string>{"~input file list", "~extraction", "~page source", "~engine",
                                                        "~work folder", "~ui services"}));
}

TEST(Startup, TheProcessWideObjectsComeBeforeTheFirstWindow)
{
    RecordingStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
    ASSERT_FALSE(services.steps.empty());
    EXPECT_EQ(services.steps.front(), "process objects");
    // The hook counted CMainFrame top-level widgets while the objects were being made; zero means
    // the window came later.
    EXPECT_EQ(services.framesBeforeObjects, 0);
    EXPECT_TRUE(services.objectsAtStartValues);
    ASSERT_NE(app.Frame(), nullptr);
    app.ExitInstance();
}

TEST(Startup, FieldRenamesReachTheOutputTreeWhileTheProgramRuns)
{
    RecordingStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
    CElementNode node;
    node.SetName("Item");
    CDatum datum;
    datum.SetLevel(1);
    datum.SetFieldName("Qty");
    node.AddDatum(datum);
    CElementTreeItem* item = app.ElementTree().InsertElement(std::move(node), nullptr);
    ASSERT_NE(item, nullptr);

    // While the app runs, a forwarded rename reaches the datum in the app's element tree, so Qty
    // becomes Quantity.
    ForwardFieldRenameToElementTree("Qty", "Quantity");
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Quantity");

    EXPECT_EQ(app.ExitInstance(), 0);
    // Once the program has gone, nothing reaches the tree it had.
    ForwardFieldRenameToElementTree("Quantity", "Amount");
    // After ExitInstance the forward no longer reaches that tree, so the name stays Quantity
    // rather than Amount.
    EXPECT_EQ(item->GetNode().GetDatum(0)->GetFieldName(), "Quantity");
}

TEST(Startup, APageSourceThatCannotBeBoundEndsTheStart)
{
    RecordingStartup services;
    services.pageSourceLoads = false;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    // With LoadPageSource returning false the start ends there: settings, work folder and every
    // later step are never called.
    EXPECT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::ExitFailed);
    EXPECT_EQ(services.steps.back(), "page source");
    EXPECT_EQ(app.Frame(), nullptr);
    app.ExitInstance();
    // ExitInstance still takes down what was made, and the UI services are again the last to go.
    EXPECT_EQ(services.steps.back(), "~ui services");
}

TEST(Startup, EmbeddedStartsMakeNothing)
{
    RecordingStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    // An automation start returns ExitOk before any service is called, not even the process
    // objects.
    EXPECT_EQ(app.InitInstance(parse({"-Automation"}), services, false), CKestraApp::StartResult::ExitOk);
    EXPECT_TRUE(services.steps.empty());
    EXPECT_EQ(app.Frame(), nullptr);
}

TEST(Startup, RecentListsAreReadAtStartAndWrittenAtExit)
{
    // One profile is stored before start, so the list begins with one entry.
    settings::writePath("Recent Profile List", "File1", "/p/one.pz");
    RecordingStartup services;
    {
        CKestraApp app(std::make_unique<apptest::TextProfileStore>());
        ASSERT_EQ(app.InitInstance({}, services, false), CKestraApp::StartResult::Run);
        ASSERT_EQ(app.RecentProfiles()->Entries().size(), 1u);
        app.RecentProfiles()->Add("/p/two.pz");
        app.RecentStylesheets()->Add("css/site.css", false);
        app.ExitInstance();
    }
    EXPECT_EQ(settings::readPath("Recent Profile List", "File1"), "/p/two.pz");
    // The newly added profile takes File1 and the entry read at start moves down to File2.
    EXPECT_EQ(settings::readPath("Recent Profile List", "File2"), "/p/one.pz");
    EXPECT_EQ(settings::readPath("Recent Stylesheet List", "File1"), "css/site.css");
}

TEST(Startup, AProfileNamedOnTheCommandLineOpensOnceTheWindowShows)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("start.pz", "profile\ntemplate 2 Start\n").string();
    RecordingStartup services;
    CKestraApp app(std::make_unique<apptest::TextProfileStore>());
    ASSERT_EQ(app.InitInstance(parse({path.c_str()}), services, false), CKestraApp::StartResult::Run);
    // Opening the named file waits on the event loop, so the path is still empty right after
    // InitInstance.
    EXPECT_EQ(app.Document()->PathName(), ""); // not yet: after the window shows
    QCoreApplication::processEvents();
    EXPECT_EQ(app.Document()->PathName(), path);
    // The profile's template line names level 2, which shows the file was read and not just named.
    EXPECT_EQ(GetLevelArray()[2].GetName(), "Start");
    app.ExitInstance();
    // The level array is process-wide, so it is cleared to leave no level in use for tests run
    // later in the same process.
    GetLevelArray().ClearAll();
}

TEST(CommandLine, SwitchesAndTheFile)
{
    struct Case {
        std::initializer_list<const char*> args;
        CommandLine::Action action;
        const char* file;
        bool quit;
    };
    // Switches are taken with either a dash or a slash and in any letter case; in the -Quit case
    // the first plain argument becomes the file and c.pz is not taken.
    const Case cases[] = {
        {{"/tmp/a.pz"}, CommandLine::Action::Run, "/tmp/a.pz", false},
        {{"-Embedding"}, CommandLine::Action::Embedded, "", false},
        {{"/AUTOMATION"}, CommandLine::Action::Embedded, "", false},
        {{"/Register"}, CommandLine::Action::Register, "", false},
        {{"-regserver"}, CommandLine::Action::Register, "", false},
        {{"/Unregister"}, CommandLine::Action::Unregister, "", false},
        {{"-Unregserver"}, CommandLine::Action::Unregister, "", false},
        {{"b.pz", "-Quit", "c.pz"}, CommandLine::Action::Run, "b.pz", true},
        {{"/home/u/x.pz"}, CommandLine::Action::Run, "/home/u/x.pz", false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        // The first argument is streamed so a failure names its case.
        EXPECT_EQ(line.action, c.action) << *c.args.begin();
        EXPECT_EQ(line.file, c.file) << *c.args.begin();
        EXPECT_EQ(line.quitAfterStart, c.quit) << *c.args.begin();
    }
    // A switch the parser does not know is kept in unknown as it was given.
    EXPECT_EQ(parse({"-bogus"}).unknown, QStringList{"-bogus"});
}
