#pragma once
// Pushes a confirmed address block change into the field table: output
// fields are added, renamed and removed, and renames reach everything that
// names fields (address blocks, the output element tree, template filters).

namespace tarnwick {

class CAddressBlock;
class CReportDB;

// oldBlock null: a copy of newBlock joins the process-wide list and gets a
// field per named output. newBlock null: oldBlock leaves the list with its
// output fields and is destroyed. Both: oldBlock (a block of the list) takes
// newBlock's definition, its fields removed, renamed (through "_TEMP%03d"
// where the new name is still taken, so outputs may swap names) and added.
//
// Before anything changes, every new output name is checked: valid, not the
// name of a work table's own column, used by only one output, and not the
// name of a field other than the block's own outputs; a block to edit or
// delete must be in the list. Any of these refuses (false) with nothing
// changed. An edit is tried on a copy of the field table first, so that a
// refusal of the table (its limits) also leaves the block, its fields and
// every reference to them as they were. For a new block, a refusal of the
// table stops the remaining outputs and gives false; the block stays listed.
bool ApplyAddressBlock(CAddressBlock* oldBlock, const CAddressBlock* newBlock, CReportDB* fields);

} // namespace tarnwick
