#pragma once
// The profile store of the program: profiles read and written through the
// profile reader and writer, into and from the application's mapping.

#include "app/ProfileStore.h"

#include <functional>
#include <memory>

namespace tarnwick {

class CElementTree;
class CReportDB;
class ITemplateTree;

// The templates and address blocks are the process-wide ones; the field table
// and the element tree are the application's. A profile is written with its
// templates in the order of the template tree that templateTree gives (number
// order while it gives none).
std::unique_ptr<IProfileStore> MakeProgramProfileStore(CReportDB& fields, CElementTree& elements,
                                                       std::function<ITemplateTree*()> templateTree = {});

} // namespace tarnwick
