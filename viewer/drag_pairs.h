// Which "g" each drag start of a measure ends at, as the judge pairs them.
#pragma once

// The "g" the drag start `judged` ends at, -1 for none. The "G"s of its measure, in table order,
// each take the first "g" of the measure not taken before them whose divisions are at least theirs
// (the lane plays no part); records from `used` on (the first free one) take no part. Marks the
// taken "g"s with pairMarked, clearing the measure's marks first. The pairs of a measure are
// worked out once per judge pass: ForgetDragPairs starts a pass.
int DragPartner(int judged, int used);
// Forgets the pairs worked out so far; the judge calls it at the start of every pass.
void ForgetDragPairs();
