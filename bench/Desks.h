#pragma once

// Registers, for books on a server, ten desks writing at once for 30 seconds,
// each a process with its own connection through the program's own services,
// adding and changing entries of the same few associations: the throughput,
// the 50th and 95th percentile of a write, the writes lost (which must be 0)
// and the changes refused because another desk had changed the row.
void RegisterDesks();
