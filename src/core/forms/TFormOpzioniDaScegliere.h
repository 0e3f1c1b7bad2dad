#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// The option chooser: one option out of a radio group (SceltaOpzione) or one
// integer value out of a fixed list (SceltaValore).
class TFormOpzioniDaScegliere : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpzioniDaScegliere(QWidget* owner = nullptr);

    // The window as each routine sets it up, not yet shown.
    void PreparaOpzioni(const QString& Titolo, const QString& Opzioni);
    void PreparaValori(const QString& Titolo, const QString& Etichetta, const QString& Valori);

    // What each routine answers for a dialog that ended with `esito`.
    int OpzioneScelta(int esito) const;
    int ValoreScelto(int esito) const;

    int NumeroOpzioni() const { return int(opzioni_.size()); }
    QRadioButton* Opzione(int i) const { return opzioni_.value(i); }

    QGroupBox* RadioGroup1;
    QComboBox* cbScelte;
    QLabel* labelCombo;

private:
    QButtonGroup* gruppo_;
    QList<QRadioButton*> opzioni_;
};

namespace opzioni {
// The parts of a ";"-separated list, the last one kept even when empty.
QStringList Dividi(const QString& testo);
// The text of a value read as an integer; -1 when it is not one.
int ValoreIntero(const QString& testo);
}  // namespace opzioni

// Request "scelta_opzione" of the dialog seam (titolo; valori "opzioni", the
// list): the answer is the index chosen, or nothing for "Annulla". Returns
// the index from 0, or -1.
int SceltaOpzione(const QString& Titolo, const QString& Opzioni);
// Request "scelta_valore" (titolo, testo = the label; valori "valori"): the
// answer is the value chosen (its text, or a number), or nothing for
// "Annulla". Returns the value as an integer, -1 when cancelled or when it is
// not an integer.
int SceltaValore(const QString& Titolo, const QString& Etichetta, const QString& Valori);
