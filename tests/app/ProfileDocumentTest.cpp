// The profile document: open, modify, save and read back, the save prompt on
// every path that would lose changes, a failed open, a file that is not a
// profile, the profile folder, and schemas that fail to load.

#include "AppTestSupport.h"

#include "support/TempDir.h"
#include "core/ShellServices.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace tarnwick;
using apptest::MappingReset;
using apptest::ScriptedPrompts;
using apptest::TextProfileStore;

namespace {

// Each test gets a fresh document wired to a text profile store, scripted prompts, a recent list
// and two hooks. Members are built in declaration order, so `reset` is built first and destroyed
// last, and `store` and `prompts` exist before `doc` takes them.
struct DocFixture : ::testing::Test {
    DocFixture()
    {
        CKestraDoc::Hooks hooks;
        // The document's mapping-clear hook empties the global level array, which the tests then
        // read through GetLevelArray.
        hooks.clearMapping = [] { GetLevelArray().ClearAll(); };
        // Records each path the document hands over as a report and reports success, so the report
        // test can check which files reached it.
        hooks.loadReport = [this](const std::string& path) {
            reportsLoaded.push_back(path);
            return true;
        };
        doc.SetHooks(std::move(hooks));
        doc.SetRecentProfiles(&recent);
        // The tests set the modified flag through SetProfileModified and read it back through
        // doc.IsModified, which relies on this document being the active one.
        SetActiveDocument(&doc);
    }
    std::string writeProfile(const std::string& name, const std::string& body)
    {
        // Every profile file starts with a "profile" line before the body, which is why the
        // read-back expectations below begin with "profile\n".
        return dir.write(name, "profile\n" + body).string();
    }

    MappingReset reset;
    testsupport::TempDir dir;
    TextProfileStore store;
    ScriptedPrompts prompts;
    CKestraDoc doc{store, prompts};
    COvRecentFileList recent{32821, "Recent Profile List", "File%d", 8, 30};
    std::vector<std::string> reportsLoaded;
};

} // namespace

TEST_F(DocFixture, OpenModifySaveAndReadBackTheSameBytes)
{
    // The body names level 1 "Header" and level 5 "Detail" and sets a validation schema path.
    const std::string path = writeProfile("a.pz", "template 1 Header\ntemplate 5 Detail\nvalidate /s/x.dtd\n");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(doc.PathName(), path);
    EXPECT_EQ(doc.Title(), "a.pz");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(GetLevelArray()[5].GetName(), "Detail");
    EXPECT_EQ(doc.SchemaPath(), "/s/x.dtd");
    // A successful open puts the file at the front of the recent list.
    EXPECT_EQ(recent.Entries().front(), path);

    GetLevelArray()[7].SetName("Total");
    // The level is renamed directly on the array, so the test marks the profile modified itself
    // before saving.
    SetProfileModified(true);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
    // A successful save clears both the document's flag and the global changed flag.
    EXPECT_FALSE(IsProfileChanged());
    const std::string saved = testsupport::readFile(path);

    // Read back and save elsewhere: the same bytes.
    ASSERT_TRUE(doc.OnNewDocument());
    // A new document empties every level name, so the name read back next can only have come from
    // the file.
    EXPECT_EQ(GetLevelArray()[7].GetName(), "");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(GetLevelArray()[7].GetName(), "Total");
    prompts.savePath = dir.file("b.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    // Equal bytes show that loading and saving again loses and reorders nothing.
    EXPECT_EQ(testsupport::readFile(prompts.savePath), saved);
    EXPECT_EQ(doc.PathName(), prompts.savePath);
}

TEST_F(DocFixture, SavingAnUntitledProfileProposesUntitledPz)
{
    // The folder setting ends in "/", and the proposal is that folder plus "Untitled.pz", for
    // example "/tmp/d/" + "Untitled.pz".
    SetFolderSetting(kFolderProfile, dir.path().string() + "/");
    EXPECT_EQ(doc.Title(), "Untitled");
    prompts.savePath.clear(); // the dialog is cancelled
    EXPECT_FALSE(doc.Save());
    ASSERT_EQ(prompts.proposedPaths.size(), 1u);
    EXPECT_EQ(prompts.proposedPaths[0], dir.path().string() + "/Untitled.pz");
    // Cancelling the name dialog means the store is never asked to write.
    EXPECT_EQ(store.saves, 0);
}

TEST_F(DocFixture, TheProfileFolderFollowsTheSavedFileNotTheCurrentFolder)
{
    testsupport::TempDir other;
    SetFolderSetting(kFolderProfile, "/somewhere/else/");
    prompts.savePath = other.file("mapping.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    // The folder becomes the absolute folder of the saved file with a trailing "/", replacing the
    // earlier setting.
    EXPECT_EQ(GetFolderSetting(kFolderProfile),
              QFileInfo(QString::fromStdString(other.path().string())).absoluteFilePath().toStdString() + "/");
}

TEST_F(DocFixture, AFailedSaveKeepsTheProfileModified)
{
    SetProfileModified(true);
    store.failSaves = true;
    prompts.savePath = dir.file("x.pz").string();
    EXPECT_FALSE(doc.SaveAs());
    EXPECT_TRUE(doc.IsModified());
    // A failed save leaves the document untitled and still modified, so the changes are not lost
    // silently.
    EXPECT_EQ(doc.PathName(), "");
}

TEST_F(DocFixture, ThePromptBeforeLosingChangesAnsweredEachWay)
{
    const std::string first = writeProfile("first.pz", "template 1 One\n");
    const std::string second = writeProfile("second.pz", "template 2 Two\n");
    ASSERT_TRUE(doc.OpenDocumentFile(first));

    // Cancel: nothing happens.
    GetLevelArray()[3].SetName("Edited");
    SetProfileModified(true);
    // Each prompt takes the next scripted answer, and askedTitles records the title each prompt
    // asked about.
    prompts.answers = {IDCANCEL};
    EXPECT_FALSE(doc.OpenDocumentFile(second));
    EXPECT_EQ(doc.PathName(), first);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(GetLevelArray()[3].GetName(), "Edited");
    // Only one prompt was shown, and it named the current file.
    EXPECT_EQ(prompts.askedTitles, (std::vector<std::string>{"first.pz"}));

    // No: the changes go, the other profile comes.
    prompts.answers = {IDNO};
    EXPECT_TRUE(doc.OpenDocumentFile(second));
    EXPECT_EQ(doc.PathName(), second);
    // Answering No discards the edits without writing the first file.
    EXPECT_EQ(testsupport::readFile(first), "profile\ntemplate 1 One\n");

    // Yes: saved first.
    GetLevelArray()[4].SetName("Four");
    SetProfileModified(true);
    prompts.answers = {IDYES};
    EXPECT_TRUE(doc.NewDocument());
    // Answering Yes writes the edit into the open file before the new document replaces it, with
    // levels listed in ascending order.
    EXPECT_EQ(testsupport::readFile(second), "profile\ntemplate 2 Two\ntemplate 4 Four\n");
    EXPECT_EQ(doc.Title(), "Untitled");

    // Yes, but the save is cancelled: the new profile does not come.
    GetLevelArray()[6].SetName("Six");
    SetProfileModified(true);
    prompts.answers = {IDYES};
    prompts.savePath.clear();
    // Yes followed by a cancelled name dialog aborts the whole new-document step, and the edits
    // stay.
    EXPECT_FALSE(doc.NewDocument());
    EXPECT_EQ(GetLevelArray()[6].GetName(), "Six");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocFixture, TheOpenProfileIsReadAgainOnlyWhenModified)
{
    const std::string path = writeProfile("same.pz", "template 1 One\n");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(store.opens, 1);
    EXPECT_TRUE(doc.OpenDocumentFile(path));
    // Reopening the same unmodified file succeeds without reading the store again.
    EXPECT_EQ(store.opens, 1);
    GetLevelArray()[1].SetName("Changed");
    SetProfileModified(true);
    prompts.answers = {IDNO};
    // Once modified, reopening the same path prompts, and No discards the edit, reads the file
    // again and restores "One".
    EXPECT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(store.opens, 2);
    EXPECT_EQ(GetLevelArray()[1].GetName(), "One");
}

TEST_F(DocFixture, AProfileThatFailsToLoadLeavesAnEmptyUntitledDocument)
{
    const std::string good = writeProfile("good.pz", "template 1 One\n");
    // The "broken" line makes the load fail after level 2 has already been read.
    const std::string bad = writeProfile("bad.pz", "template 2 Half\nbroken\ntemplate 3 Never\n");
    ASSERT_TRUE(doc.OpenDocumentFile(good));
    EXPECT_FALSE(doc.OpenDocumentFile(bad));
    EXPECT_EQ(doc.PathName(), "");
    EXPECT_EQ(doc.Title(), "Untitled");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(GetLevelArray()[1].GetName(), "");
    EXPECT_EQ(GetLevelArray()[2].GetName(), ""); // the half-read part is gone too
    // The failed file is not added to the recent list.
    EXPECT_EQ(recent.Entries().front(), good);

    // Save cannot put anything over the file that failed: it asks for a name.
    prompts.savePath.clear();
    // The failed path was not kept, so Save asks for a name, and cancelling it leaves the bad file
    // untouched.
    EXPECT_FALSE(doc.Save());
    EXPECT_EQ(testsupport::readFile(bad), "profile\ntemplate 2 Half\nbroken\ntemplate 3 Never\n");
}

TEST_F(DocFixture, AFileThatCannotBeOpenedLeavesTheProfileAsItWas)
{
    const std::string good = writeProfile("good.pz", "template 1 One\n");
    ASSERT_TRUE(doc.OpenDocumentFile(good));
    // A missing file changes neither the path nor the levels; it only shows one message box.
    EXPECT_FALSE(doc.OpenDocumentFile(dir.file("missing.pz").string()));
    EXPECT_EQ(doc.PathName(), good);
    EXPECT_EQ(GetLevelArray()[1].GetName(), "One");
    ASSERT_EQ(reset.messages->boxes().size(), 1u);
    EXPECT_EQ(reset.messages->boxes()[0].stringId, 1407u);
}

TEST_F(DocFixture, AReportOpenedAsAProfileIsOfferedAsAReport)
{
    const std::string good = writeProfile("good.pz", "template 1 One\n");
    const std::string report = dir.write("sales.txt", "PAGE 1\nline\n").string();
    ASSERT_TRUE(doc.OpenDocumentFile(good));

    // The queued reply answers the box asking whether to treat the file as a report. With No, the
    // hook is never called.
    reset.messages->queueReply(IDNO);
    EXPECT_FALSE(doc.OpenDocumentFile(report));
    EXPECT_TRUE(reportsLoaded.empty());

    reset.messages->queueReply(IDYES);
    // Even with Yes, the open itself returns false; the report hook gets the path and the profile
    // stays as it was.
    EXPECT_FALSE(doc.OpenDocumentFile(report));
    EXPECT_EQ(reportsLoaded, (std::vector<std::string>{report}));
    EXPECT_EQ(doc.PathName(), good);
    EXPECT_EQ(GetLevelArray()[1].GetName(), "One");
    const auto boxes = reset.messages->boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].stringId, 1408u);
    // MB_TYPEMASK keeps only the button set of the style, so this checks for a Yes/No box.
    EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_NE(boxes[0].text.find("sales.txt"), std::string::npos);
}

TEST_F(DocFixture, CloseAllEmptiesOptionsButKeepsTheProcessingInstructionText)
{
    const std::string path = writeProfile("pi.pz", "validate /s/a.xsd\npi <?x y?>\n");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    doc.Output().includeProcessingInstructions = true;
    doc.SetStylesheet("/s/look.css", "CSS");
    doc.Output().includeStylesheet = true;
    // The type is given as "CSS" and read back in lower case.
    EXPECT_EQ(doc.GetStylesheetType(), "css");
    EXPECT_EQ(doc.GetValidationText().toStdString(), "Validating with \"/s/a.xsd\".");
    EXPECT_EQ(doc.GetStylesheetText().toStdString(), "Including \"/s/look.css\".");
    // A new document clears the schema, the stylesheet and the validate and include flags, but
    // keeps the processing-instruction text.
    ASSERT_TRUE(doc.NewDocument());
    EXPECT_EQ(doc.SchemaPath(), "");
    EXPECT_EQ(doc.Output().stylesheet, "");
    EXPECT_FALSE(doc.Output().validate);
    EXPECT_FALSE(doc.Output().includeProcessingInstructions);
    EXPECT_EQ(doc.Output().processingInstructions, "<?x y?>");
    EXPECT_EQ(doc.GetValidationText().toStdString(), "Not validating.");
    EXPECT_EQ(doc.GetStylesheetText().toStdString(), "Not including a stylesheet.");
}

TEST_F(DocFixture, RenamingATemplateTrimsItAndMarksTheProfile)
{
    // Surrounding spaces are trimmed and the profile is marked modified.
    doc.RenameTemplate(3, "  Invoice Line  ");
    EXPECT_EQ(GetLevelArray()[3].GetName(), "Invoice Line");
    EXPECT_TRUE(doc.IsModified());
    SetProfileModified(false);
    // Index -1 leaves the modified flag untouched.
    doc.RenameTemplate(-1, "root");
    EXPECT_FALSE(doc.IsModified());
}

namespace {

// Carries a name so schemaName can tell which reader built the loaded schema and for which path.
struct NamedSchema : CLoadedSchema {
    explicit NamedSchema(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Readers that succeed only for paths holding "good"; they record what was tried.
struct FakeReaders : ISchemaReaders {
    // Logs the kind, plus " quiet" when quiet is set, so a quiet DTD attempt logs "dtd quiet".
    std::unique_ptr<CLoadedSchema> read(const char* kind, const std::string& path, bool quiet)
    {
        tried.push_back(std::string(kind) + (quiet ? " quiet" : ""));
        if (path.find("good") == std::string::npos)
            return nullptr;
        return std::make_unique<NamedSchema>(std::string(kind) + ":" + path);
    }
    std::unique_ptr<CLoadedSchema> LoadDtd(const std::string& p, bool q) override { return read("dtd", p, q); }
    std::unique_ptr<CLoadedSchema> LoadXdr(const std::string& p, bool q) override { return read("xdr", p, q); }
    std::unique_ptr<CLoadedSchema> LoadXsd(const std::string& p, bool q) override { return read("xsd", p, q); }
    std::vector<std::string> tried;
};

std::string schemaName(const CKestraDoc& doc)
{
    // The cast yields null when no schema is loaded or it is not a NamedSchema, and the result is
    // then an empty string.
    const auto* s = dynamic_cast<const NamedSchema*>(doc.Schema());
    return s ? s->name : std::string();
}

} // namespace

TEST_F(DocFixture, ASchemaThatFailsToLoadLeavesTheOldOneInPlace)
{
    FakeReaders readers;
    doc.SetSchemaReaders(&readers);
    // The upper-case extension still picks the DTD reader.
    ASSERT_TRUE(doc.LoadSchemaFile("/s/good.DTD"));
    EXPECT_EQ(schemaName(doc), "dtd:/s/good.DTD");
    // The failed XSD load leaves the earlier DTD schema loaded.
    EXPECT_FALSE(doc.LoadSchemaFile("/s/bad.xsd"));
    EXPECT_EQ(schemaName(doc), "dtd:/s/good.DTD");
    ASSERT_TRUE(doc.LoadSchemaFile("/s/good.xdr"));
    EXPECT_EQ(schemaName(doc), "xdr:/s/good.xdr");
}

TEST_F(DocFixture, OtherExtensionsTryDtdThenXdrButNeverXsd)
{
    FakeReaders readers;
    doc.SetSchemaReaders(&readers);
    EXPECT_FALSE(doc.LoadSchemaFile("/s/bad.schema"));
    // An unknown extension tries DTD and then XDR, both quietly, and shows a single message box
    // once both fail.
    EXPECT_EQ(readers.tried, (std::vector<std::string>{"dtd quiet", "xdr quiet"}));
    ASSERT_EQ(reset.messages->boxes().size(), 1u);
    EXPECT_EQ(reset.messages->boxes()[0].stringId, 1400u);
    readers.tried.clear();
    EXPECT_TRUE(doc.LoadSchemaFile("/s/good.txt"));
    // Trying stops at the first reader that succeeds.
    EXPECT_EQ(readers.tried, (std::vector<std::string>{"dtd quiet"}));
}

TEST_F(DocFixture, FreeingTheSchemaDeletesItsLog)
{
    FakeReaders readers;
    doc.SetSchemaReaders(&readers);
    ASSERT_TRUE(doc.LoadSchemaFile("/s/good.dtd"));
    const auto log = dir.write("log.htm", "<html/>");
    doc.SetSchemaLogPath(log.string());
    // Freeing drops the schema, deletes the log file and clears the stored log path.
    doc.FreeSchema();
    EXPECT_EQ(doc.Schema(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(doc.SchemaLogPath(), "");
}
