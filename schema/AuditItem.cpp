/*
 * Maps each of the six audit categories to its heading's string id; any other category gives 0.
 */
#include "schema/AuditItem.h"

namespace tarnwick {

unsigned AuditHeadingId(int category)
{
    switch (category) {
    case kAuditTruncated: return 910;
    case kAuditRequired: return 912;
    case kAuditOptional: return 914;
    case kAuditChoice: return 911;
    case kAuditRequiredAny: return 913;
    case kAuditOptionalAny: return 915;
    default: return 0;
    }
}

} // namespace tarnwick
