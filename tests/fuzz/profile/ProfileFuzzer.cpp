// Profile texts as a damaged or hostile file could hold them: reading must
// end without a crash, an out-of-range access or unbounded work, and a text
// that is read without error must write and read back to the same text.

#include "engine/AddressBlockList.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/SpecialFields.h"
#include "engine/TemplateFieldLists.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"
#include "schema/ProfileWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tarnwick;

namespace {

struct Live {
    Live()
    {
        RecreateSpecialFields(fields);
        SetFieldTableInUseProvider([this] { return &fields; });
    }
    ProfileTargets Targets()
    {
        ProfileTargets targets;
        targets.fields = &fields;
        targets.elementTree = &elements;
        targets.output = &output;
        return targets;
    }
    std::string Write()
    {
        std::string text;
        CProfileWriter writer(text);
        writer.WriteProfile(Targets());
        return text;
    }
    CReportDB fields;
    CElementTree elements;
    ProfileOutputOptions output;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Live live;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        CProfile profile(live.Targets());
        if (profile.OpenText(text, "element_node") == kProfileOpenOk) {
            live.elements.Clear();
            if (profile.ReadElementNode(live.elements, nullptr)) {
                // What was pasted copies back out and pastes again the same.
                CProfile copy(live.Targets());
                copy.OpenStringStream();
                if (const CElementTreeItem* root = live.elements.GetRootItem())
                    copy.WriteElementNode(0, *root);
                const std::string first = copy.GetStreamText();
                CElementTree again;
                CProfile paste(live.Targets());
                if (!first.empty()) {
                    if (paste.OpenText(first, "element_node") != kProfileOpenOk || !paste.ReadElementNode(again, nullptr))
                        __builtin_trap();
                    CProfile second(live.Targets());
                    second.OpenStringStream();
                    second.WriteElementNode(0, *again.GetRootItem());
                    if (second.GetStreamText() != first)
                        __builtin_trap();
                }
            }
        }
        return 0;
    }
    CProfile profile(live.Targets());
    if (profile.OpenText(text, "profile") != kProfileOpenOk)
        return 0;
    if (!profile.Load())
        return 0;
    // No template hangs from itself, at any distance, and no element stands
    // deeper than a profile is read back.
    for (int level = 0; level < kLevelCount; ++level)
        if (GetLevelArray().IsSelfOrAncestor(level, GetLevelArray()[level].GetParent()))
            __builtin_trap();
    live.elements.ForEachItem([](CElementTreeItem& item) {
        if (item.GetDepth() >= kMaxElementDepth)
            __builtin_trap();
    });
    // A profile that was read writes a text that reads back to itself.
    const std::string first = live.Write();
    CProfile again(live.Targets());
    if (again.OpenText(first, "profile") != kProfileOpenOk || !again.Load())
        __builtin_trap();
    if (live.Write() != first)
        __builtin_trap();
    return 0;
}
