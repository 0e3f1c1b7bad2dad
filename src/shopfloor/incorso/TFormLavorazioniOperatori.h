#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QVariantList>

class Connection;
class KvaGriglia;
class QComboBox;
class QDateEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Lavorazioni Operatori": one operator's work records of one day, added,
// changed and deleted by time slots and tickets dragged from the ticket
// registry. Opened by the work-in-progress monitor, which creates it, calls
// ApriPerOperatore and shows it. The rules are in lavorazioniOperatori.h.
class TFormLavorazioniOperatori : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormLavorazioniOperatori(QWidget* owner = nullptr);

    void salvaDati() override;
    void AnnullaModifiche() override;
    // [area code, operator id]: a null area selects nothing, operator 0 only
    // the area.
    virtual void ApriPerOperatore(const QVariantList& parametri);

    // ---- commands ----
    // Reloads the list for the chosen operator and day; pending changes are
    // offered for saving first. False when that save failed (nothing reloaded).
    bool CaricaLavorazioni();
    void GiornoPrecedente();
    void GiornoSuccessivo();
    void AggiungiLavorazione();
    void EliminaLavorazione();
    // The registry's drop onto the focused row.
    bool ImpostaBolla(const PayloadRegistro& payload);

    RowSet& Lavorazioni() { return lavorazioni_; }
    int OperatoreScelto() const;
    QString AreaScelta() const;

    QDateEdit* editData;             // "Data Lavorazioni"
    QPushButton* btnMeno;
    QPushButton* btnPiu;
    QComboBox* lkArea;
    QComboBox* lkOperatore;
    KvaGriglia* gridLavorazioni;
    TFrameNavBarGriglia* FrameNavBarGriglia1;
    TFrameRegistroSpalla* registroBolle;

private:
    void creaSelettori();
    void creaLista();
    void creaRegistro();
    void caricaOperatori();
    void aggiornaOre(int riga);

    Connection& db_;
    RowSet lavorazioni_;
    QList<int> eliminate_;
    // What the list shows: a save writes for these, whatever the selectors
    // say by then.
    int operatoreCaricato_ = 0;
    QDate giornoCaricato_;
    bool caricamento_ = false;
};
