/*
 * Shows a string-table text in a box and returns the answer.
 */
#include "ui/message_box.h"

#include "ui/string_table.h"

BoxResult ShowStringBox(MessageBoxes& boxes, int stringId, BoxStyle style) {
    return boxes.Show(LoadString(stringId), style);
}
