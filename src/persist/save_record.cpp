#include "persist/persist.h"

SaveRecordData SaveRecord;

void readSaveRecord(const char*) {}
void writeSaveRecord(const char*) {}
void raisePlayCount() {}
