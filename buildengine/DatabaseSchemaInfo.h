#pragma once
// CDatabaseSchemaInfo: reads one of the schema rowsets of the work database
// (tables, columns, indexes, views) as a rowset of the client.

#include "buildengine/OleDbWrapper.h"

#include <string_view>

namespace tarnwick {

class CDatabaseSchemaInfo : public COleDbWrapper {
public:
    // Indexes of the schema rowsets, in the order of the standard list.
    enum Schema {
        kColumns = 4,
        kIndexes = 12,
        kTables = 20,
        kViews = 24,
        kSchemaCount = 31,
    };

    ~CDatabaseSchemaInfo() override = default;

    // False outside 0..30, leaving the previous selection.
    bool SelectSchema(int index);
    int SelectedSchema() const { return m_selected; }
    // The name of a schema rowset ("INDEXES"...), empty outside 0..30.
    static std::string_view SchemaName(int index);

    // Opens the selected schema rowset with every column mapped by its own
    // name (in lower case). False when nothing is selected, or for a schema
    // rowset the work database does not have.
    bool OpenSchema();

private:
    int m_selected = -1;
};

} // namespace tarnwick
