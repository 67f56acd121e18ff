// Stand-in: points series.
#include "race/series.h"
void series_load_all(void) {}
void series_record_result(void) {}
