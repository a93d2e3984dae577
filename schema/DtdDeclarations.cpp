// The grammar of the document type declaration and of the four markup
// declarations, as the DTD parser reads them.

#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/DtdEncoding.h"

#include <algorithm>

namespace tarnwick {

namespace {

// The name given to the entity that stands for the external subset named in the document type
// declaration.
constexpr const char* kExternalSubsetName = "*** EXTERNAL DTD SUBSET ***";

bool isOccurrenceMark(int c)
{
    return c == '?' || c == '*' || c == '+';
}

} // namespace

// Reads the root name, an optional SYSTEM or PUBLIC identifier, and then either '[' or '>'. With
// '[' the root name is stored and state 3 is set for the internal subset; the external subset, if
// named, waits in m_pendingSubset so that it is opened only after the internal subset ends. With
// '>' state 0 is set and the external subset is opened at once.
void CParser::ParseDocType()
{
    m_state = 2;
    if (!NextNonBlankToken(true))
        return;
    if (m_token.type != tt_NAME) {
        Expecting({4402});
        return;
    }
    const std::string rootName = m_token.text;
    NotePlace(rootName);
    // Built only when SYSTEM or PUBLIC follows the root name; like every declared entity, it
    // records m_base.
    std::unique_ptr<CEntity> subset;

    if (!NextToken())
        return;
    // An external identifier must be preceded by whitespace; without whitespace, the next token is
    // tested directly for '[' or '>'.
    if (m_token.type == tt_WHITESPACE) {
        if (!NextNonBlankToken(false))
            return;
        if (m_token.type == tt_NAME) {
            const bool isPublic = m_token.text == "PUBLIC";
            if (!isPublic && m_token.text != "SYSTEM") {
                Expecting({4404, 4408});
                return;
            }
            subset = std::make_unique<CEntity>();
            subset->name = kExternalSubsetName;
            subset->parameter = true;
            subset->external = true;
            subset->isPublic = isPublic;
            subset->base = m_base;
            if (isPublic) {
                if (!NextNonBlankToken(true))
                    return;
                if (m_token.type != tt_STRING) {
                    Expecting({4407});
                    return;
                }
                subset->publicId = m_token.text;
            }
            if (!NextNonBlankToken(true))
                return;
            if (m_token.type != tt_STRING) {
                Expecting({4405});
                return;
            }
            subset->system = m_token.text;
            // The token after the system literal is left current for the '[' or '>' test below.
            if (!NextNonBlankToken(false))
                return;
        }
    }

    if (IsSyntax(tst_LEFT_SQ_BRACKET)) {
        if (m_model)
            m_model->SetRootElementName(rootName);
        m_state = 3;
        m_pendingSubset = std::move(subset);
        return;
    }
    if (m_token.type == tt_END_OF_TAG) {
        if (m_model)
            m_model->SetRootElementName(rootName);
        m_state = 0;
        if (subset)
            OpenEntity(*subset);
        return;
    }
    // The identifier keywords are offered as expected only when no external identifier was read.
    if (subset)
        Expecting({4426, 4403});
    else
        Expecting({4404, 4408, 4426, 4403});
}

// Requires '>' as the next non-blank token. m_pendingSubset is emptied before the external subset
// is opened, so it is opened once, and the local owner keeps the entity alive until OpenEntity
// returns.
void CParser::EndInternalSubset()
{
    if (!NextNonBlankToken(false))
        return;
    if (m_token.type != tt_END_OF_TAG) {
        Expecting({4403});
        return;
    }
    m_state = 0;
    if (m_pendingSubset) {
        const std::unique_ptr<CEntity> subset = std::move(m_pendingSubset);
        OpenEntity(*subset);
    }
}

// Dispatches on the declaration keyword's subtype; an unknown subtype leaves ok true, so nothing
// is recorded.
void CParser::ParseDeclaration()
{
    bool ok = true;
    int incomplete = 0;
    switch (m_token.subtype) {
    case tst_DTD_ELEMENT:
        ok = ParseElement();
        incomplete = kDtdIncompleteElement;
        break;
    case tst_DTD_ATTLIST:
        ok = ParseAttList();
        incomplete = kDtdIncompleteAttList;
        break;
    case tst_DTD_ENTITY:
        ok = ParseEntity();
        incomplete = kDtdIncompleteEntity;
        break;
    case tst_DTD_NOTATION:
        ok = ParseNotation();
        incomplete = kDtdIncompleteNotation;
        break;
    default:
        break;
    }
    // A declaration that fails without an error of its own ran into the end of the input.
    if (!ok && !HasError())
        RecordError(incomplete);
}

// Reads a name and then EMPTY, ANY, a mixed or text model starting with #PCDATA, or an element
// model, and stores the element only after the closing '>'. A failure at any point returns before
// storing, and the partly built element is destroyed.
bool CParser::ParseElement()
{
    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type != tt_NAME)
        return Expecting({4402});
    NotePlace(m_token.text);
    auto element = std::make_unique<CElement>(m_token.text);

    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type == tt_NAME) {
        if (m_token.text == "EMPTY")
            element->SetKind(kContentEmpty);
        else if (m_token.text == "ANY")
            element->SetKind(kContentAny);
        else
            return Expecting({4411, 4412});
    } else if (IsSyntax(tst_LEFT_PAREN)) {
        if (!NextNonBlankToken(false))
            return false;
        if (m_token.type == tt_RESERVED_WORD && m_token.subtype == tst_RW_PCDATA) {
            // Each '|' must be followed by a name, and the first ')' ends the list: '(#PCDATA)'
            // leaves names empty, while '(#PCDATA|a|b)' gives a and b.
            std::vector<std::string> names;
            for (;;) {
                if (!NextNonBlankToken(false))
                    return false;
                if (IsSyntax(tst_RIGHT_PAREN))
                    break;
                if (!IsSyntax(tst_VERTICAL_BAR))
                    return Expecting({4415, 4416});
                if (!NextNonBlankToken(false))
                    return false;
                if (m_token.type != tt_NAME)
                    return Expecting({4402});
                NotePlace(m_token.text);
                names.push_back(m_token.text);
            }
            if (!names.empty()) {
                element->SetKind(kContentMixed);
                element->SetChildNames(std::move(names));
                // NextToken, not NextNonBlankToken, so the '*' that mixed content needs must
                // follow ')' directly.
                if (!NextToken())
                    return false;
                if (!IsSyntax(tst_ASTERISK))
                    return Expecting({4419});
            } else {
                element->SetKind(kContentText);
                // For text-only content the '*' is optional and is consumed only when it is the
                // very next byte.
                if (PeekByte() == '*' && !NextToken())
                    return false;
            }
        } else if (m_token.type == tt_NAME || IsSyntax(tst_LEFT_PAREN)) {
            // The outer group starts as a sequence and is parsed at depth 1, with the current
            // token as its first particle; ParseContentGroup turns it into a choice at its first
            // '|'.
            CContentNode root = CContentNode::MakeGroup(kGroupSequence);
            if (!ParseContentGroup(root, 1))
                return false;
            // An occurrence mark after the closing ')' applies to the whole model; '\0' is stored
            // if the token text is empty.
            if (isOccurrenceMark(PeekByte())) {
                if (!NextToken())
                    return false;
                root.SetOccurrence(m_token.text.empty() ? '\0' : m_token.text.front());
            }
            element->SetKind(kContentElements);
            element->SetContentModel(std::move(root));
        } else {
            return Expecting({4414, 4402, 4413});
        }
    } else {
        return Expecting({4413, 4411, 4412});
    }

    if (!NextNonBlankToken(false))
        return false;
    if (m_token.type != tt_END_OF_TAG)
        return Expecting({4403});
    // A duplicate name is not stored, and m_elementsFound stays as it was; the new declaration is
    // dropped when element goes out of scope.
    if (m_model && m_model->AddElement(element))
        m_elementsFound = true;
    return true;
}

// Adds one name or parenthesised group to group, with any occurrence mark that follows. The depth
// check fires when a '(' opens inside a group already at maxGroupDepth: with a limit of 2, ((a))
// parses, since its outer group is depth 1 and its inner group depth 2, but (((a))) fails.
bool CParser::ParseParticle(CContentNode& group, int depth)
{
    if (m_token.type == tt_NAME) {
        NotePlace(m_token.text);
        group.AddChild(CContentNode(m_token.text));
    } else if (IsSyntax(tst_LEFT_PAREN)) {
        if (depth >= m_limits.maxGroupDepth) {
            RecordError(kDtdLimitExceeded,
                        "content model groups nested deeper than " + std::to_string(m_limits.maxGroupDepth));
            return false;
        }
        if (!NextNonBlankToken(false))
            return false;
        CContentNode nested = CContentNode::MakeGroup(kGroupSequence);
        if (!ParseContentGroup(nested, depth + 1))
            return false;
        group.AddChild(std::move(nested));
    } else {
        return Expecting({4402, 4413});
    }
    // An occurrence mark counts only directly after the name or ')'.
    if (isOccurrenceMark(PeekByte())) {
        if (!NextToken())
            return false;
        // The mark goes on the particle just added, which is the last child.
        group.GetChildren().back().SetOccurrence(m_token.text.empty() ? '\0' : m_token.text.front());
    }
    return true;
}

// Expects the current token to be the first particle and returns with ')' current. The first
// separator decides the group's kind and a later, different separator is rejected, so (a|b,c)
// fails at the ','. A group of one particle keeps the kind it was made with.
bool CParser::ParseContentGroup(CContentNode& group, int depth)
{
    if (!ParseParticle(group, depth))
        return false;
    bool separatorSeen = false;
    for (;;) {
        if (!NextNonBlankToken(false))
            return false;
        if (m_token.type != tt_SYNTAX_CHAR)
            return Expecting({4417, 4416});
        if (m_token.subtype == tst_RIGHT_PAREN)
            return true;
        if (m_token.subtype == tst_COMMA) {
            if (separatorSeen && group.IsChoice())
                return Expecting({4416});
            group.SetGroupKind(kGroupSequence);
        } else if (m_token.subtype == tst_VERTICAL_BAR) {
            if (separatorSeen && !group.IsChoice())
                return Expecting({4417});
            group.SetGroupKind(kGroupChoice);
        } else {
            return Expecting({4417, 4416});
        }
        separatorSeen = true;
        if (!NextNonBlankToken(false))
            return false;
        if (!ParseParticle(group, depth))
            return false;
    }
}

// Reads the element name, then reads definitions for as long as whitespace is followed by a name;
// any other token ends the loop and must be '>'. Each definition returns with the token after it
// current, which the loop then tests for whitespace.
bool CParser::ParseAttList()
{
    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type != tt_NAME)
        return Expecting({4402});
    NotePlace(m_token.text);
    auto list = std::make_unique<CAttList>(m_token.text);

    if (!NextToken())
        return false;
    while (m_token.type == tt_WHITESPACE) {
        if (!NextNonBlankToken(false))
            return false;
        if (m_token.type != tt_NAME)
            break;
        if (!ParseAttributeDefinition(*list))
            return false;
    }
    if (m_token.type != tt_END_OF_TAG)
        return Expecting({4403});
    // A later list for the same element is merged into the stored one instead of being rejected as
    // AddAttList would.
    if (m_model) {
        if (CAttList* existing = m_model->FindAttList(list->GetElementName()))
            existing->Merge(*list);
        else
            m_model->AddAttList(list);
    }
    return true;
}

// Reads items separated by '|' up to ')', with the '(' current on entry; at least one item is
// required. nameTokens also admits name tokens, as enumerations allow, and phrase is the
// expectation reported for a bad item.
bool CParser::ParseNameList(std::vector<std::string>& names, bool nameTokens, int phrase)
{
    auto isItem = [&] { return m_token.type == tt_NAME || (nameTokens && m_token.type == tt_NMTOKEN); };
    if (!NextNonBlankToken(false))
        return false;
    if (!isItem())
        return Expecting({phrase});
    NotePlace(m_token.text);
    names.push_back(m_token.text);
    for (;;) {
        if (!NextNonBlankToken(false))
            return false;
        if (IsSyntax(tst_RIGHT_PAREN))
            return true;
        if (!IsSyntax(tst_VERTICAL_BAR))
            return Expecting({4415, 4416});
        if (!NextNonBlankToken(false))
            return false;
        if (!isItem())
            return Expecting({phrase});
        NotePlace(m_token.text);
        names.push_back(m_token.text);
    }
}

// Called with the attribute name current; reads the attribute's type and default and returns with
// the next token current. NOTATION takes a list of names, any other keyword goes through
// SetTypeFromName, and '(' starts an enumeration of names or name tokens.
bool CParser::ParseAttributeDefinition(CAttList& list)
{
    CAttribute attribute;
    attribute.name = m_token.text;
    attribute.element = list.GetElementName();
    NotePlace(attribute.name);

    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type == tt_NAME && m_token.text == "NOTATION") {
        if (!NextNonBlankToken(true))
            return false;
        if (!IsSyntax(tst_LEFT_PAREN))
            return Expecting({4413});
        std::vector<std::string> names;
        if (!ParseNameList(names, false, 4402))
            return false;
        attribute.type = kAttrNotation;
        attribute.SetValues(std::move(names));
    } else if (m_token.type == tt_NAME) {
        if (!attribute.SetTypeFromName(m_token.text))
            return Expecting({4413, 4420, 4421});
    } else if (IsSyntax(tst_LEFT_PAREN)) {
        std::vector<std::string> values;
        if (!ParseNameList(values, true, 4418))
            return false;
        attribute.type = kAttrEnumerated;
        attribute.SetValues(std::move(values));
    } else {
        return Expecting({4413, 4420, 4421});
    }

    if (!NextNonBlankToken(true))
        return false;
    // The default is #REQUIRED, #IMPLIED, #FIXED followed by a literal, or a bare literal.
    if (m_token.type == tt_RESERVED_WORD && m_token.subtype == tst_RW_REQUIRED) {
        attribute.defaultKind = kDefaultRequired;
    } else if (m_token.type == tt_RESERVED_WORD && m_token.subtype == tst_RW_IMPLIED) {
        attribute.defaultKind = kDefaultImplied;
    } else if (m_token.type == tt_RESERVED_WORD && m_token.subtype == tst_RW_FIXED) {
        if (!NextNonBlankToken(true))
            return false;
        if (m_token.type != tt_STRING)
            return Expecting({4425});
        attribute.defaultKind = kDefaultFixed;
        attribute.defaultValue = m_token.text;
        NotePlace(attribute.defaultValue);
    } else if (m_token.type == tt_STRING) {
        attribute.defaultKind = kDefaultValue;
        attribute.defaultValue = m_token.text;
        NotePlace(attribute.defaultValue);
    } else {
        return Expecting({4425, 4422, 4423, 4424});
    }
    list.AddAttribute(std::move(attribute)); // a second definition of a name is dropped
    return NextToken();
}

// A token that is not a name is left for the caller, with isExternal false and success returned.
// Otherwise reads SYSTEM "s" or PUBLIC "p" "s", where the system literal is required either way,
// and returns with that literal current.
bool CParser::ParseExternalId(CEntity& entity, bool& isExternal)
{
    isExternal = false;
    if (m_token.type != tt_NAME)
        return true;
    const bool isPublic = m_token.text == "PUBLIC";
    if (!isPublic && m_token.text != "SYSTEM")
        return Expecting({4404, 4408});
    isExternal = true;
    entity.external = true;
    entity.isPublic = isPublic;
    if (isPublic) {
        if (!NextNonBlankToken(true))
            return false;
        if (m_token.type != tt_STRING)
            return Expecting({4407});
        entity.publicId = m_token.text;
    }
    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type != tt_STRING)
        return Expecting({4405});
    entity.system = m_token.text;
    return true;
}

// Reads a general entity, or a parameter entity after '%', whose value is a literal or an external
// identifier; a general external entity may end with NDATA and a notation name. Internal entities
// get their replacement text here, before being stored, so a reference inside one resolves only to
// entities declared earlier. A name declared twice keeps its first declaration.
bool CParser::ParseEntity()
{
    auto entity = std::make_unique<CEntity>();
    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type == tt_NAME) {
        entity->name = m_token.text;
    } else if (IsSyntax(tst_PERCENT_SIGN)) {
        entity->parameter = true;
        if (!NextNonBlankToken(true))
            return false;
        if (m_token.type != tt_NAME)
            return Expecting({4402});
        entity->name = m_token.text;
    } else {
        return Expecting({4402, 4406});
    }

    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type == tt_STRING) {
        entity->literal = m_token.text;
        if (!NextNonBlankToken(false))
            return false;
    } else if (m_token.type == tt_NAME) {
        bool external = false;
        if (!ParseExternalId(*entity, external))
            return false;
        if (!NextToken())
            return false;
        // Whitespace after the system literal is skipped, so a following NDATA or '>' is seen
        // either way.
        if (m_token.type == tt_WHITESPACE && !NextNonBlankToken(false))
            return false;
        // Parameter entities take no NDATA: for them, any token here is left for the '>' check
        // below.
        if (!entity->parameter && m_token.type == tt_NAME) {
            if (m_token.text != "NDATA")
                return Expecting({4410, 4403});
            entity->unparsed = true;
            if (!NextNonBlankToken(true))
                return false;
            if (m_token.type != tt_NAME)
                return Expecting({4402});
            entity->notation = m_token.text;
            if (!NextNonBlankToken(false))
                return false;
        } else if (!entity->parameter && m_token.type != tt_END_OF_TAG) {
            return Expecting({4410, 4403});
        }
    } else {
        return Expecting({4409, 4404, 4408});
    }

    if (m_token.type != tt_END_OF_TAG)
        return Expecting({4403});
    // External entities keep only their identifiers; their text is read when a literal refers to
    // them.
    if (!entity->external) {
        std::string detail;
        const int result = BuildReplacementText(*entity, detail);
        if (result != 0) {
            RecordError(result, detail);
            return false;
        }
    }
    entity->base = m_base;
    if (m_model) {
        if (entity->parameter)
            m_model->AddParameterEntity(entity);
        else
            m_model->AddGeneralEntity(entity);
    }
    return true;
}

// Expands the entity's literal into its replacement text. A parameter entity's text gets a blank
// at each end, so the literal ab becomes ' ab ' and 4 is added to m_expandedBytes. Only a
// successful expansion counts toward that total.
int CParser::BuildReplacementText(CEntity& entity, std::string& detail)
{
    std::string& out = entity.replacementText;
    out.clear();
    if (entity.parameter)
        out.push_back(' ');
    // open tracks the external entities being expanded and starts empty for each declaration.
    std::vector<std::string> open;
    const int result = AppendLiteral(entity.literal, entity.name, out, detail, open);
    if (entity.parameter)
        out.push_back(' ');
    if (result == 0)
        m_expandedBytes += out.size();
    return result;
}

// Copies the literal to out byte by byte, replacing each '%name;' or '&name;' reference, which
// runs up to the next ';'. Without a model, each reference is copied as written. Any nonzero
// result stops the scan and is returned, with detail naming the cause where one is set.
int CParser::AppendLiteral(std::string_view literal, const std::string& owner, std::string& out, std::string& detail,
                           std::vector<std::string>& open)
{
    int result = 0;
    // Entity texts grow by their references: the total of every text formed
    // in one parse is bounded.
    auto append = [&](std::string_view text) {
        if (m_expandedBytes + out.size() + text.size() > m_limits.maxExpandedBytes) {
            detail = "entity text beyond " + std::to_string(m_limits.maxExpandedBytes) + " bytes in '" + owner + "'";
            return false;
        }
        out.append(text);
        return true;
    };
    for (std::size_t i = 0; i < literal.size() && result == 0; ++i) {
        const char c = literal[i];
        if (c != '%' && c != '&') {
            out.push_back(c);
            continue;
        }
        // Example: for 'a&lt;b' the '&' is at index 1 and the ';' at index 4, so name is 'lt' and
        // the scan resumes at 'b', index 5.
        const auto semicolon = literal.find(';', i + 1);
        if (semicolon == std::string_view::npos) {
            result = 4310;
            break;
        }
        const std::string name(literal.substr(i + 1, semicolon - i - 1));
        if (c == '%') {
            const CEntity* referenced = m_model ? m_model->FindParameterEntity(name) : nullptr;
            if (!m_model) {
                out.append(literal.substr(i, semicolon - i + 1));
            } else if (referenced == nullptr) {
                result = kDtdBadEntityLiteral;
                detail = name;
            } else if (referenced->external) {
                result = AppendExternalText(*referenced, owner, out, detail, open);
            } else if (!append(referenced->replacementText)) {
                result = kDtdLimitExceeded;
            }
        } else if (!name.empty() && name.front() == '#') {
            char32_t decoded = 0;
            if (!DecodeCharacterReference(name, decoded)) {
                result = kDtdBadCharRef;
                break;
            }
            // What no text can hold becomes '?', as it always did.
            const bool character = !(decoded >= 0xD800 && decoded <= 0xDFFF) && decoded != 0xFFFE && decoded != 0xFFFF;
            AppendUtf8(out, character ? decoded : U'?');
        } else {
            // A declared general entity gives its text; the five predefined
            // entities are known without a declaration.
            const CEntity* referenced = m_model ? m_model->FindGeneralEntity(name) : nullptr;
            char predefined = 0;
            if (!m_model) {
                out.append(literal.substr(i, semicolon - i + 1));
            } else if (referenced && !referenced->external && !referenced->unparsed) {
                if (!append(referenced->replacementText))
                    result = kDtdLimitExceeded;
            } else if (name.size() <= 4 && LookUpPredefinedEntity(name, predefined)) {
                out.push_back(predefined);
            } else {
                result = kDtdBadEntityLiteral;
                detail = name;
            }
        }
        // The loop's increment then moves past the ';'.
        i = semicolon;
    }
    return result;
}

namespace {

// An external entity's text without the text declaration it may start with.
std::string_view withoutTextDeclaration(std::string_view text)
{
    // Only text that starts with '<?xml' followed by a whitespace byte is stripped, up to and
    // including the first '?>'; without a '?>', the text is kept whole.
    if (text.size() > 5 && text.substr(0, 5) == "<?xml" && IsMarkupWhitespace(static_cast<unsigned char>(text[5]))) {
        const auto end = text.find("?>");
        if (end != std::string_view::npos)
            text.remove_prefix(end + 2);
    }
    return text;
}

} // namespace

// Appends a referenced external parameter entity's text, expanding its own references through
// AppendLiteral with the same out, owner and open. open makes a reference back to an entity still
// being expanded an error, and its size bounds the nesting: with maxEntityDepth 2, two external
// entities may be open and a third fails.
int CParser::AppendExternalText(const CEntity& referenced, const std::string& owner, std::string& out,
                                std::string& detail, std::vector<std::string>& open)
{
    if (std::find(open.begin(), open.end(), referenced.name) != open.end()) {
        detail = referenced.name;
        return kDtdRecursiveEntity;
    }
    if (static_cast<int>(open.size()) >= m_limits.maxEntityDepth) {
        detail = "entities nested deeper than " + std::to_string(m_limits.maxEntityDepth) + " at '" +
                 referenced.name + "'";
        return kDtdLimitExceeded;
    }
    // When external loading is disallowed, Load is never called, and reason keeps its default text
    // for the log.
    std::string resolved, reason = "External entities are not read.";
    const std::string* bytes = m_limits.allowExternal ? Load(referenced.base, referenced.system, resolved, reason)
                                                      : nullptr;
    if (bytes == nullptr) {
        if (m_log && !reason.empty())
            *m_log << reason << '\n';
        // When the session is spent, the failure is reported as a limit rather than as an entity
        // that cannot be opened.
        if (m_session != nullptr && m_session->Spent()) {
            detail = SpentDetail();
            return kDtdLimitExceeded;
        }
        detail = referenced.system;
        return kDtdCannotOpenEntity;
    }
    // Like an internal parameter entity's, the text stands with a blank at each end.
    const std::string_view text = withoutTextDeclaration(*bytes);
    // The 2 counts the blanks added at each end; entity references inside the text are checked
    // again as they are appended.
    if (m_expandedBytes + out.size() + text.size() + 2 > m_limits.maxExpandedBytes) {
        detail = "entity text beyond " + std::to_string(m_limits.maxExpandedBytes) + " bytes in '" + owner + "'";
        return kDtdLimitExceeded;
    }
    out.push_back(' ');
    // The name stays in open only while its own text is expanded, so the same entity may appear
    // again side by side, just not inside itself.
    open.push_back(referenced.name);
    const int result = AppendLiteral(text, owner, out, detail, open);
    open.pop_back();
    out.push_back(' ');
    return result;
}

// Reads NOTATION name followed by SYSTEM "s", or by PUBLIC "p" with an optional system literal,
// then '>'. The public form uses NextToken after its literal, so '>' may follow that literal
// directly, while a system literal needs whitespace before it.
bool CParser::ParseNotation()
{
    auto notation = std::make_unique<CNotation>();
    if (!NextNonBlankToken(true))
        return false;
    if (m_token.type != tt_NAME)
        return Expecting({4402});
    notation->name = m_token.text;
    if (!NextNonBlankToken(true))
        return false;
    const bool isPublic = m_token.type == tt_NAME && m_token.text == "PUBLIC";
    if (!isPublic && !(m_token.type == tt_NAME && m_token.text == "SYSTEM"))
        return Expecting({4404, 4408});
    notation->isPublic = isPublic;
    if (!NextNonBlankToken(true))
        return false;
    if (!isPublic) {
        if (m_token.type != tt_STRING)
            return Expecting({4405});
        notation->system = m_token.text;
        if (!NextNonBlankToken(false))
            return false;
        if (m_token.type != tt_END_OF_TAG)
            return Expecting({4403});
    } else {
        if (m_token.type != tt_STRING)
            return Expecting({4407});
        notation->publicId = m_token.text;
        if (!NextToken())
            return false;
        if (m_token.type == tt_WHITESPACE) {
            if (!NextNonBlankToken(false))
                return false;
            if (m_token.type == tt_STRING) {
                notation->system = m_token.text;
                if (!NextNonBlankToken(false))
                    return false;
                if (m_token.type != tt_END_OF_TAG)
                    return Expecting({4403});
            } else if (m_token.type != tt_END_OF_TAG) {
                return Expecting({4405, 4403});
            }
        } else if (m_token.type != tt_END_OF_TAG) {
            return Expecting({4403});
        }
    }
    // A repeated notation name keeps the first declaration, and this one is dropped.
    if (m_model)
        m_model->AddNotation(notation);
    return true;
}

} // namespace tarnwick
