// The graphics, input, output and timing instructions, as rows for the dispatch tables.
#pragma once

// Installs the graphics unit's plain and extended rows into the dispatch tables.
void installGraphicsInstructions();
