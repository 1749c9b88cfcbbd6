#pragma once

#include <QValidator>

// What one MAC octet field takes: hex digits, turned upper case as they are typed, up to the
// field's limit; a third character typed into a full field, and a typed separator or other
// character, are refused. More than one character arriving at once (a paste or a drop) is let
// in when it holds only hex digits and the separators of MAC addresses, for the dialog to spread
// over the fields.
class OctetValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;

    void SetLimit(int maxChars) { m_limit = maxChars; }
    // The field's text after each change, against which the next one is judged.
    void Remember(const QString& text) { m_current = text; }

private:
    int m_limit = 2;
    QString m_current;
};
