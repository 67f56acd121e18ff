// Race progress state shared by the progress and standings files.
#ifndef RACE_PROGRESS_LOCAL_H
#define RACE_PROGRESS_LOCAL_H

struct Bike;

// The riding-line side of progress (progress_lines.cpp).
// A failure was noticed on a robot: charge the lines it picked for the section.
void progress_robot_failure(Bike *b);
// Position p, a section end, was just passed at search offset `offset`.
void progress_section_end_human(Bike *b, int p, int offset);
void progress_section_end_robot(Bike *b, int p);
// A robot that has just finished slows down along its line.
void progress_robot_finished(Bike *b);

#endif
