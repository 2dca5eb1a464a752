#pragma once

struct Setup;

// Registers the import of a spreadsheet of 100,000 cash-flow rows into the
// association with the median number of entries: its preview (read, map,
// check against the books) and its commit (one transaction with the audit
// records).
void RegisterImport(const Setup& setup);
