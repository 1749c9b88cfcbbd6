#pragma once

#include <QValidator>

// Turns letters upper case as they are typed and accepts every character: what is not a
// hexadecimal digit is only refused when the address is used.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
