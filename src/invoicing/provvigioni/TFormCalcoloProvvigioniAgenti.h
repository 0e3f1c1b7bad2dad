#pragma once
#include "core/TFormKanvatra.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QDate>

class KvaEditData;
class KvaGriglia;
class QAction;
class QPushButton;
class TFrameNavBarGriglia;

// "Calcolo Provvigioni Agenti": the agents' commissions on the instalments
// of a period, per agent with the instalments behind them and the lines of
// their invoices. Instalments can be moved and marked "Effettuato" (then they
// no longer count in the agent's total) and saved; "Gestione Prov." edits
// the commission percentages of an invoice's order lines; two reports.
class TFormCalcoloProvvigioniAgenti : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormCalcoloProvvigioniAgenti(QWidget* owner = nullptr);
    ~TFormCalcoloProvvigioniAgenti() override;

    static const QString ReportDettaglio;   // "dettaglio_provvigioni.fr3"
    static const QString ReportAgente;      // "stampa_provvigioni_agente.fr3"
    // Names in the window registry of the documents the detail opens.
    static const QString ClasseFatture;
    static const QString ClasseNote;

    // "Calcola": the database recomputes the commissions of the period's
    // invoices, then the totals are read for the period typed.
    void CalcolaProvvigioni();
    // "Salva Modifiche": the detail's pending changes in one unit of work,
    // then the period read again when anything was written.
    void SalvaModifiche();
    // "Gestione Prov.": the commission editor on the focused detail row's
    // invoice; afterwards its lines are recomputed and everything read again.
    void GestioneProvvigioni();
    // "Stampa Dettagli Agente" and "Report per Agente": previews.
    void StampaDettagliAgente();
    void ReportPerAgente();
    // The button of a detail cell: the invoice or the note of the row.
    void ApriDocumento(int riga, const QString& campo);

    const RowSet& Totali() const { return totali_; }
    // The instalments of the focused agent (nullptr when none).
    RowSet* DettaglioCorrente() const;

    KvaEditData* editDallaData;
    KvaEditData* editAllaData;
    QPushButton* btnCalcolaProvvigioni;
    QPushButton* btnStampa;
    QPushButton* btnReportAgente;   // "cxButton1"
    KvaGriglia* gridTotali;
    KvaGriglia* gridDettaglio;      // the instalments of the agent focused in gridTotali
    KvaGriglia* gridRigheFatture;   // the lines of the invoice focused in gridDettaglio
    TFrameNavBarGriglia* navBarDettaglio;   // "FrameNavBarGriglia2"
    QAction* nbiSalvaModifiche;
    QAction* nbiGestioneProvvigioni;

private:
    QWidget* creaPeriodo(QWidget* parent);
    void creaGriglie(QWidget* parent);
    void riapri(const QVariant& agente);
    void confermaModificaInCorso();
    void stampa(const QString& nomeReport, const RowSet& dettaglio);

    RowSet totali_;
    RowSet dettaglioReport_;
    RowSet righeReport_;
    KvaReport report_;
    QDate dal_;
    QDate al_;
};
