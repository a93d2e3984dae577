/*
 * Holds the paths of the files an export wrote, each with the parse failure found for it if any,
 * in two parallel lists, plus a cursor over them where -1 means no current file. Stepping off
 * either end parks the cursor at -1. After that, MoveNext and MovePrev return null until
 * MoveFirst, MoveLast or MoveTo set it again. Clear can delete the listed files from disk, and the
 * destructor does so when m_bDeleteFiles is set.
 */
#include "buildengine/XmlFileSeries.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tarnwick {

CXmlFileSeries::~CXmlFileSeries() { Clear(m_bDeleteFiles); }

void CXmlFileSeries::AddFile(const std::string& path, std::optional<XmlParseError> failure)
{
    // Both lists grow together so one index names the same file in each; an empty failure means
    // none was found.
    m_paths.push_back(path);
    m_failures.push_back(std::move(failure));
}

const XmlParseError* CXmlFileSeries::GetFailure(int index) const
{
    if (index < 0 || index >= GetCount() || !m_failures[static_cast<size_t>(index)])
        return nullptr;
    return &*m_failures[static_cast<size_t>(index)];
}

const char* CXmlFileSeries::GetCurrent() const
{
    if (m_nIndex < 0 || m_nIndex >= GetCount())
        return nullptr;
    return m_paths[static_cast<size_t>(m_nIndex)].c_str();
}

const char* CXmlFileSeries::SetCursor(int index)
{
    // Any index out of range, such as 3 in a series of 3, gives -1 and a null current path.
    m_nIndex = index >= 0 && index < GetCount() ? index : -1;
    return GetCurrent();
}

const char* CXmlFileSeries::MoveFirst() { return SetCursor(0); }

// On an empty series this asks for -1, leaving no current file.
const char* CXmlFileSeries::MoveLast() { return SetCursor(GetCount() - 1); }

const char* CXmlFileSeries::MoveNext()
{
    if (m_nIndex < 0)
        return nullptr;
    return SetCursor(m_nIndex + 1);
}

const char* CXmlFileSeries::MovePrev()
{
    if (m_nIndex < 0)
        return nullptr;
    return SetCursor(m_nIndex - 1);
}

const char* CXmlFileSeries::MoveTo(int index)
{
    if (index < 0)
        return nullptr;
    return SetCursor(index);
}

bool CXmlFileSeries::IsAtFirst() const { return m_nIndex >= 0 && m_nIndex == 0; }

bool CXmlFileSeries::IsAtLast() const { return m_nIndex >= 0 && m_nIndex == GetCount() - 1; }

void CXmlFileSeries::Clear(bool deleteFiles)
{
    if (deleteFiles) {
        for (const std::string& path : m_paths) {
            std::error_code error;
            // Only regular files are removed; errors land in error and are ignored, so a missing
            // path is skipped.
            if (std::filesystem::is_regular_file(path, error))
                std::filesystem::remove(path, error);
        }
    }
    m_paths.clear();
    m_failures.clear();
    m_nIndex = -1;
}

void CXmlFileSeries::TakeFiles(CXmlFileSeries& other)
{
    if (&other == this)
        return;
    // This series' own files are deleted from disk first; the other's files stay on disk, and its
    // lists and cursor are reset.
    Clear(true);
    m_paths = std::move(other.m_paths);
    m_failures = std::move(other.m_failures);
    other.m_paths.clear();
    other.m_failures.clear();
    other.m_nIndex = -1;
}

} // namespace tarnwick
