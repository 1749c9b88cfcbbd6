/*
 * Shows a numbered string through `boxes`; an unknown number shows empty text.
 */
#include "base/message_box.h"

#include "base/string_table.h"

BoxResult ShowStringBox(MessageBoxes& boxes, int stringId, BoxStyle style) {
    return boxes.Show(LoadStringText(stringId), style);
}
