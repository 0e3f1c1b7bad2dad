#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "masterdata/articoli/MagazzinoArticolo.h"
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class Connection;
class GruppoNavBar;
class KvaGriglia;
class LetturaDifferita;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class TFrameIntervalloTemporale;
class TFrameNavBarGriglia;
class TcxKvaCustomListView;

// The "Magazzino" page of the article window: where the article lies (total,
// per warehouse and lot, in production), how it moved (the movement list with
// its filters, running balance and the document behind each movement), what
// is in use, and the realignment of one warehouse's stock.
//
// Everything here is read only. The host tells the frame which article it
// shows (Carica) and when its data no longer hold (Chiudi); the movement
// list is read only by "Mostra Movimenti", "Utilizzato" only by its button.
// Windows of other subsystems (job orders, delivery notes, the realignment
// dialog) open through the window registry; their buttons hide while none is
// registered. The rules are in MagazzinoArticolo.h.
class TFrameMagazzinoArticolo : public QWidget {
    Q_OBJECT
public:
    // The windows this page opens.
    static const QString ClasseCommesse;       // "TFormCommesse"
    static const QString ClasseDDTIngresso;    // "TFormIngressoDDT"
    static const QString ClasseDDTUscita;      // "TFormDDTUscita"
    static const QString ClasseRiallineamento; // "TFormRiallineamentoGiacenzaArticolo"

    TFrameMagazzinoArticolo(Connection& db, QWidget* parent = nullptr);
    ~TFrameMagazzinoArticolo() override;

    // Run after a realignment closed with OK (the host freezes or releases
    // the fields that depend on movements).
    std::function<void()> DopoRiallineamento;

    // Shows the article: the revision selector (visible for an article with a
    // bill of materials), then every stock figure for all revisions.
    void Carica(const QString& codiceArticolo, bool generaDistinta);
    // Forgets the article's data: figures, grids, movement list, captions.
    void Chiudi();
    bool Caricato() const { return caricato_; }

    // "<TUTTE>" and the article's revisions, newest first; the first selected.
    void CaricaRevisioniMagazzino();
    // The stock per warehouse for the selected revision and the two options.
    void CaricaGiacenzaMagazzini();
    // Production stock, total and availability for the selected revision.
    void CaricaGiacenze();
    // The revision selector changed: every figure follows.
    void RevisioneCambiata();
    // The attribute codes offered by "Mostra Attributo".
    void CaricaElencoAttributi();

    // The buttons (tests call them). "Mostra Movimenti" shows the list's
    // first page at once and reads the whole list on the next turn of the
    // event loop (movimentiCaricati when it is in).
    void MostraMovimenti();
    void CalcolaUtilizzato();
    void RiallineaGiacenze();
    // The detail groups follow the focused movement.
    void MostraDettaglioRiferimento();
    void ApriCommessa();
    void ApriDDTIngresso();
    void ApriDDTUscita();
    void ApriPannelloFiltri();

    // The revision the selector holds; nothing for "<TUTTE>".
    std::optional<int> RevisioneSelezionata() const;
    // The filters the list was last read with.
    const magazzinoArticolo::FiltriMovimenti& FiltriApplicati() const { return filtri_; }
    magazzinoArticolo::FiltriMovimenti FiltriCorrenti();

    const magazzinoArticolo::Giacenza& GiacenzaTotale() const { return giacenza_; }
    const Decimal& Disponibilita() const { return disponibilita_; }
    RowSet& GiacenzaMagazzini() { return giacenzaMagazzini_; }
    RowSet& GiacenzaDiProduzione() { return giacenzaProduzione_; }
    RowSet& Movimenti() { return movimenti_; }
    RowSet& RifCommessa() { return rifCommessa_; }
    RowSet& RifDDTIngresso() { return rifDDTIngresso_; }
    RowSet& RifDDTUscita() { return rifDDTUscita_; }
    RowSet& RifMovimentoInterno() { return rifMovimentoInterno_; }

    // ---- components (objectName in quotes where it differs) ----
    QComboBox* cbRevisioniMagazzino;
    QLineEdit* edGiacenza;
    QLabel* lblUMGiacenza;
    QLineEdit* edUtilizzato;
    QToolButton* btnCalcolaUtilizzato;
    QPushButton* btnRefreshGiacenzaMagazzino;
    QCheckBox* ckDettagliLotto;
    QCheckBox* ckMostraMovimentiInRealTime;
    QPushButton* btnRiallineaGiacenze;
    KvaGriglia* gridGiacenzaMagazzini;
    KvaGriglia* gridGiacenzaProduzione;

    QPushButton* btnMovimenti;
    QComboBox* cbTipiMovimento;
    QCheckBox* rbSelData;
    QCheckBox* rbSelCaus;
    QCheckBox* rbSelMag;
    QCheckBox* ckEscludiContropartita;
    QCheckBox* ckMostraAttributo;
    QComboBox* cbElencoAttributi;
    QLabel* lblRealTime;
    QLabel* lblMovimentiperlotto;
    KvaGriglia* gridMovimenti;
    QLabel* lSaldoda;
    QLineEdit* edGiacenzaIniziale;
    QLabel* lSaldoA;
    QLineEdit* edSaldo;

    QSplitter* splitterDettaglio;
    QWidget* ngDettaglioRif;
    GruppoNavBar* nbgVisualizzazione;
    GruppoNavBar* nbgFiltraData;
    GruppoNavBar* nbgFiltroCausali;
    GruppoNavBar* nbgFiltroMagazzini;
    GruppoNavBar* nbgCommesse;
    GruppoNavBar* nbgDDTIngresso;
    GruppoNavBar* nbgDDTUscita;
    GruppoNavBar* nbgMovimentiInterni;
    TFrameNavBarGriglia* navBarMovimenti;
    TFrameIntervalloTemporale* frameIntervallo;
    QComboBox* cbTipoCausali;
    TcxKvaCustomListView* lvCausali;
    TcxKvaCustomListView* lvMagazzini;
    QToolButton* btnApriCommessa;
    QToolButton* btnApriDDTIngresso;
    QToolButton* btnApriDDTUscita;

signals:
    // The movement list is whole (at once when it fits in its first page).
    void movimentiCaricati();

private:
    struct CampoDettaglio {
        QLineEdit* edit;
        QString colonna;
    };

    QWidget* creaGiacenze();
    QWidget* creaMovimenti();
    QWidget* creaPannello();
    void creaFiltri();
    void creaGruppiRiferimento();
    GruppoNavBar* gruppo(const char* nome, const QString& didascalia);
    QLineEdit* campoDettaglio(QWidget* contenitore, const QString& etichetta, const QString& colonna,
                              QList<CampoDettaglio>& campi, QToolButton* pulsante = nullptr);
    void collegaEventi();
    void attivaGruppo(GruppoNavBar* g);
    void filtroDataCambiato(bool attivo);
    void filtroCausaliCambiato(bool attivo);
    void filtroMagazziniCambiato(bool attivo);
    void mostraGiacenzaTotale();
    void mostraRiferimento(const RowSet& righe, const QList<CampoDettaglio>& campi);
    void nascondiRiferimenti();
    void aggiornaPulsanti();
    QString codiceDaRiferimento() const;
    QWidget* apriFinestra(const QString& classe, const QString& campo, const QVariant& valore);
    void mostraMovimenti(RowSet righe, bool complete, int rigaCorrente = -1);
    void completaMovimenti();

    Connection& db_;
    QString codice_;
    bool generaDistinta_ = false;
    bool caricato_ = false;
    magazzinoArticolo::Giacenza giacenza_;
    Decimal disponibilita_;
    magazzinoArticolo::FiltriMovimenti filtri_;
    RowSet giacenzaMagazzini_;
    RowSet giacenzaProduzione_;
    RowSet movimenti_;
    RowSet rifCommessa_;
    RowSet rifDDTIngresso_;
    RowSet rifDDTUscita_;
    RowSet rifMovimentoInterno_;
    RowSet listaCausali_;
    RowSet listaMagazzini_;
    QList<CampoDettaglio> campiCommessa_;
    QList<CampoDettaglio> campiDDTIngresso_;
    QList<CampoDettaglio> campiDDTUscita_;
    QList<CampoDettaglio> campiMovimentoInterno_;
    QLineEdit* edFaseCommessa_ = nullptr;
    QCheckBox* ckContoLavoro_ = nullptr;
    // While the list is refilled, focus changes show no detail.
    bool riempimento_ = false;
    // The rest of the movement list after its first page.
    LetturaDifferita* restoMovimenti_ = nullptr;
    Decimal saldoInizialeMovimenti_;
};
