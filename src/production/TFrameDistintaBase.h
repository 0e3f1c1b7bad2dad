#pragma once
#include "core/FrameGestione.h"
#include "production/DistintaSupplementi.h"
#include "production/StampeDistinta.h"
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class GuardiaDocumento;
class LegameCampi;
class ModelloDistinta;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QTimer;
class QTreeView;
class QTreeWidget;
class QPushButton;
class QVBoxLayout;
class TFrameAlternativiDistinta;
class TFrameCategorieLavoroDistinta;
class TFrameDatiProcessoDistinta;
class TFramePreformaturaDistinta;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The bill-of-materials editor a host window embeds: the article window's
// "Distinta Base" page (kind 0, an article revision), the job-order window
// (kind 1) and the windows that include it directly. A tree of phases and
// components (QTreeView over the rows, ModelloDistinta), filled by dragging
// activities and articles from the side registries; the rules are in
// distinta.h. Nothing reaches the database before SalvaDistinta, which
// writes inside the host's unit of work; the frame turns clean when the host
// commits (FrameGestione part) or when SalvaDistinta is called on its own.
//
// Hosts of other subsystems reach it through the window registry
// ("TFrameDistintaBase") and call the operations below by name.
class TFrameDistintaBase : public QWidget, public FrameGestione {
    Q_OBJECT
    Q_PROPERTY(bool DistintaModificata READ DistintaModificata WRITE SetDistintaModificata)
    Q_PROPERTY(bool IsReadOnly READ IsReadOnly WRITE SetIsReadOnly)
public:
    // Names of the side registries (the drag payload's source).
    static inline const QString RegistroArticoli = QStringLiteral("frameRegistroArticoliDistinta");
    static inline const QString RegistroAttivita = QStringLiteral("frameRegistroAttivitaDistinta");
    static inline const QString RegistroTipologie = QStringLiteral("frameRegistroTipologieDistinta");

    explicit TFrameDistintaBase(QWidget* owner = nullptr);

    Q_INVOKABLE void ImpostaDistinta(int Tipo, const QString& Codice, int Revisione);
    Q_INVOKABLE void CaricaDistinta(const QString& Codice, int Revisione, bool SolaLettura);
    Q_INVOKABLE void RicaricaDistinta();
    Q_INVOKABLE bool EsisteDistinta();
    Q_INVOKABLE void EspandiFinoALivello(int Livello);
    Q_INVOKABLE void SalvaDistinta();
    Q_INVOKABLE void EliminaDistinta();
    Q_INVOKABLE void CreaNuovaRevisione();
    Q_INVOKABLE void StampaDistinta(bool Verticale);
    Q_INVOKABLE void StampaEsploso();
    Q_INVOKABLE void StampaEsplosoCosti();
    Q_INVOKABLE void StampaCostiPerQuantitativi();

    bool DistintaModificata() const { return modificata_; }
    // True runs the job-order check of the current row and marks the owning
    // form modified; a refusal raises the server's message.
    void SetDistintaModificata(bool v);
    // Also true while the tree is loaded read only (the exploded view).
    bool IsReadOnly() const { return isReadOnly_ || solaLettura_; }
    void SetIsReadOnly(bool v);
    int Tipo() const { return tipo_; }
    const QString& Codice() const { return codice_; }
    int Revisione() const { return revisione_; }
    int IdDistinta() const { return idDistinta_; }

    // ---- what the user does, callable directly ----
    // A drop of registry rows on the tree row `rigaBersaglio` (-1: no node
    // under the mouse). True when a row was added.
    bool RilasciaSuAlbero(const PayloadRegistro& payload, int rigaBersaglio);
    // A value typed in a tree cell (field name of the row). False when refused.
    bool ModificaCella(int riga, const QString& campo, const QVariant& valore);
    // A value entered in a side-panel field of the focused row (field name of
    // the row). False when refused or unchanged.
    bool ModificaCampoDettaglio(const QString& campo, const QVariant& valore);
    // "&Elimina" on the focused row.
    void EliminaNodoCorrente();
    // The row with the focus (-1 none) and focusing a row.
    int RigaCorrente() const;
    void ImpostaRigaCorrente(int riga);
    const RowSet& Righe() const { return albero_; }
    ModelloDistinta* Modello() const { return modello_; }

    // ---- FrameGestione ----
    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    void nuovoRecord(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override { return DistintaModificata(); }
    gestione::ParteSalvataggio parteSalvataggio() override;

    QTreeView* tlDistintaBase;
    QTabWidget* pcDettagli;
    QTextEdit* edIstruzioniAttivita;
    QTextEdit* edIstruzioniFase;
    QTextEdit* edNoteArticolo;
    QTextEdit* edPosizioniArticolo;
    QLabel* labelDettaglio;
    QGroupBox* gbCampiFase;
    QGroupBox* gbCampiArticolo;
    // Raw-material costs of the component's article revision, written at once by "Salva".
    QGroupBox* gbCostiMateriePrime;
    QGroupBox* gbDatiMagazzino;       // the article's label and stock realignment
    QLineEdit* editCostoStdMP;
    QLineEdit* editCostoPrevMP;
    QPushButton* btnSalvaCostiMP;
    // The profiles allowed for the phase's activity, each over its current operators.
    QTreeWidget* tlProfiliProfessionali;
    QPushButton* btnAssegnaInDistinta;
    QPushButton* btnStampaEtichetta;
    QPushButton* btnRiallineaGiacenza;
    TFrameAlternativiDistinta* frameAlternativi;
    TFrameCategorieLavoroDistinta* frameCategorie;
    TFrameDatiProcessoDistinta* frameDatiProcesso;
    TFramePreformaturaDistinta* framePreformatura;
    QAction* actElimina;
    QAction* actAggiungiFasi;
    TFrameRegistroSpalla* frameRegistroArticoli;
    TFrameRegistroSpalla* frameRegistroAttivita;
    TFrameRegistroSpalla* frameRegistroTipologie;

signals:
    // A job order's phase deleted from the tree: the job-order window drops
    // that phase's row from its ticket list.
    void faseEliminata(int fase);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaRegistri(QWidget* contenitore);
    void creaDettagli(QWidget* contenitore);
    void creaSupplementi(QWidget* sottoAlbero);
    // Combo editors of the "Magazzino Di Linea" and "Classe Risorse" cells
    // (TFrameDistintaBaseDettaglio.cpp).
    void creaLookup();
    // The side panel's detail of a phase or component row
    // (TFrameDistintaBaseDettaglio.cpp).
    void creaCostiMateriePrime(QWidget* parent, QVBoxLayout* layout);
    // The editable fields of the focused phase (gbCampiFase) or component (gbCampiArticolo).
    void creaCampiDettaglio(QWidget* parent, QVBoxLayout* layout);
    void mostraCampiDettaglio(int riga);
    bool campoDettaglioModificabile(int riga, const QString& campo) const;
    QWidget* creaProfili(QWidget* parent);
    void mostraDettaglioFase(int riga);
    void mostraDettaglioArticolo(int riga);
    void svuotaDettaglio(const QString& testo);
    void mostraProfili(const RowSet& profili);
    void salvaCostiMateriePrime();
    void impostaSolaLetturaSupplementi(bool v);
    supplementiDistinta::ChiaveDistinta chiave() const;
    supplementiDistinta::NodoDistinta nodo(int riga) const;
    // A change made in a supplementary widget: the job-order check, then modified.
    void supplementoModificato();
    void impostaValoreRiga(const char* campo, const QVariant& valore);
    void assegnaInDistinta();
    stampeDistinta::ChiaveStampa chiaveStampa() const;
    void nodoFocalizzato();
    void mostraDettaglio();
    void testoCambiato(QTextEdit* editor, const char* campo);
    // Runs a change of the rows: the job-order check first (kind 1), then the
    // change, then the row scripts on `rigaScript` (the change's return value
    // when -2); a refusal or an error leaves the rows as before this change.
    bool applica(const QString& operazione, int rigaVerifica, int tipoNodo, const QString& nomeCampo,
                 const std::function<int()>& cambia);
    void eseguiScript(int riga);
    void ricostruisciAlbero(int rigaDaFocalizzare);
    void marcaModificata();
    void scriviDistinta(Connection& db);
    // Whether a save has something to write: a stored BOM, editable and changed.
    bool daScrivere() const;
    QVariant chiaveAlbero() const;
    GuardiaDocumento bloccaAlbero(Connection& db) const;
    void salvaScritto();
    QList<int> nodiEspansi() const;
    void espandi(const QList<int>& ids);
    QWidget* finestraCommesse() const;

    int tipo_ = 0;
    QString codice_;
    int revisione_ = -1;
    int idDistinta_ = 0;
    bool solaLettura_ = false;
    bool isReadOnly_ = false;
    bool modificata_ = false;
    bool caricando_ = false;
    QStringList attributi_;
    QStringList script_;
    RowSet albero_;
    // The tree's version as loaded (or as the last save left it), and the
    // one this save wrote, kept once the host commits.
    QVariant versione_;
    QVariant versioneScritta_;
    // The guard the host's save took in its check, before any part wrote.
    std::shared_ptr<GuardiaDocumento> guardiaPresa_;
    supplementiDistinta::SupplementiDistinta supplementi_;
    ModelloDistinta* modello_;
    QTimer* timerDettaglio_;
    int rigaDettaglio_ = -1;
    // The article shown in the detail (its costs are what "Salva" writes).
    RowSet articoloDettaglio_;
    QString codiceDettaglio_;
    int revisioneDettaglio_ = -1;
    LegameCampi* legamiCosti_;
};
