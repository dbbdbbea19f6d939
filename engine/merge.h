// Merging the sections that the sectioning step inserted back into the sections they were
// cut from.
#pragma once

#include <initializer_list>

#include "engine/model.h"

namespace q04::engine {

// Merges the inserted section at position u into the section at u + 1. Every position in
// `held` that lies above u decreases by 1. Section indices stay compact (1..SectionCount).
void mergeAt(EngineState& s, int u, std::initializer_list<int*> held = {});

// Merges every section inserted by the sectioning step (protection bit 4) back into the
// section that follows it; the section indices stay compact (1..SectionCount).
void mergeInsertedSections(EngineState& s);

}  // namespace q04::engine
