#pragma once
#include "db/RowSet.h"
#include <QPointer>
#include <QString>
#include <QWidget>

class Connection;

// The work tickets of every job order of one planning (id_ppp), headed by the
// order row the planning serves, in one report.
//
// Datasets the templates address:
//  - "dsReportOrdine": the order row (customer-order row with customer, or
//    internal-order row), all columns of the link, header, row and article;
//    "descrizione_ordine" is the order id as text;
//  - "dsReportBolleIDPPP": one row per ticket with a phase (phase 0 never) of
//    every job order of the planning, at every level, ordered by product
//    category, article and activity: link, job order, ticket, article,
//    job-order phase, activity, category and the phase's machine columns;
//  - "dsArticoliXBolla": the components of those tickets (articoli_x_commessa
//    with the article), carrying "codice_bolla_lavoro" to hang under their ticket.
// The datasets are built by the widget-free functions of namespace
// `datiBolleIDPPP`, so tests read them without printing.
namespace datiBolleIDPPP {

inline const QString ReportStandard = QStringLiteral("bolle_lavoro_x_id_ppp.fr3");
inline const QString ReportCustom = QStringLiteral("bolle_lavoro_x_id_ppp_custom.fr3");

struct Dati {
    RowSet ordine;       // "dsReportOrdine"
    RowSet bolle;        // "dsReportBolleIDPPP"
    RowSet componenti;   // "dsArticoliXBolla"
    QString nomeReport;  // ReportStandard or ReportCustom
};

// A customer-order row (order id as text: an empty or non-numeric text
// matches no row). The tickets are those of the id_ppp of the row's first
// link; the custom report when the row's article has a class of type 7 or a
// level-0 job order of that planning is non-standard.
Dati RigaOrdineCliente(Connection& db, const QString& idOrdine, int numeroRiga);
// An internal-order row: the most recent planning of the row; always the standard report.
Dati RigaOrdineInterno(Connection& db, const QString& idOrdine, int numeroRiga);

}  // namespace datiBolleIDPPP

// The print module. Create one for a print and drop it afterwards:
//     TMDStampaBolleIDPPP stampa;            // or stampa(this) from a window
//     stampa.StampaBolleRigaOrdineInterno(QString::number(idOrdine), numeroRiga);
// The report is previewed (Shift held: the edit-method chooser, as every
// stored report). Runs on the main data module's connection; database and
// report errors reach the caller.
class TMDStampaBolleIDPPP {
public:
    explicit TMDStampaBolleIDPPP(QWidget* formChiamante = nullptr) : FormChiamante(formChiamante) {}

    // The window on whose behalf the report is printed (the preview's owner);
    // the order windows may leave it empty.
    QPointer<QWidget> FormChiamante;

    // The first link of the planning with an order-row number: an internal-order
    // row goes to StampaBolleRigaOrdineInterno, else to StampaBolleRigaOrdineCliente
    // (a planning without such a link prints the customer-order report empty).
    void StampaBolleIDPPP(qint64 idPPP);
    void StampaBolleRigaOrdineCliente(const QString& idOrdine, int numeroRiga);
    void StampaBolleRigaOrdineInterno(const QString& idOrdine, int numeroRiga);

private:
    void stampa(const datiBolleIDPPP::Dati& dati);
};
