#include "ui/qt/octet_validator.h"

#include "assign/mac_address.h"
#include "ui/assign_dlg.h"

#include <algorithm>

namespace {

bool IsHexDigit(QChar character) {
    return IsOctetCharacter(character.unicode());
}

} // namespace

QValidator::State OctetValidator::validate(QString& input, int& /*position*/) const {
    // Character by character, so that the text keeps its length ("ß" stays one character).
    for (QChar& character : input) {
        character = character.toUpper();
    }
    if (input.size() <= m_limit && std::all_of(input.cbegin(), input.cend(), IsHexDigit)) {
        return Acceptable;
    }
    const bool severalAtOnce = input.size() > m_current.size() + 1;
    if (severalAtOnce && PastedMacDigits(input.toStdString())) {
        return Acceptable;
    }
    return Invalid;
}
