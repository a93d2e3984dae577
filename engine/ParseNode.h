#pragma once
// One node of a formula's parse tree. The node also receives its value when
// the tree is evaluated: a number, a text or a date, by its result type.

#include "core/OleDate.h"
#include "engine/Lexer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CTableField;

// Deepest tree (and deepest parser nesting) a formula may have; deeper texts
// are refused with "Text too long" so that no walk can exhaust the stack.
inline constexpr int kMaxFormulaDepth = 256;

class parsenode {
public:
    parsenode() { date.SetStatus(COleDateTime::null); }
    // A node for the token; the copy does not keep the token's text pointer,
    // which belongs to the caller's formula text.
    explicit parsenode(const dbtoken& made);
    // Deep copy of the node and all of its children.
    parsenode(const parsenode& other);
    parsenode& operator=(const parsenode&) = delete;
    ~parsenode();

    int Code() const { return token.code; }
    int Class() const { return token.tokenClass; }
    std::size_t ChildCount() const { return children.size(); }
    parsenode& Child(std::size_t index) const { return *children[index]; }

    // Number when the type is numeric, else 0.
    double GetNumber() const;
    parsenode* GetFirstChild() const { return children.empty() ? nullptr : children.front().get(); }
    // Name of the first field reference met depth-first, or null.
    const std::string* FindFirstFieldName() const;
    bool ReferencesField(const CTableField* field) const;
    // A field reference has the name (without regard to case), or refers to a
    // calculated field that depends on it.
    bool MentionsName(std::string_view name) const;
    // The tree holds a date constant, ctod or dtoc.
    bool UsesDateFormat() const;

    // Text value helpers: the node's text is set (not null).
    void SetText(std::string_view value) { string.assign(value); hasString = true; }
    void ClearText() { string.clear(); hasString = false; }

    int resultType = 0;   // 0 none, 1 numeric, 2 date, 3 character
    dbtoken token;
    std::vector<std::unique_ptr<parsenode>> children;
    double number = 0.0;
    std::string string;
    bool hasString = false;
    COleDateTime date;
    int empty = 0;
    int depth = 1;        // 1 + the depth of the deepest child
};

} // namespace tarnwick
