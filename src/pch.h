#pragma once
// Precompiled header: the Qt and standard headers nearly every unit includes.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <memory>
#include <optional>
#include <string>
#include <vector>
