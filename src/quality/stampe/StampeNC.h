#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>

class Connection;
class QWidget;

// The four prints of a non-conformity report, read from the stored report
// (the window saves first): "Rapporto NC", "Dati Singla NC", "Lettera NC"
// and "Bolle di Lavoro Disposizioni". Each goes through the report engine
// with its second page shown, in preview.
namespace stampeNC {

// The focused non-conformity and the names the window shows beside
// "Rilevatore", "Resp. Disposizioni" and "Resp. Valutazioni".
struct DatiStampa {
    int idRnc = 0;
    int idNcRilevata = 0;
    QString rilevazione;
    QString responsabileDisposizioni;
    QString responsabileValutazioni;
};

// The report variables of the focused non-conformity (tipo_documento,
// documento, tipo_dettaglio, dettaglio, nome_soggetto, descrizione_prodotto,
// codice_documento, data_documento and the three names).
QVariantMap VariabiliReport(Connection& db, const DatiStampa& dati);

void StampaRapportoNC(QWidget* owner, Connection& db, const DatiStampa& dati);
void StampaDatiNC(QWidget* owner, Connection& db, const DatiStampa& dati);
void StampaLetteraNC(QWidget* owner, Connection& db, const DatiStampa& dati);
void StampaBolleDisposizioni(QWidget* owner, Connection& db, const DatiStampa& dati);

}  // namespace stampeNC
