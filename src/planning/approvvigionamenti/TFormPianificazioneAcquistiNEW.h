#pragma once
#include "core/TFormKanvatra.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "planning/approvvigionamenti/PianificazioneAcquisti.h"
#include <QHash>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Pianificazione Acquisti": the bought articles the open customer orders
// need, covered by stock and supplies by a limit date or after it; the buyer
// collects the uncovered ones in "Articoli Da Ordinare" (by dragging, or
// "Genera Lista") for a request for quotation or a purchase order. The sums
// are the server's (PianificazioneAcquisti.h); closing only hides the window.
class TFormPianificazioneAcquistiNEW : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormPianificazioneAcquistiNEW(QWidget* owner = nullptr);
    ~TFormPianificazioneAcquistiNEW() override;

    // ---- operations (buttons, drops; tests call them) ----
    bool rilascioOrdini(const PayloadRegistro& payload);
    void AggiungiOrdineScelto(const PayloadRegistro& payload, int riga);
    void EliminaOrdineScelto();
    void btnCalcolaClick();
    bool rilascioArticoli(const PayloadRegistro& payload);
    // One per-article row taken into the list, by the column it was dragged by.
    void AggiungiArticoloDaOrdinare(int rigaArticolo, int colonna);
    void btnGeneraListaClick();
    void btnPulisciClick();
    void EliminaArticoloDaOrdinare();
    void SegnaArticoliInLista();
    void StampaProspetto(bool perFornitore);
    void EsportaArticoli();
    void EsportaDaOrdinare();
    void ImpostaSoloOrdiniScelti(bool soli);
    pianificazioneAcquisti::Filtri Filtri() const;

    RowSet& OrdiniScelti() { return ordini_; }
    RowSet& RigheScelte() { return righe_; }
    RowSet& Articoli() { return articoli_; }
    RowSet& Dettaglio() { return dettaglio_; }
    RowSet& DaOrdinare() { return daOrdinare_; }

    // ---- components ----
    KvaEditData* edDataFiltroImpegni;
    QCheckBox* ckSoloMancanti;
    QCheckBox* ckDettaglioImpegniSuccessivi;
    QCheckBox* ckSoloImpegniPerordiniScelti;
    QRadioButton* rbTuttiOrdini;
    QRadioButton* rbOrdiniScelti;
    QComboBox* cbFornitore;
    QSpinBox* edGiorniAnticipo;
    QCheckBox* cbPrincipale;
    QPushButton* btnCalcola;
    KvaGriglia* gridOrdiniScelti;
    KvaGriglia* gridRigheScelte;
    TFrameNavBarGriglia* navBarOrdini;
    TFrameRegistroSpalla* frameRegistroOrdini;
    KvaGriglia* gridArticoli;
    KvaGriglia* gridDettaglio;
    KvaGriglia* gridDaOrdinare;
    TFrameNavBarGriglia* navBarDaOrdinare;
    QPushButton* btnGeneraLista;
    QPushButton* btnPulisci;
    QPushButton* btnGeneraRichiestaOfferta;
    QPushButton* btnGeneraOrdineFornitore;
    QPushButton* btnExportExcel;
    QToolButton* btnStampa;
    QPushButton* btnChiudi;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    QWidget* creaImpostazioni();
    QWidget* creaOrdini();
    QWidget* creaElenco();
    QWidget* creaDaOrdinare();
    void creaRegistro();
    void filtraDettaglio();
    const RowSet& dettaglioDi(const QString& codiceArticolo);
    void leggiDettagli(const QStringList& codiciArticolo);
    void aggiornaColoriRighe();
    void generaDocumento(const QString& classe);
    int rigaDi(const RowSet& rs, const QString& campo, const QVariant& valore) const;

    Connection& db_;
    RowSet ordini_, righe_, articoli_, dettaglio_, daOrdinare_;
    // The detail rows of the articles shown or dragged since the last
    // computation, each read once with that computation's filters.
    pianificazioneAcquisti::Filtri filtriCalcolo_;
    QHash<QString, RowSet> dettagliLetti_;
    KvaReport report_;
    bool calcolato_ = false;
};
