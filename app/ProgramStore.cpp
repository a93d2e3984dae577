#include "app/ProgramStore.h"

#include "core/Messages.h"

namespace tarnwick {

namespace {

// Until the profile reader is part of the program, no profile can be opened
// or saved: both say so rather than pretend.
class CUnavailableStore final : public IProfileStore {
public:
    int Open(const std::string& path) override
    {
        ShowMessage(MB_OK | MB_ICONSTOP, 1407, path.c_str());
        return kProfileCannotOpen;
    }
    bool Load(ProfileOutputOptions&) override { return false; }
    bool Save(const std::string& path, const ProfileOutputOptions&) override
    {
        ShowMessage(MB_OK | MB_ICONSTOP, 1202, path.c_str());
        return false;
    }
    std::string LoadError() const override { return {}; }
};

} // namespace

std::unique_ptr<IProfileStore> MakeProgramProfileStore(CReportDB&) { return std::make_unique<CUnavailableStore>(); }

} // namespace tarnwick
