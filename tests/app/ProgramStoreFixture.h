#pragma once
// The document over the program's own profile store, with the field table
// and element tree the store reads into and a folder for the profiles.

#include "AppTestSupport.h"

#include "app/ProgramStore.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

struct StoreFixture : ::testing::Test {
    StoreFixture()
    {
        tarnwick::CKestraDoc::Hooks hooks;
        hooks.clearMapping = [this] {
            tarnwick::GetLevelArray().ClearAll();
            fields.RemoveAllFields();
            elements.Clear();
        };
        doc.SetHooks(std::move(hooks));
        tarnwick::SetActiveDocument(&doc);
    }
    apptest::MappingReset reset;
    testsupport::TempDir dir;
    tarnwick::CReportDB fields;
    tarnwick::CElementTree elements;
    std::unique_ptr<tarnwick::IProfileStore> store = tarnwick::MakeProgramProfileStore(fields, elements);
    apptest::ScriptedPrompts prompts;
    tarnwick::CKestraDoc doc{*store, prompts};
};
