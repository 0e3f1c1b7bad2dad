#pragma once
#include <QValidator>

namespace risorse {

// Codes of the plant's resources are typed in capitals, whatever the keyboard does.
class ValidatoreMaiuscolo : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& testo, int&) const override {
        testo = testo.toUpper();
        return Acceptable;
    }
};

}  // namespace risorse
