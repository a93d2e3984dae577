// The engine libraries link Qt Core alone.
#pragma once
#include "Std.h"
#include <QtCore/QtCore>
