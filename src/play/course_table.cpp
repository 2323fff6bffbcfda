#include "play/play.h"

CourseTableData CourseTable;

void generateCourse(GameSession&) {}
