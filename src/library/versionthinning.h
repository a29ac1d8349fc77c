// Which versions the version store (versionstore.h) lets go.
//
// By age: every version of the last 24 hours stays. Of older ones, one a day stays
// for 30 days, then one a week (Monday to Sunday) until six months, then one a
// month. The one a day, week or month keeps is its newest. Days, weeks and months
// are those of the local calendar, not spans counted back from now: a week's newest
// is the newest of one of its days, so thinning day after day never leaves a week
// without a version, and thinning twice lets go no more than thinning once.
// By space: over a cap of stored bytes, the oldest versions of any document go first
// until the objects of the rest fit.
// Whatever the rules, a document's first version, its newest and every labelled
// one stay.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/versionindex.h"

// The versions (their k) of one document that the age rules let go at time now.
std::vector<int32_t> VersionsPastAge(const std::vector<Version>& versions, int64_t now);

// The versions to let go, oldest first, until the objects the others name take at
// most cap bytes (objectBytes: each object's size; one that is missing takes none).
// All that may go when even that is not enough.
std::vector<VersionRef> VersionsOverCap(const VersionIndex& index, const std::map<std::string, int64_t>& objectBytes,
                                        int64_t cap);
