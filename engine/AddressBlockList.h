#pragma once
// The address blocks of the profile: one process-wide list that owns its
// blocks and gives each a running id, by which address fields find their block.

#include "engine/AddressBlock.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;

class CAddressBlockList {
public:
    CAddressBlockList() = default;
    // Deep copies (the dialogs keep one to restore on Cancel).
    CAddressBlockList(const CAddressBlockList& other);
    CAddressBlockList& operator=(const CAddressBlockList& other);

    // Gives the block the next running id and appends it; returns it.
    CAddressBlock* Add(std::unique_ptr<CAddressBlock> block);
    // Unlinks the block without destroying it; null when it is not in the list.
    std::unique_ptr<CAddressBlock> Remove(const CAddressBlock* block);
    CAddressBlock* FindById(int id) const;
    // Without regard to case (Windows-1252).
    CAddressBlock* FindByName(std::string_view name) const;
    bool Contains(const CAddressBlock* block) const;
    void DeleteAll();

    int GetCount() const { return static_cast<int>(m_blocks.size()); }
    // In list order; null outside the list.
    CAddressBlock* GetAt(int position) const;
    int GetNextId() const { return m_nextId; }

private:
    std::vector<std::unique_ptr<CAddressBlock>> m_blocks;
    int m_nextId = 1;
};

// The one process-wide list, made on first use and never replaced; a new
// profile empties it in place.
CAddressBlockList& GetAddressBlockList();

// Every block of the list validates against the table (resolving its field
// names again). Without a table: the field table in use
// (GetFieldTableInUse); nothing when there is none.
void RelinkAddressBlocks(const CReportDB* fields = nullptr);

// CAddressBlock::RenameField on every block of the list, in list order; an
// empty new name clears the matching slot. Then every block validates against
// the table (RelinkAddressBlocks), so that each state is what the blocks'
// definitions give with the field renamed or gone.
void RenameFieldInAddressBlocks(std::string_view oldName, std::string_view newName, const CReportDB* fields);

} // namespace tarnwick
