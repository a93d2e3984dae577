// Template records whose parents lead back to themselves cannot be made through
// any operation; should one exist anyway, every walk up the parents still
// ends: the export finishes or fails, it never hangs.

#include "ExtractionFixture.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "core/RecordingMessageService.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"
#include "support/DamagedLevels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

// Builds a text datum tied to one level and one field name; Tree gives each element one, pairing
// Invoice with level 1 and InvNo, Item with 2 and Item, Note with 3 and Note.
CDatum TextDatum(const std::string& name, int level, const std::string& field)
{
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    return datum;
}

class TemplateCycleTest : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // The recorder goes in before anything can report, and the service it replaces is kept so
        // TearDown can put it back.
        messages = std::make_shared<RecordingMessageService>();
        previousMessages = SetMessageService(messages);
        // Two invoices, each with one item and one note, each level indented two blanks more than
        // the one above.
        UseReport({{"INVOICE 1001", "  ITEM Widget", "    NOTE fragile", "INVOICE 1002", "  ITEM Sprocket",
                     "    NOTE none"}});
        Define(1, "INVOICE", 1);
        Define(2, "  ITEM", 1);
        Define(3, "    NOTE", 1);
        // Levels 2 and 3 take the level just above as parent, giving the chain 3 -> 2 -> 1 that
        // the cases below bend into cycles; SetParent must accept these links because none of them
        // closes a loop.
        for (int level : {2, 3}) {
            PlLevel& record = GetLevelArray()[level];
            EXPECT_TRUE(record.SetParent(level - 1));
            record.SetDirection(1);
            record.SetRelationship(1);
        }
        // Level 1 has no parent but gets the same direction and relationship, so all three levels
        // are set alike.
        GetLevelArray()[1].SetDirection(1);
        GetLevelArray()[1].SetRelationship(1);
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Item", kFieldCharacter, 2, 0, 7, 10);
        AddField("Note", kFieldCharacter, 3, 0, 9, 10);
    }
    void TearDown() override
    {
        // Restored before the fixture's own teardown, so later tests never report into this test's
        // recorder.
        SetMessageService(previousMessages);
        ExtractionFixture::TearDown();
    }

    // Invoices > Invoice (each) > Item (each) > Note (each).
    std::shared_ptr<CVirtualTree> Tree()
    {
        auto tree = std::make_shared<CVirtualTree>(true);
        CVirtualTreeNode* parent = nullptr;
        CElementNode top("Invoices");
        // The root goes in with no parent; AddNode writes the new tree node into its last
        // argument, and the loop hangs each next element under the node it gets back.
        EXPECT_TRUE(tree->AddNode(&top, nullptr, parent));
        const struct {
            const char* name;
            int level;
            const char* field;
        } nodes[] = {{"Invoice", 1, "InvNo"}, {"Item", 2, "Item"}, {"Note", 3, "Note"}};
        for (const auto& n : nodes) {
            CElementNode node(n.name);
            // Each element is triggered once per record of its own level.
            node.SetTrigger(kTriggerPerTemplate, n.level);
            node.AddDatum(TextDatum(n.field, n.level, n.field));
            CVirtualTreeNode* added = nullptr;
            EXPECT_TRUE(tree->AddNode(&node, parent, added));
            parent = added;
        }
        return tree;
    }

    // The whole export on a worker; a walk that never ends fails the test
    // after the limit instead of hanging the run.
    void ExportWithin(std::chrono::seconds limit, const char* what)
    {
        // The whole export runs on the worker, and the lambda uses the fixture through this, so
        // the fixture must outlive the task; both ways out of ExportWithin ensure that.
        auto task = std::async(std::launch::async, [this] {
            // Marking the tables out of date makes every export rebuild them from the parents as
            // they are now, not as they were at the previous export.
            table.SetTablesOutOfDate(true);
            CXMLContext context;
            context.SetFolder(dir.file("out").string());
            context.SetBaseName("orders");
            context.SetTree(Tree());
            CQuietStepHost quiet;
            // The steps are joined with &&, so a failed step skips the rest and the task returns
            // false, which still counts as having ended.
            return engine->PopulateLevelTables(-1) && engine->KnitLevelTablesTogether() &&
                   context.WriteXml(quiet, &table);
        });
        if (task.wait_for(limit) != std::future_status::ready) {
            std::fprintf(stderr, "The export with %s did not end within %lld s\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // A future from std::async blocks in its destructor until its task ends, so returning
            // or throwing here would hang on a stuck walk; _Exit ends the process without running
            // any destructors.
            std::_Exit(EXIT_FAILURE);
        }
        // get rethrows anything the task threw; the returned success flag is ignored.
        task.get(); // finished or failed: either is fine, hanging is not
    }

    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<IMessageService> previousMessages;
};

} // namespace

TEST_F(TemplateCycleTest, AnExportWithParentCyclesEnds)
{
    // The chain itself exports.
    ExportWithin(std::chrono::seconds(30), "no cycle");

    // With 2 and 3 already pointing to 1 and 2, making 1's parent 2 closes 1 -> 2 -> 1, making it
    // 3 closes 1 -> 3 -> 2 -> 1, and making 2 its own parent closes 2 -> 2.
    const struct {
        const char* what;
        int level;
        int parent;
    } cycles[] = {
        {"1 -> 2 -> 1", 1, 2},
        {"1 -> 3 -> 2 -> 1", 1, 3},
        {"2 -> 2", 2, 2},
    };
    for (const auto& c : cycles) {
        // SetParent must refuse the cycle, so before still holds the parent the chain had;
        // ForceParent then sets it anyway.
        EXPECT_FALSE(GetLevelArray()[c.level].SetParent(c.parent)) << c.what;
        const int before = GetLevelArray()[c.level].GetParent();
        PlLevelDamage::ForceParent(GetLevelArray()[c.level], c.parent);
        // The relation cache is cleared after every forced change, so nothing worked out from the
        // earlier parents is used.
        GetLevelArray().ResetRelationCache();
        ExportWithin(std::chrono::seconds(30), c.what);
        // The original parent goes back after each case, so every case starts from the intact
        // chain.
        PlLevelDamage::ForceParent(GetLevelArray()[c.level], before);
        GetLevelArray().ResetRelationCache();
    }
}
