#include "ui/qt/upper_case_validator.h"

QValidator::State UpperCaseValidator::validate(QString& input, int& /*position*/) const {
    // Character by character, so that the text keeps its length ("ß" stays one character).
    for (QChar& character : input) {
        character = character.toUpper();
    }
    return Acceptable;
}
