#pragma once

#include <string_view>

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Warning, Question, Exclamation };
enum class BoxResult { Ok, Yes, No };

struct BoxStyle {
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    bool defaultSecond = false; // the second button (No) is the default
};

inline constexpr BoxStyle kWarningBox{BoxButtons::Ok, BoxIcon::Warning, false};
inline constexpr BoxStyle kPlainBox{BoxButtons::Ok, BoxIcon::None, false};
inline constexpr BoxStyle kExitQuestionBox{BoxButtons::YesNo, BoxIcon::Question, true};

// Every modal message box of the program goes through this seam, so that tests can record
// boxes instead of blocking on them. Implementations caption the box with the application
// title and return only when the user has closed it.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxResult Show(std::string_view text, BoxStyle style) = 0;
};

// Shows string `stringId` of the string table.
BoxResult ShowStringBox(MessageBoxes& boxes, int stringId, BoxStyle style);
