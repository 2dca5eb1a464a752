#pragma once

#include <QString>

#include <vector>

// A catalogue without books, for the association tree at several sizes.
struct TreeCatalogue {
    int rows;
    QString dir;
};

// What the benchmarks run on: the program's single instances, created over
// DB.mdb in workDir (the current directory), and the figures found in it.
struct Setup {
    QString workDir;
    QString largestDept;  // ID of the association with the most entries
    QString typicalDept;  // ID of an association with the median number of entries
    // The association the import writes into: the one after the typical one in
    // the same order, so that the import's audit records (100,000 new entries a
    // round, which stay when its entries are taken out again) do not weigh on
    // the typical association's list of authors.
    QString importDept;
    QString subjectId;    // a subject for new entries
    int treeNodes = 0;    // rows of T_DEPT
    std::vector<TreeCatalogue> catalogues;
};

// Registers every action twice: through the program ("ours") and as the same
// statements on the bare engine ("floor").
void RegisterActions(const Setup& setup);
