#pragma once
// One node of a formula's parse tree. The node also receives its value when
// the tree is evaluated: a number, a text or a date, by its result type.

#include "core/ByteCopy.h"
#include "core/OleDate.h"
#include "engine/FunctionLibrary.h"
#include "engine/Lexer.h"

#include <cstdint>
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
    void SetText(std::string_view value)
    {
        bytes::Assign(string, value);
        hasString = true;
    }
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

    // How the walk evaluates the node, looked up from the token code when the
    // node first joins an evaluation plan.
    enum class Walk : std::uint8_t { ChildrenFirst, OwnArguments, Constant };
    FormulaHandler handler = nullptr;
    Walk walk = Walk::ChildrenFirst;

    // The evaluation plan of the subtree this node roots, made the first time
    // it is evaluated: its nodes that compute something, children before
    // parents, each with its depth below this node; nothing below a node that
    // evaluates its own arguments (that node evaluates them by their own plans).
    // A copy of the tree makes its own plans.
    struct Step {
        parsenode* node;
        int depth;
        std::uint8_t op;       // how the step is run: its handler, or one of the walk's own numeric steps
        parsenode* left;       // the operands of such a step
        parsenode* right;
    };
    std::vector<Step> plan;
    int planDepth = 0;    // the deepest step's depth
    int plannedCode = -1; // the token code the plan was made for; -1 none
};

} // namespace tarnwick
