#pragma once
// What a field sheet closed with OK leaves, written in the one order every
// window needs: the field change with everything that follows from it, then
// the Mapping page's data items under the name and template the field now
// has. A change the field table refuses writes nothing, mappings included.
// Every window that opens the sheet applies its result here, so none can
// leave out a step.

namespace tarnwick {

class CDisplayField;
class CFieldPropertiesSheet;
class IFieldChangeHost;

struct FieldSheetResult {
    // The field table refused the change; nothing was written.
    bool refused = false;
    // The field table changed (added, replaced).
    bool fieldChanged = false;
    // Data items of the output tree changed.
    bool mappingsChanged = false;
};

// old: the field as the application's table holds it (it may be replaced:
// read what is needed of it first), null when the sheet's field is new and
// is added as it stands. A refused change of an existing field shows the
// record limit it would break. A mapping change marks the profile changed
// and the XML preview out of date through host.
FieldSheetResult ApplyFieldSheet(CFieldPropertiesSheet& sheet, const CDisplayField* old, IFieldChangeHost* host);

} // namespace tarnwick
