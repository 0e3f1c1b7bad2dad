#pragma once
#include "core/TFormGestione.h"
#include "core/grid/ListaRevisioni.h"
#include "quality/gestione/DisposizioniNC.h"
#include "quality/gestione/GestioneNC.h"
#include <QHash>
#include <QMap>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolBar;
class RilevazioneNC;
class TFrameAllegati;
class TFrameRegistroSpalla;
struct PayloadRegistro;
namespace stampeNC {
struct DatiStampa;
}

// "Gestione Non Conformità": a non-conformity report (RNC) with its detected
// non-conformities, their dispositions and evaluation. The rules are in
// GestioneNC.h and DisposizioniNC.h; the window wires widgets to them.
//
// One class over four files: header, registry, load, save and delete
// (TFormGestioneNC.cpp); the detected rows, drops and the entry of other
// windows (…Righe.cpp); the panels "Disposizioni", "Valutazioni" and
// "Giacenza Articolo" (…Disposizioni.cpp); the print menu (…Stampa.cpp).
//
// The dispositions are the detail rows of the non-conformity grid: each row
// keeps its own pending dispositions until the report is saved.
class TFormGestioneNC : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneNC(QWidget* owner = nullptr);
    ~TFormGestioneNC() override;

    // ---- the management protocol ----
    // Loads the report whose number is element 0 (only in fgIniziale or fgInEdit).
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    // "id_rnc": the report, also when the registry's filter leaves it out.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice = 0) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

    // ---- detected non-conformities (TFormGestioneNCRighe.cpp) ----
    // A new row at the end of the report, numbered; its index, -1 without a report.
    int AggiungiNonConformita();
    // The focused row, after "Eliminare la riga selezionata?".
    void EliminaNonConformita();
    // The supplier window's "Nuova Non Conformità": a new row with these values.
    Q_INVOKABLE void AccodaNonConformita(const QVariantMap& valori);
    // A row dragged from a detection list onto the grid or a reference caption.
    bool NCDragDrop(const PayloadRegistro& payload);

    // ---- dispositions, evaluation, stock (TFormGestioneNCDisposizioni.cpp) ----
    void NuovaDisposizione();
    // A new disposition at the end of the focused row's; its index or -1.
    int AggiungiDisposizione();
    void EseguiDisposizione();
    void EliminaDisposizione();
    void ChiudiNC();
    void CalcolaGiacenza();

    // ---- state ----
    int IdRnc() const { return idRnc_; }
    int UltimoIdNc() const { return ultimoIdNc_; }
    RowSet& Testata() { return rapporto_.testata; }
    RowSet& NonConformita() { return rapporto_.nonConformita; }
    // The dispositions of the focused row (nullptr without one).
    RowSet* Disposizioni() const;
    int RigaNCCorrente() const;
    int RigaDisposizioneCorrente() const;
    const RowSet& Giacenza() const { return giacenza_; }
    // What the prints get: the report, the focused row and the three names shown.
    stampeNC::DatiStampa DatiStampa() const;

    // ---- components ----
    TFrameRegistroSpalla* FrameRegistroNC = nullptr;
    QComboBox* cbFiltroNC = nullptr;             // "Filtro Non Conformità"
    RilevazioneNC* Rilevazione = nullptr;        // the twelve detection lists
    TFrameAllegati* FrameAllegati = nullptr;
    // "Rilevazione"
    QComboBox* editRilevatore = nullptr;
    QLabel* labelRilevatore = nullptr;
    QLineEdit* editIdRnc = nullptr;
    KvaGriglia* gridNC = nullptr;
    // The grid's navigator: previous, next, append, delete, post.
    QToolBar* barNavigatoreNC = nullptr;
    QAction* actPrecedenteNC = nullptr;
    QAction* actSuccessivaNC = nullptr;
    QAction* actAggiungiNC = nullptr;
    QAction* actEliminaNC = nullptr;
    QAction* actConfermaNC = nullptr;
    QLineEdit* editCommessa = nullptr;
    QLineEdit* editOrdineFornitore = nullptr;
    QLineEdit* editOrdineCliente = nullptr;
    QLineEdit* editDDTUscita = nullptr;
    QLineEdit* editDDTIngresso = nullptr;
    QLineEdit* editLavorazione = nullptr;
    QLineEdit* editFase = nullptr;
    QLineEdit* editSN = nullptr;
    QLineEdit* editLotto = nullptr;
    QLineEdit* editNumeroRiga = nullptr;
    QLineEdit* editDataRilevazione = nullptr;
    QLineEdit* editNCRilevata = nullptr;
    QPlainTextEdit* memoNoteAnalisi = nullptr;
    QList<QLabel*> didascalieRiferimenti;        // the captions that take drops
    // "Disposizioni"
    QPushButton* btnNuovaDisposizione = nullptr;
    QPushButton* btnEseguiDisposizione = nullptr;
    QPushButton* btnEliminaDisposizione = nullptr;
    QPushButton* btnCreaBollaRiparazione = nullptr;   // hidden, no action
    QComboBox* editRespDisposizioni = nullptr;
    QLabel* labelRespDisposizioni = nullptr;
    QPlainTextEdit* memoNoteAzione = nullptr;         // "Note Analisi"
    QPlainTextEdit* memoNoteDisposizione = nullptr;
    KvaGriglia* gridDisposizioni = nullptr;
    // "Valutazioni"
    QTextEdit* memoNoteValutazione = nullptr;
    QLineEdit* editTempoImpiegato = nullptr;
    QCheckBox* ckAzionePreventiva = nullptr;
    QComboBox* cbValutazione = nullptr;
    QComboBox* editRespValutazioni = nullptr;
    QLabel* labelRespValutazioni = nullptr;
    QLineEdit* editCostoMP = nullptr;
    QLineEdit* editCostoMO = nullptr;
    QLineEdit* editAltriCosti = nullptr;
    KvaEditData* editDataValutazione = nullptr;
    QLineEdit* editCodiceStatistico1 = nullptr;
    QLineEdit* editCodiceStatistico2 = nullptr;
    QLineEdit* editCodiceStatistico3 = nullptr;
    QPushButton* btnChiudiNC = nullptr;
    // "Giacenza Articolo"
    QPushButton* btnCalcolaGiacenza = nullptr;
    KvaGriglia* gridGiacenza = nullptr;
    // "&Stampa" (TFormGestioneNCStampa.cpp)
    QAction* actStampaNC = nullptr;
    QMenu* menuStampaNC = nullptr;
    QAction* actRapportoNC = nullptr;
    QAction* actDisposizioniNC = nullptr;             // no action
    QAction* actBolleDisposizioni = nullptr;
    QAction* actDatiNC = nullptr;
    QAction* actLetteraNC = nullptr;
    QAction* actNewItem = nullptr;                    // no action

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // TFormGestioneNC.cpp
    void creaRilevazione();
    void creaRiferimenti(QWidget* area);
    void creaRegistro();
    void creaDock();
    void impostaSalvataggio();
    void caricaRapporto(int idRnc);
    void mostraTestata();
    void mostraRapporto();
    void nessunRapporto();
    void ricaricaDopoScrittura(const QVariant& idNcRilevata, const QVariant& idDisposizione);
    void filtroCambiato(int indice);
    void modificato();
    QVariant idNcRilevataCorrente() const;
    QVariant idDisposizioneCorrente() const;

    // TFormGestioneNCRighe.cpp
    void creaGrigliaNC(QWidget* area);
    void creaNavigatoreNC(QWidget* area);
    void valoriNuovaRigaNC(RowSet& righe, int riga);
    void cellaNCModificata(int riga, const QString& campo);
    void mostraRigaNC();
    void descrizioneArticolo(int riga);
    void mostraNomeOperatore(QLabel* etichetta, const std::shared_ptr<ListaLookup>& lista, const QVariant& codice);
    void mostraNoteValutazione();

    // TFormGestioneNCDisposizioni.cpp
    void creaDisposizioni(QDockWidget* dock);
    void creaValutazioni(QDockWidget* dock);
    void creaGiacenza(QDockWidget* dock);
    void valoriNuovaRigaDisposizione(RowSet& righe, int riga);
    void cellaDisposizioneModificata(int riga, const QString& campo);
    void mostraDisposizione();
    std::shared_ptr<ListaLookup> fasiDellaRiga();
    bool disposizioneModificabile(int riga, int colonna) const;
    gestioneNC::ChiaveDisposizione chiaveDisposizione(int riga) const;

    // TFormGestioneNCStampa.cpp
    void creaMenuStampa();

    gestioneNC::Rapporto rapporto_;
    RowSet giacenza_;
    int idRnc_ = 0;          // the report shown (RapportoProvvisorio while new, 0 for none)
    int ultimoIdNc_ = 0;     // the highest id_nc used in it
    QVariant idNcPreparato_;          // drawn before the grid appends a row
    QVariant idDisposizionePreparato_;
    bool caricando_ = false;
    LegameCampi* legamiTestata_ = nullptr;
    LegameCampi* legamiRiga_ = nullptr;
    LegameCampi* legamiDisposizione_ = nullptr;
    std::shared_ptr<ListaLookup> codici_, magazzini_, articoli_;
    std::shared_ptr<ListaLookup> rilevatori_, valutatori_, responsabili_, incaricati_;
    std::shared_ptr<ListaLookup> magazziniNC_, magazziniNonNC_;
    // The "Rev" pick lists of the non-conformity rows and of the dispositions.
    ListaRevisioni revisioniNC_;
    ListaRevisioni revisioniDisposizioni_;
    QHash<QString, std::shared_ptr<ListaLookup>> fasi_;
};
