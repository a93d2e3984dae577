// The window libraries: Qt Core, Gui and Widgets.
#pragma once
#include "QtCore.h"
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
