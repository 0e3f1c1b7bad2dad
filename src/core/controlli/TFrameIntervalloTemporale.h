#pragma once
#include <QDate>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <array>

class KvaEditData;
class QButtonGroup;
class QGroupBox;
class QRadioButton;

// A date range ("Dal" - "Al", either may stay empty) with four preset
// buttons. The presets are the standard ones (last or next two weeks, month,
// semester, year) until the window sets its own period codes. The periods
// themselves are the plain rules of PeriodiTemporali.h.
class TFrameIntervalloTemporale : public QFrame {
    Q_OBJECT
public:
    explicit TFrameIntervalloTemporale(QWidget* parent = nullptr);

    // Standard presets looking back (Passato) or ahead.
    void ImpostaDirezione(bool Passato);
    // Button i shows didascalie[i] and sets the period codici[i].
    void ImpostaPeriodiPersonalizzati(int Codice1, int Codice2, int Codice3, int Codice4,
                                      const QString& Didascalia1, const QString& Didascalia2,
                                      const QString& Didascalia3, const QString& Didascalia4);
    // Sets the two dates of a period code; an unknown code changes nothing.
    void ImpostaPeriodo(int Codice);
    static int GiorniDelMese(int Mese, int Anno);

    // The dates shown; invalid when a box is empty.
    QDate Inizio() const;
    QDate Fine() const;

    bool Personalizzato() const { return personalizzato_; }
    bool Passato() const { return passato_; }
    // The preset button i (0-3) and the one checked (-1 for none).
    QRadioButton* Pulsante(int i) const { return pulsanti_[size_t(i)]; }
    int PulsanteSelezionato() const;

    // The day the presets count from (the database's today unless a test fixes it).
    void ImpostaOggi(const QDate& oggi) { oggi_ = oggi; }

    QGroupBox* gbIntervalloTemporale;
    KvaEditData* edInizio;
    KvaEditData* edFine;
    QWidget* rgIntervalloTemporale;

private:
    void pulsanteScelto(int indice);
    void dataDigitata(KvaEditData* editor);
    void deselezionaPulsanti();
    void impostaDidascalie(const QStringList& didascalie);
    QDate oggi() const;

    QButtonGroup* gruppo_;
    std::array<QRadioButton*, 4> pulsanti_{};
    std::array<int, 4> codiciPersonalizzati_{};
    bool personalizzato_ = false;
    bool passato_ = false;
    QDate oggi_;
};
