#pragma once
#include "core/DDTUscitaInterfacce.h"
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "sales/evasione/ElenchiEvasione.h"
#include <array>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TFrameIntervalloTemporale;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Evasione Ordini Cliente": open customer-order rows are found in one of four
// lists (flat, or grouped by customer, article or delivery day), dragged into
// the work list "Evasione", and fulfilled: service rows at once, goods through
// a pre-filled outgoing delivery note or picking lists. The lists' queries and
// the drop rules are in ElenchiEvasione.h, the fulfilment in AzioniEvasione.h.
class TFormEvasioniOrdiniCliente : public TFormGestione, public IProprietarioDDT {
    Q_OBJECT
public:
    explicit TFormEvasioniOrdiniCliente(QWidget* owner = nullptr);
    ~TFormEvasioniOrdiniCliente() override;

    // ---- TFormGestione ----
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;   // "Evadi Ordini"
    bool actNuovoExecute() override;
    void actAnnullaExecute() override;

    // ---- IProprietarioDDT ----
    void AggiornaDopoDDT(int idDDT) override;

    // The customer-order window's entry: a new work list on that customer, listed.
    Q_INVOKABLE void ApriPerCliente(const QString& codiceCliente, const QString& nomeCliente);

    // ---- actions ----
    void btnMovimentiClick();      // "Mostra Ordini"
    void btnEvadiOrdiniClick();
    void btnCreaPickingClick();
    void actDDTAssociatoExecute();
    void btnPickingAssociataClick();
    // The lists of one view shown, the others hidden.
    void MostraLivelliGriglia(evasione::Vista vista);
    void ChiudiElenchiOrdini();
    void CaricaSituazioneArticolo(const QString& codiceArticolo, const QVariant& revisione);
    // A drop onto the work list from the list `elenco` (the payload's
    // registry name); tests call it.
    bool RilascioEvasione(const PayloadRegistro& payload);
    // Removes the focused work-list record after the question.
    void EliminaRigaEvasione();

    // ---- data ----
    RowSet& Lista() { return lista_; }
    RowSet& Elenco(evasione::TipoElenco tipo) { return elenchi_[size_t(tipo)]; }
    KvaGriglia* Griglia(evasione::TipoElenco tipo) const { return griglie_[size_t(tipo)]; }
    const evasione::Disponibilita& Disponibilita() const { return disponibilita_; }
    bool GestioneListePrelievo() const { return gestioneListePrelievo_; }
    evasione::FiltriEvasione Filtri() const;

    // ---- components ----
    QCheckBox* cbPeriodo;
    TFrameIntervalloTemporale* frameIntervallo;
    QCheckBox* cbArticolo;
    QComboBox* editArticolo;
    QLabel* labelDescrizioneArticolo;
    QCheckBox* cbCliente;
    QComboBox* editCliente;
    QLabel* labelNomeCliente;
    QCheckBox* cbRiferimentoCliente;
    QLineEdit* editRiferimentoCliente;
    QCheckBox* ckRaggruppaOrdini;
    QCheckBox* cbRaggruppa;
    QRadioButton* rbCliente;
    QRadioButton* rbArticolo;
    QRadioButton* rbPeriodo;
    KvaEditData* editDataEvasione;
    QPushButton* btnMovimenti;
    QStackedWidget* pagineElenchi;
    KvaGriglia* gridEvasione;
    TFrameNavBarGriglia* navBarEvasione;
    QAction* btnEvadiOrdini;
    QAction* btnCreaPicking;
    QAction* actDDTAssociato;
    QAction* btnPickingAssociata;
    TFrameRegistroSpalla* frameRegistroEvasioni;
    KvaGriglia* gridGiacenze;
    KvaGriglia* gridCommesse;
    KvaGriglia* gridPicking;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaRicerca(QWidget* area);
    void creaElenchi(QWidget* area);
    void creaLavoro(QWidget* area);
    void creaRegistro();
    void creaDatiProduzione();
    void creaAzioni();
    void ApriTabelleAppoggio();
    KvaGriglia* creaGriglia(evasione::TipoElenco tipo, const char* nome, QWidget* parent);
    void colonneElenchi();
    void ImpostaFiltriOrdini(evasione::Vista vista);
    void caricaElenco(evasione::TipoElenco tipo, RowSet rs);
    void riferimentoCambiato();
    void aggiornaRaggruppa();
    void svuotaLista();
    void dopoRilascio();
    void aggiungiDipendenti(int idOrdine, int numeroRiga, evasione::TipoElenco elenco);
    void focusElenco(evasione::TipoElenco tipo, int riga);
    void focusLavoro(int riga);
    void qtaModificata(int riga);
    void mostraBottoniAzioni(bool evadi, bool picking);
    evasione::Vista vistaScelta() const;
    bool ddtAperto() const;
    void apriOrdine(evasione::TipoElenco tipo);
    void apriPickingElenco();
    void apriFinestra(const QString& classe, const QString& campo, const QVariant& valore, int indice);

    Connection& db_;
    RowSet lista_;
    std::array<RowSet, 7> elenchi_;
    std::array<KvaGriglia*, 7> griglie_{};
    RowSet giacenze_, commesse_, picking_;
    evasione::Disponibilita disponibilita_;
    evasione::FiltriEvasione filtriGruppi_;
    evasione::Vista vistaMostrata_ = evasione::Vista::Piatta;
    bool gestioneListePrelievo_ = false;
    bool rilascioAttivo_ = false;
    bool elenchiAperti_ = false;
    bool eliminando_ = false;
};
