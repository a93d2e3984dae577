/*
 * Owns its address blocks through unique pointers, hands out ids from a counter that only grows,
 * and finds blocks by id, by name or by position. The free functions act on the single list
 * returned by GetAddressBlockList. Relinking validates every block against a table, and renaming
 * passes the change to each block and then relinks, so that every state matches the table.
 */
#include "engine/AddressBlockList.h"

#include "core/Win1252.h"
#include "engine/TemplateFieldLists.h"

#include <algorithm>

namespace tarnwick {

CAddressBlockList::CAddressBlockList(const CAddressBlockList& other)
{
    *this = other;
}

CAddressBlockList& CAddressBlockList::operator=(const CAddressBlockList& other)
{
    if (this == &other)
        return *this;
    // All copies are made before m_blocks is replaced, so a throw during copying leaves this list
    // as it was.
    std::vector<std::unique_ptr<CAddressBlock>> copies;
    copies.reserve(other.m_blocks.size());
    for (const auto& block : other.m_blocks)
        copies.push_back(std::make_unique<CAddressBlock>(*block));
    m_blocks = std::move(copies);
    // Copied blocks keep their source ids, so the counter is copied as well and the next Add
    // cannot reuse any of them.
    m_nextId = other.m_nextId;
    return *this;
}

CAddressBlock* CAddressBlockList::Add(std::unique_ptr<CAddressBlock> block)
{
    if (!block)
        return nullptr;
    // Ids start at 1 and are never handed out twice; neither Remove nor DeleteAll lowers the
    // counter.
    block->SetId(m_nextId++);
    m_blocks.push_back(std::move(block));
    return m_blocks.back().get();
}

std::unique_ptr<CAddressBlock> CAddressBlockList::Remove(const CAddressBlock* block)
{
    const auto found =
        std::find_if(m_blocks.begin(), m_blocks.end(), [&](const auto& entry) { return entry.get() == block; });
    // A null block, or one this list does not own, gives null and leaves the list unchanged.
    if (block == nullptr || found == m_blocks.end())
        return nullptr;
    std::unique_ptr<CAddressBlock> removed = std::move(*found);
    m_blocks.erase(found);
    return removed;
}

CAddressBlock* CAddressBlockList::FindById(int id) const
{
    for (const auto& block : m_blocks) {
        if (block->GetId() == id)
            return block.get();
    }
    return nullptr;
}

CAddressBlock* CAddressBlockList::FindByName(std::string_view name) const
{
    for (const auto& block : m_blocks) {
        // When two blocks share a name, the first in list order wins.
        if (cp1252::equalsNoCase(block->GetName(), name))
            return block.get();
    }
    return nullptr;
}

bool CAddressBlockList::Contains(const CAddressBlock* block) const
{
    return block != nullptr &&
           std::any_of(m_blocks.begin(), m_blocks.end(), [&](const auto& entry) { return entry.get() == block; });
}

void CAddressBlockList::DeleteAll()
{
    m_blocks.clear();
}

CAddressBlock* CAddressBlockList::GetAt(int position) const
{
    return position >= 0 && position < GetCount() ? m_blocks[static_cast<size_t>(position)].get() : nullptr;
}

CAddressBlockList& GetAddressBlockList()
{
    static CAddressBlockList list;
    return list;
}

void RelinkAddressBlocks(const CReportDB* fields)
{
    if (!fields)
        fields = GetFieldTableInUse();
    if (!fields)
        return;
    CAddressBlockList& list = GetAddressBlockList();
    // Blocks validate in list order; GetAt cannot return null for an index below GetCount.
    for (int i = 0; i < list.GetCount(); ++i)
        list.GetAt(i)->Validate(fields);
}

void RenameFieldInAddressBlocks(std::string_view oldName, std::string_view newName, const CReportDB* fields)
{
    CAddressBlockList& list = GetAddressBlockList();
    for (int i = 0; i < list.GetCount(); ++i)
        list.GetAt(i)->RenameField(oldName, newName, fields);
    // Every window that renames a field or takes one away comes here, after
    // the table changed: each block's state follows what its slots and the
    // table now give. A block that lost its only input (another block's
    // output deleted, say) must stop parsing, and the lists must say so.
    RelinkAddressBlocks(fields);
}

} // namespace tarnwick
