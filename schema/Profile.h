#pragma once
// Profiles (.pz): a whole mapping (settings, page set-up, templates, address
// blocks, fields and the output element tree) as XML-shaped text that the
// program writes itself and reads back with its own tokenizer. The same
// syntax, starting at an "element_node", is the clipboard text of an element
// subtree.
//
// Reading never touches the live mapping until the whole text was read
// without error: the sections are read into fresh objects, which replace the
// live ones only on success, so that a damaged profile leaves the mapping as
// it was and a later Save cannot write a half-read mapping over the old file.
// Saving writes a temporary file in the same folder and renames it over the
// old one only when every write and the close succeeded.

#include "core/XmlDocument.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class CAddressBlockList;
class CLevelArray;
class CElementTree;
class CElementTreeItem;
class CReportDB;
class ITemplateTree;

// The document's output options that a profile carries.
struct ProfileOutputOptions {
    std::string validationFile;   // DTD or schema used for validation
    bool validate = false;
    std::string stylesheet;       // path or URL
    bool includeStylesheet = false;
    bool stylesheetIsCss = false;
    std::string processingInstructions;
    bool includeProcessingInstructions = false;

    // "css" or "xsl".
    std::string GetStylesheetType() const { return stylesheetIsCss ? "css" : "xsl"; }
    // The type "css" (any case) marks a CSS stylesheet.
    void SetStylesheet(std::string_view path, std::string_view type);

    bool operator==(const ProfileOutputOptions&) const = default;
};

// The live objects a profile is read into and written from. The number and
// date settings, the input settings and the print settings are always the
// process-wide ones.
struct ProfileTargets {
    CReportDB* fields = nullptr;               // the application's field table; required
    CLevelArray* levels = nullptr;             // null: the process-wide template records
    CAddressBlockList* addressBlocks = nullptr; // null: the process-wide address block list
    ITemplateTree* templateTree = nullptr;     // writing order of the templates; null: number order
    CElementTree* elementTree = nullptr;       // null: no element tree is read or written
    ProfileOutputOptions* output = nullptr;    // null: the output options are not read or written
};

// Results of CProfile::Open and CProfile::OpenText.
inline constexpr int kProfileOpenOk = 0;
inline constexpr int kProfileCannotOpen = 1;    // message 1407 shown
inline constexpr int kProfileNotAProfile = 2;
inline constexpr int kProfileWrongRoot = 3;
inline constexpr int kProfileUnexpectedRoot = 4; // OpenText: another first element than expected

class CProfileReader;

// A profile document. Its XML document base is not used for reading or
// writing a profile, which goes through the markup tokenizer and a plain
// text writer.
class CProfile : public CXMLDocumentBase {
public:
    explicit CProfile(const ProfileTargets& targets);
    ~CProfile() override;
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // ---- Reading ----
    // Opens a profile file and reads its "profile" start tag: kProfileOpenOk,
    // kProfileCannotOpen (after message 1407 with the path), kProfileNotAProfile
    // (the first non-blank character is not "<", or no start tag comes first)
    // or kProfileWrongRoot (the first element is not "profile").
    int Open(std::string_view path);
    // Reads from a copy of the text: kProfileOpenOk, kProfileNotAProfile, or
    // kProfileUnexpectedRoot when expectedRoot is given and the first element
    // has another name.
    int OpenText(std::string_view text, const char* expectedRoot);
    // Reads the rest of an opened profile. True: the live objects now hold
    // the profile's mapping. False: nothing live changed; GetErrorMessage()
    // says what was wrong and where.
    bool Load();

    // ---- Writing ----
    // False after message 1202 (read-only folder) or 1212 (disk full), or when
    // the file cannot be written; the old file is then left as it was.
    bool Save(std::string_view path);

    // ---- Clipboard text of an element subtree ----
    // Directs writing to an in-memory text (LF line ends).
    void OpenStringStream();
    // What was written to the in-memory text so far; empty otherwise.
    std::string GetStreamText() const;

    // Writes the "element_node" of the item and its subtree, starting at the
    // depth (0 for the clipboard), to the in-memory text.
    void WriteElementNode(int depth, const CElementTreeItem& item);
    // After OpenText (text, "element_node"): reads the element and its
    // subtree and inserts it as the last child of parent (top level when
    // null). Nothing is inserted when the text is damaged.
    bool ReadElementNode(CElementTree& tree, CElementTreeItem* parent);

    // The message built after a failed Load or ReadElementNode
    // ("<error>; CONTEXT: <text>...").
    const std::string& GetErrorMessage() const;
    // String id of the first reading error; 0 when none.
    int GetErrorId() const;
    // The line of the profile where the first reading error stands; 0 when unknown.
    int GetErrorLine() const { return m_errorLine; }
    // The "version" text read (not checked).
    const std::string& GetVersion() const;

private:
    ProfileTargets m_targets;
    std::unique_ptr<CProfileReader> m_reader;
    std::unique_ptr<std::string> m_stream;   // the in-memory text while writing to one
    std::string m_errorMessage;
    std::string m_version;
    int m_errorId = 0;
    int m_errorLine = 0;
};

} // namespace tarnwick
