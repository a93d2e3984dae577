/*
 * Declares the field filter CTableFieldSelector and the cursors that use it or walk display
 * positions. The selector keeps five small criteria, each -1 when unset, and an active flag. Its
 * Select methods set one criterion and refresh that flag. The two field cursors hold the selector
 * by value, so changing the caller's selector afterwards does not affect them. Each cursor holds a
 * raw pointer to its table or list and owns neither.
 */
#pragma once
// A filter over fields and the iterators over the field table's array, its
// display columns and a caller's list of fields.

#include <cstdint>
#include <vector>

namespace tarnwick {

class CDisplayField;
class CReportDB;
class CTableField;

// Added to a level or type criterion: the field must differ from it.
inline constexpr int kSelectOther = 0x4000;

class CTableFieldSelector {
public:
    CTableFieldSelector() = default;
    virtual ~CTableFieldSelector() = default;
    CTableFieldSelector(const CTableFieldSelector&) = default;
    CTableFieldSelector& operator=(const CTableFieldSelector&) = default;

    bool Matches(const CTableField* field) const;
    bool IsActive() const { return m_active; }

    void SelectDisplayed(bool displayed = true) { Set(m_display, displayed ? 1 : 0); }
    void SelectReal() { Set(m_kind, 1); }
    void SelectCalculated() { Set(m_kind, 2); }
    // Kind 3: no field passes.
    void SelectNone() { Set(m_kind, 3); }
    void SelectLevel(int level) { Set(m_level, level); }
    void SelectOtherLevels(int level) { Set(m_level, level + kSelectOther); }
    void SelectType(int type) { Set(m_type, type); }
    void SelectVariable() { Set(m_variable, 1); }
    void SelectFixed() { Set(m_variable, 0); }
    void Reset();

private:
    void Set(std::int16_t& criterion, int value);

    // Holds -1 for no test, 1 for displayed fields only and 0 for fields without a display column
    // only.
    std::int16_t m_display = -1;
    // Holds 1 for real fields, 2 for calculated fields and 3 for none.
    std::int16_t m_kind = -1;
    std::int16_t m_level = -1;
    std::int16_t m_type = -1;
    std::int16_t m_variable = -1;
    // Stays false until a Set leaves at least one criterion other than -1.
    bool m_active = false;
};

class CReportDBIter {
public:
    // The table may be null; First and Next then return null.
    CReportDBIter(const CReportDB* table, const CTableFieldSelector& selector = {});
    virtual ~CReportDBIter() = default;
    CTableField* First();
    CTableField* Next();
    void SetSelector(const CTableFieldSelector& selector);

private:
    const CReportDB* m_table;
    CTableFieldSelector m_selector;
    int m_index = -1;
};

class CDisplayFieldIter {
public:
    explicit CDisplayFieldIter(const CReportDB* table = nullptr) : m_table(table) {}
    virtual ~CDisplayFieldIter() = default;
    CDisplayField* First();
    CDisplayField* Last();
    CDisplayField* Next();
    CDisplayField* Prev();
    void Attach(const CReportDB* table);

private:
    CDisplayField* At(int position);

    const CReportDB* m_table;
    // Holds -1 before the first move.
    int m_position = -1;
    // While false, Next starts at the first column and Prev at the last.
    bool m_started = false;
};

class CTableFieldListIter {
public:
    CTableFieldListIter(const std::vector<CTableField*>* list, const CTableFieldSelector& selector = {});
    virtual ~CTableFieldListIter() = default;
    CTableField* First();
    CTableField* Next();

private:
    // The list is borrowed and must outlive the cursor.
    const std::vector<CTableField*>* m_list;
    CTableFieldSelector m_selector;
    int m_index = -1;
};

} // namespace tarnwick
