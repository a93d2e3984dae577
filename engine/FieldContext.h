#pragma once
// What a field needs from the row it is evaluated on. The formula evaluation
// context implements it for loading contexts (a record buffer) and for rows of
// the work database (column values by name), with a per-row value cache.

#include "core/Variant.h"

#include <string>
#include <string_view>

namespace tarnwick {

class CEvaluationContext;
class CTableField;

class IFieldContext {
public:
    virtual ~IFieldContext() = default;

    // The value cached for the current row under a field index; false when none.
    virtual bool GetCachedValue(int fieldIndex, Variant& out) const = 0;
    // Stores a value for the current row; false when the cache cannot take it.
    virtual bool StoreCachedValue(int fieldIndex, const Variant& value) = 0;

    // True for loading contexts, which hold the record being built.
    virtual bool HasRecordBuffer() const = 0;
    // length bytes of the record from offset; false when they lie outside it.
    virtual bool GetRecordText(int offset, int length, std::string& out) const = 0;
    // The same text as a view into the record, valid until the record changes;
    // false when the context cannot give one (callers then use GetRecordText).
    virtual bool GetRecordView(int /*offset*/, int /*length*/, std::string_view& /*out*/) const { return false; }

    // The current row's value of a work-database column; false when there is none.
    virtual bool GetColumnValue(std::string_view name, Variant& out) = 0;
    // The current row's value of the field's column. Contexts that read many
    // rows find the column once and then read it by position.
    virtual bool GetFieldColumnValue(const CTableField& field, Variant& out);

    // The evaluation context behind this interface, or null: formulas are
    // evaluated only in one, and asking is cheaper than a dynamic cast per row.
    virtual CEvaluationContext* AsEvaluationContext() { return nullptr; }
};

} // namespace tarnwick
