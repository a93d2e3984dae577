#pragma once
// Reads profile text tag by tag with the markup tokenizer, and the sections of
// a profile into a fresh mapping (ProfileMapping) that replaces the live one
// only after the whole text was read without error.

#include "schema/MarkupToken.h"
#include "schema/Profile.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
struct ProfileMapping;

// Tag kinds of CProfileReader::NextTag.
inline constexpr int kTagNone = 0;
inline constexpr int kTagStart = 1;
inline constexpr int kTagEnd = 2;
inline constexpr int kTagEmpty = 3;

// One leaf read by a section: its text, whether it was met, and where its
// start tag began (for the error context of a bad value).
struct ProfileValue {
    std::string text;
    bool present = false;
    std::int64_t position = -1;
    // The same text as UTF-8 characters: the file's bytes read as
    // Windows-1252, each reference as the character it names, also one that
    // Windows-1252 has no byte for (text holds '?' for that).
    std::string characters;
    bool outside1252 = false; // a reference named such a character
};

// A file path stored in a profile: its characters as a UTF-8 path, with "\"
// taken as a separator in a path that holds no "/". A profile of an earlier
// version stored each byte of the UTF-8 path as the Windows-1252 character of
// that byte: a value whose characters are all Windows-1252 and whose bytes
// then form UTF-8 beyond ASCII is read as those bytes.
std::string ProfilePathOf(const ProfileValue& value);

class CProfileReader {
public:
    CProfileReader();
    ~CProfileReader();
    CProfileReader(const CProfileReader&) = delete;
    CProfileReader& operator=(const CProfileReader&) = delete;

    // ---- Input ----
    // False when the file cannot be opened.
    bool OpenFile(std::string_view path);
    void OpenText(std::string_view text);
    bool HasInput() const;
    // The first non-blank byte, the input position left where it was; -1 at the end.
    int PeekFirstNonBlank();

    // ---- Tags and values ----
    bool NextToken();
    bool NextTag();
    bool ReadText(std::string_view name);
    bool SkipElement(std::string_view name);
    struct Known {
        std::string_view name;
        ProfileValue* target;
    };
    // The child whose start tag was just read: when the name is one of the
    // table's, its text is read into the target (stop is set when reading
    // failed); a child of another name is skipped.
    void ReadKnownOrSkip(std::string_view name, std::initializer_list<Known> table, bool& stop);

    const std::string& TagName() const { return m_tagName; }
    int TagKind() const { return m_tagKind; }
    const std::string& Text() const { return m_text; }
    std::int64_t TagPosition() const { return m_tagPosition; }

    // ---- Errors: the first one wins ----
    void SetError(int id, std::string_view text, std::int64_t start = -1);
    bool HasError() const { return m_errorId != 0; }
    int GetErrorId() const { return m_errorId; }
    // The message of the error id with its text, then "; CONTEXT: " and up to
    // 40 characters of the input at the error, when any can be read.
    std::string BuildErrorMessage();
    // The line of the input where the first error stands; 0 when unknown.
    int ErrorLine() const;

    // ---- Sections, into the fresh mapping ----
    // Reads the rest of a profile whose start tag was read. False after an error.
    bool ReadProfile(ProfileMapping& mapping);
    // Reads the children of an "element_node" whose start tag was just read,
    // inserting the element under the parent (the top level when null).
    bool ReadElementNode(CElementTree& tree, CElementTreeItem* parent, int depth = 0);

    const std::string& GetVersion() const { return m_version; }

private:
    bool ReadSettings(ProfileMapping& mapping);
    bool ReadPageSetup(ProfileMapping& mapping);
    bool ReadTemplate(ProfileMapping& mapping);
    bool ReadAddressBlock(ProfileMapping& mapping);
    bool ReadTableField(ProfileMapping& mapping);
    bool ReadElementTree(ProfileMapping& mapping);

    // Reads the leaves of a container up to its end tag; unknown children are skipped.
    bool ReadContainer(std::string_view name, std::initializer_list<Known> table);
    struct Listed {
        std::string_view name;
        std::vector<std::string>* target;
    };
    // Reads the repeated leaves of a container up to its end tag, each text
    // appended to its name's list; unknown children are skipped.
    void ReadLists(std::string_view name, std::initializer_list<Listed> table);
    // A number of a value in [low, high]; else error 4053 at the value (false).
    bool CheckNumber(const ProfileValue& value, long long low, long long high, long long& out);
    bool Fail(int id, const ProfileValue& value);

    std::unique_ptr<CMarkupStream> m_input;
    CToken m_token;
    bool m_inTag = false;
    std::string m_tagName;
    int m_tagKind = kTagNone;
    std::int64_t m_tagPosition = -1;
    std::string m_text;
    std::string m_characters; // m_text as UTF-8 characters
    bool m_outside1252 = false;
    std::string m_version;

    std::int64_t m_tokenPosition = -1;
    char m_referenceChar = 0;
    char32_t m_referenceCodePoint = 0;

    int m_errorId = 0;
    std::string m_errorText;
    std::int64_t m_errorStart = -1;

    int m_tableFieldCount = 0;
    int m_templateCount = 0;
};

} // namespace tarnwick
