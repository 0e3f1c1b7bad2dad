#pragma once
// Precompiled header of the tests: the Qt and standard headers of the
// program's own (src/pch.h) and the test frameworks.
#include <QtCore>
#include <QtGui>
#include <QtTest>
#include <QtWidgets>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
