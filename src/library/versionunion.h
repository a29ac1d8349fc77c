// Two copies of the version index joined into one. A synchroniser carries the
// history folder between machines: its objects, named by their content, never
// collide, but index.json does when both machines took versions while apart, and
// the synchroniser then keeps the other machine's index beside it as a conflict
// copy (conflictnames.h). Joined, no version of either is lost.
#pragma once

#include "library/versionindex.h"

// Every version either index holds, known by its document and content hash. This
// side's versions keep their numbers, and its documents what their files were last
// seen as; the other side's versions of a content this side's history of the
// document lacks follow them in the order of their times (then of their numbers),
// numbered on from this side's highest. A label either side gave a version stays;
// two that differ are both kept, this side's first. A document only the other side
// has a history of comes over with its numbers, without what its files were seen
// as (another machine's inodes). Joining an index that was joined before changes
// nothing.
VersionIndex JoinedIndex(const VersionIndex& ours, const VersionIndex& theirs);
