// Points series: loaded at start-up, results recorded after each event.
#ifndef RACE_SERIES_H
#define RACE_SERIES_H

void series_load_all(void);
void series_record_result(void);

#endif
