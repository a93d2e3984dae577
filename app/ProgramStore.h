#pragma once
// The profile store of the program: profiles read and written through the
// profile reader and writer, into and from the application's mapping.

#include "app/ProfileStore.h"

#include <memory>

namespace tarnwick {

class CReportDB;

std::unique_ptr<IProfileStore> MakeProgramProfileStore(CReportDB& fields);

} // namespace tarnwick
