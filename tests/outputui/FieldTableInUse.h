#pragma once
// A test's field table as the program's main table and the one in use, with
// an empty address block list over the program's block services and an output
// tree that follows field renames; all put back when this goes.

#include "engine/AddressBlockList.h"
#include "engine/AddressBlockServices.h"
#include "engine/AddressField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "schema/ElementTree.h"

#include <memory>
#include <string_view>

class FieldTableInUse {
public:
    FieldTableInUse(tarnwick::CReportDB& table, tarnwick::CElementTree& elements)
    {
        table.SetMainTable(true);
        tarnwick::GetAddressBlockList() = tarnwick::CAddressBlockList();
        m_previousBlocks = tarnwick::SetAddressBlocks(std::make_shared<tarnwick::CAddressBlockServices>());
        tarnwick::SetFieldTableInUseProvider([&table] { return &table; });
        m_previousRenamer = tarnwick::SetElementTreeRenamer([&elements](std::string_view o, std::string_view n) {
            tarnwick::RenameFieldInElementTree(elements, o, n);
        });
    }
    ~FieldTableInUse()
    {
        tarnwick::SetElementTreeRenamer(m_previousRenamer);
        tarnwick::SetFieldTableInUseProvider({});
        tarnwick::SetAddressBlocks(m_previousBlocks);
        tarnwick::GetAddressBlockList() = tarnwick::CAddressBlockList();
    }
    FieldTableInUse(const FieldTableInUse&) = delete;
    FieldTableInUse& operator=(const FieldTableInUse&) = delete;

private:
    std::shared_ptr<tarnwick::IAddressBlocks> m_previousBlocks;
    tarnwick::ElementTreeRenamer m_previousRenamer;
};
