#pragma once

#include "fidelity/WrittenFilePatch.h"

#include <memory>
#include <vector>

// The patches of the written .xls, in the order they run: a further patch
// is one class of WrittenFilePatches.cpp and one line of its table.
const std::vector<std::unique_ptr<WrittenFilePatch>>& WrittenFilePatches();
