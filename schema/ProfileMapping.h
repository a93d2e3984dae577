#pragma once
// The fresh objects a profile is read into. They start as the loading's
// clearing leaves them (no templates, the two internal fields, no address
// blocks) and, for what a profile may leave out (settings, output options,
// the element tree), as the live values are; Commit makes them the live ones.

#include "core/InputSettings.h"
#include "core/ShellServices.h"
#include "engine/AddressBlockList.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <string>

namespace tarnwick {

struct ProfileMapping {
    explicit ProfileMapping(const ProfileTargets& targets);
    ProfileMapping(const ProfileMapping&) = delete;
    ProfileMapping& operator=(const ProfileMapping&) = delete;

    // Replaces the live objects of the targets by these, then runs the
    // fix-ups: address blocks resolve their fields again, every formula is
    // parsed again against the whole field list, the templates' field lists
    // are rebuilt and floating fields placed.
    void Commit(const ProfileTargets& targets);

    // Settings (the process-wide ones at the start).
    NumberDateSettings numbers;
    CInputSettings input;
    bool suppressZeroes = false;
    std::string nullValueText;
    ProfileOutputOptions output;
    bool hasOutput = false;

    CLevelArray levels;
    CReportDB fields;
    CAddressBlockList blocks;
    CElementTree tree;
    bool readsElementTree = false;  // the targets have an element tree
    bool hasElementTree = false;    // an "element_tree" section was read
};

// The fix-ups after a load, on any set of objects.
void RunProfileFixUps(CLevelArray& levels, CReportDB& fields, CAddressBlockList& blocks);

} // namespace tarnwick
