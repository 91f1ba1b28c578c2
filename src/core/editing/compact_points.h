#pragma once
// Point-list clean-up that runs before a declaration goes to the recorder.

#include "core/records/declaration.h"

// Drops the turn points without a name: the named ones move up from slot 2 on in their order,
// the finish and landing follow them, and count becomes the number of named turn points. A count
// above twelve is taken as twelve, so the finish and landing are read within the sixteen slots.
void CompactPoints(sDecl& decl);
