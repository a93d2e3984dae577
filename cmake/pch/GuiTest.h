// Widget tests: GoogleTest, Qt Widgets and Qt Test.
#pragma once
#include "QtWidgets.h"
#include <gtest/gtest.h>
#include <QtTest/QtTest>
