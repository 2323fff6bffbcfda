#include "platform/kit.h"
#include "play/play.h"

#ifndef KESTRAVON_TABLES_PER_THREAD
CourseTableData CourseTable;
#endif

void generateCourse(GameSession& s) {
    for (int i = 0; i < s.columnCount; ++i) {
        CourseTable.kind[i] = kit::randomInt(1);
        CourseTable.row1[i] = kit::randomInt(19) + 1;
        // The stage-2 coin stands at row2 and must never share a cell with the block at row1.
        CourseTable.row2[i] = kit::randomInt(19) + 1;
        while (CourseTable.row2[i] == CourseTable.row1[i]) CourseTable.row2[i] = kit::randomInt(19) + 1;
    }
}
