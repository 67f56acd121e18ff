// The results file of a finished race, and the rewrite rule for the race's files.
#ifndef RACE_RESULTS_H
#define RACE_RESULTS_H

#include <stddef.h>

struct StandingEntry;

// The text of "results.txt" for the final table (rows of finished riders only), as a
// heap string the caller frees. date is the time stamp of the first line.
char *results_text(const StandingEntry *rows, int count, long date);
// Writes "results.txt" in the home folder from standings_final; 1 when written.
int results_write(void);
// Writes n bytes as the data-relative file rel ("series/a.series_standings") in the
// home folder: to rel + ".tmp" first, renamed over the old file only when every write
// succeeded; 1, or 0 when nothing was replaced.
int race_home_file_write(const char *rel, const char *data, size_t n);

#endif
