#pragma once
// Precompiled header of the database library: Qt Core and the standard
// library only, since the library links no widgets.
#include <QtCore>
#include <memory>
#include <optional>
#include <string>
#include <vector>
