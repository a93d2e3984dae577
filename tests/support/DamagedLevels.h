#pragma once
// Template records in states that no operation makes, for the tests of the
// guards behind the operations: a parent set without the cycle check.

#include "engine/PlLevel.h"

namespace tarnwick {

struct PlLevelDamage {
    static void ForceParent(PlLevel& record, int parent) { record.m_parent = parent; }
};

} // namespace tarnwick
