#pragma once
// What the extraction and export benchmarks share: the page-source library
// loaded beside the benchmark, the invoice report's two templates, and the
// report opened in a private work folder for one run. Their reports and
// fields differ on purpose, so those stay with each benchmark.

#include "core/ExtFileList.h"
#include "core/InputSettings.h"
#include "core/PageSourceBinding.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace benchinvoice {

inline bool LoadLibrary()
{
    using namespace tarnwick;
    const auto lib = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib" /
                     kPageSourceLibraryName;
    if (!LoadPageSourceLibrary(lib.string())) {
        std::fprintf(stderr, "cannot load %s\n", lib.c_str());
        return false;
    }
    InstallPageHeaderTemplate();
    GetInputSettings().oemInput = false;
    return true;
}

// INVOICE lines and their "  ITEM" lines below them.
inline void SetUpLevels()
{
    tarnwick::CLevelArray& levels = tarnwick::GetLevelArray();
    levels[1].SetMask("INVOICE");
    levels[1].SetNoOfLines(1);
    levels[2].SetMask("  ITEM");
    levels[2].SetNoOfLines(1);
    levels[2].SetParent(1);
    levels[2].SetDirection(1);
    levels[2].SetRelationship(1);
    levels.ResetRelationCache();
}

// The report as the program's current input file, with the invoice templates,
// for as long as the object lives.
class OpenedReport {
public:
    OpenedReport(const std::filesystem::path& report, const std::filesystem::path& work) : m_work(work.string())
    {
        tarnwick::SetExtFileList(&m_files);
        std::uint16_t id = 0;
        m_files.AddFile(report.string(), id);
        SetUpLevels();
    }
    ~OpenedReport() { tarnwick::SetExtFileList(nullptr); }
    OpenedReport(const OpenedReport&) = delete;
    OpenedReport& operator=(const OpenedReport&) = delete;

private:
    tarnwick::PrivateWorkFolder m_work;
    tarnwick::CExtFileList m_files;
};

} // namespace benchinvoice
