// Shared by the benchmark programs.
#pragma once

#include <vector>

// C++ heap allocations made so far: every benchmark program replaces
// operator new with a counting one, to show that frames allocate nothing.
long heapAllocations();

// The middle value of a set of timings (0 for none).
double median(std::vector<double> values);

// The value that `fraction` of the set does not exceed (nearest rank; 0 for none).
double percentile(std::vector<double> values, double fraction);
