#pragma once
// The files of the last XML preview build, in the order written, with a
// cursor. The series owns what it lists: clearing or destroying it deletes
// the files (an export's files are never listed here). A build that checks
// its files keeps each failed check with its file, so that showing a file
// never checks it again.

#include "buildengine/XmlValidation.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class CXmlFileSeries {
public:
    CXmlFileSeries() = default;
    ~CXmlFileSeries();
    CXmlFileSeries(const CXmlFileSeries&) = delete;
    CXmlFileSeries& operator=(const CXmlFileSeries&) = delete;

    // Appends at the end with the failed check of the file, when it was
    // checked and failed; the cursor stays where it is.
    void AddFile(const std::string& path, std::optional<XmlParseError> failure = std::nullopt);
    // The failed check of the entry at index; null when it passed, was not
    // checked, or there is no such entry.
    const XmlParseError* GetFailure(int index) const;
    // The path at the cursor; null without a cursor.
    const char* GetCurrent() const;
    const char* MoveFirst();
    const char* MoveLast();
    // Without a cursor null; else one step, null past either end.
    const char* MoveNext();
    const char* MovePrev();
    // A negative index gives null and leaves the cursor; otherwise the cursor
    // goes to that entry (none past the end).
    const char* MoveTo(int index);
    bool IsAtFirst() const;
    bool IsAtLast() const;
    // With deleteFiles every listed file still on disk is deleted first.
    void Clear(bool deleteFiles);
    // Clears this series with deletion and takes the other's files, which
    // the other then no longer lists; no cursor.
    void TakeFiles(CXmlFileSeries& other);
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    // The cursor's index from 0; -1 without a cursor.
    int GetIndex() const { return m_nIndex; }

private:
    // Every move sets the cursor through here, so that the index the
    // position line shows is always the entry at the cursor.
    const char* SetCursor(int index);

    std::vector<std::string> m_paths;
    std::vector<std::optional<XmlParseError>> m_failures; // one per path
    int m_nIndex = -1; // the entry at the cursor, -1 none
    bool m_bDeleteFiles = true;
};

} // namespace tarnwick
