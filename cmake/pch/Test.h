// Test programs of the engine: GoogleTest besides Qt Core.
#pragma once
#include "QtCore.h"
#include <gtest/gtest.h>
