#pragma once
#include "core/TFormKanvatra.h"
#include <array>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TNewKvaCalendar;

// "Allocazione Disponibilità Risorse": the tree of resource classes and
// machines and, for the machine chosen, the twelve months of the year in
// "Anno" with each day's available and allocated hours. "Modifica
// Disponibilità" (tree menu) and a double click on a day write availability
// through the shared dialog "Assegna Disponibilità".
class TFormAllocazioneDisponibilitaRisorse : public TFormKanvatra {
    Q_OBJECT
public:
    // Tree node data (Qt::UserRole + n of column 0).
    enum Ruolo { RuoloRiferimento = Qt::UserRole + 1, RuoloRisorsa, RuoloImmagine };

    explicit TFormAllocazioneDisponibilitaRisorse(QWidget* owner = nullptr);

    // Moves the tree to the first node of the machine and reloads the months.
    Q_INVOKABLE void PosizionaSuRisorsa(const QString& risorsa);
    void CaricaAlbero();
    void CaricaCalendario();
    // The tree menu on the focused node; a double click on day `giorno` of
    // month `mese` writes that single day.
    void ModificaDisponibilita();
    void ModificaGiorno(int mese, int giorno);
    void Filtra(const QString& testo);

    TNewKvaCalendar* Mese(int mese) const { return mesi_[size_t(mese - 1)]; }
    QString RisorsaMostrata() const { return risorsaMostrata_; }

    QSpinBox* editAnno = nullptr;
    QLineEdit* editFiltro = nullptr;
    QTreeWidget* tvRisorse = nullptr;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void disponiMesi();
    void impostaAnno(int anno);
    void chiediEScrivi(QTreeWidgetItem* nodo, const QDate& ultimo, const QDate& primo);

    QWidget* pannelloMesi_ = nullptr;
    std::array<TNewKvaCalendar*, 12> mesi_{};
    std::array<QLabel*, 12> etichette_{};
    QString risorsaMostrata_;
};
