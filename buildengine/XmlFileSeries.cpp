#include "buildengine/XmlFileSeries.h"

#include <filesystem>
#include <system_error>

namespace tarnwick {

CXmlFileSeries::~CXmlFileSeries() { Clear(m_bDeleteFiles); }

void CXmlFileSeries::AddFile(const std::string& path) { m_paths.push_back(path); }

const char* CXmlFileSeries::GetCurrent() const
{
    if (m_pos < 0 || m_pos >= GetCount())
        return nullptr;
    return m_paths[static_cast<size_t>(m_pos)].c_str();
}

const char* CXmlFileSeries::MoveFirst()
{
    m_pos = m_paths.empty() ? -1 : 0;
    m_nIndex = m_pos;
    return GetCurrent();
}

const char* CXmlFileSeries::MoveLast()
{
    m_pos = GetCount() - 1;
    m_nIndex = m_pos;
    return GetCurrent();
}

const char* CXmlFileSeries::MoveNext()
{
    if (m_pos < 0)
        return nullptr;
    ++m_pos;
    ++m_nIndex;
    if (m_pos >= GetCount())
        m_pos = -1;
    return GetCurrent();
}

const char* CXmlFileSeries::MovePrev()
{
    if (m_pos < 0)
        return nullptr;
    --m_pos;
    --m_nIndex;
    return GetCurrent();
}

const char* CXmlFileSeries::MoveTo(int index)
{
    if (index < 0)
        return nullptr;
    m_pos = index < GetCount() ? index : -1;
    return GetCurrent();
}

bool CXmlFileSeries::IsAtFirst() const { return m_pos >= 0 && m_pos == 0; }

bool CXmlFileSeries::IsAtLast() const { return m_pos >= 0 && m_pos == GetCount() - 1; }

void CXmlFileSeries::Clear(bool deleteFiles)
{
    if (deleteFiles) {
        for (const std::string& path : m_paths) {
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error))
                std::filesystem::remove(path, error);
        }
    }
    m_paths.clear();
    m_pos = -1;
    m_nIndex = -1;
}

} // namespace tarnwick
