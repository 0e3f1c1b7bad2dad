#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <memory>

class KvaEditData;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QPlainTextEdit;
class TFrameAllegati;
class TFrameRegistroSpalla;

// "Fattibilità Progetti": requests for a technical feasibility opinion and
// their answers. A request from an offer row pushes its verdict onto that row
// (fattibile) at every save and clears it when deleted. Rules in Fattibilita.h.
//
// Other windows reach it through the window registry only:
//  - ApriPerModifica({id_progetto}) shows a stored request;
//  - ApriPerInserimento({id_offerta, revisione_offerta, numero_riga,
//    nome_prodotto[, data_richiesta[, codice_soggetto]]}) starts a request
//    for that offer row; with no parameters a standalone one.
class TFormFattibilitaProgetti : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormFattibilitaProgetti(QWidget* owner = nullptr);
    ~TFormFattibilitaProgetti() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    // Re-reads the customers and operators of the look-ups.
    void ApriTabelleAppoggio();

    // The request shown (one row; empty when none), as the tests read it.
    RowSet& Progetto() { return progetto_; }
    QVariant IdProgetto() const;

    // Components (objectName as the name).
    QLineEdit* editIdProgetto = nullptr;
    QLineEdit* editNomeProdotto = nullptr;          // "Descrizione Prodotto"
    QComboBox* lcbCommittente = nullptr;
    QComboBox* lcbAutoreRichiesta = nullptr;
    KvaEditData* editDataRichiesta = nullptr;
    QPlainTextEdit* memoOggetto = nullptr;
    QPlainTextEdit* memoObiettivi = nullptr;
    QPlainTextEdit* memoRequisiti = nullptr;
    QComboBox* lcbAutoreParere = nullptr;
    KvaEditData* editDataParere = nullptr;
    QPlainTextEdit* memoParereTecnico = nullptr;
    QComboBox* cbFattibilita = nullptr;
    QLineEdit* editTempiStudio = nullptr;           // "Progetto (gg/uomo)"
    QLineEdit* editTempiRealizzazione = nullptr;    // "Realizzazione (mesi)"
    QLineEdit* editCostoProgettazione = nullptr;
    QLineEdit* editCostoManodopera = nullptr;
    QLineEdit* editCostoMateriePrime = nullptr;
    QCheckBox* chkProvieneDaOfferta = nullptr;
    QLineEdit* editIdOffertaProv = nullptr;
    QLineEdit* editRigaOffertaProv = nullptr;
    QLineEdit* editRevOffertaProv = nullptr;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale = nullptr;
    QDockWidget* dpAllegati = nullptr;
    TFrameAllegati* frameAllegati = nullptr;        // nullptr while no attachments frame is registered

protected:
    void showEvent(QShowEvent* evento) override;
    // "&Stampa": the stored request through "Fattibilita_Progetti.fr3", second page shown.
    virtual void stampaProgetto();

private:
    void creaCampi();
    void creaRegistro();
    void caricaProgetto(const QVariant& id);
    void mostraProgetto();
    void mostraAllegati();
    void rileggiDalRegistro();
    void preparaStampa();

    Connection& db_;
    RowSet progetto_;
    LegameCampi* legami_ = nullptr;
    std::shared_ptr<ListaLookup> clienti_;
    std::shared_ptr<ListaLookup> operatori_;
    bool inCaricamento_ = false;
    KvaReport report_;
    RowSet stampa_;
};
