// The auto-play judge: every note the sweep has reached is hit.
#pragma once

// One pass over NoteTable, run by the frame loop after the frame is presented while Playing is 1:
// every note whose tick ScrollPos has reached claps, flashes and counts once; starts open and ends
// close the running holds, repeat bars and drags; Delete Object hides what has been passed.
void JudgePassedNotes();
