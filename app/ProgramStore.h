#pragma once
// The profile store of the program: profiles read and written through the
// profile reader and writer, into and from the application's mapping.

#include "app/ProfileStore.h"

#include <memory>

namespace tarnwick {

class CElementTree;
class CReportDB;

// The templates and address blocks are the process-wide ones; the field table
// and the element tree are the application's.
std::unique_ptr<IProfileStore> MakeProgramProfileStore(CReportDB& fields, CElementTree& elements);

} // namespace tarnwick
