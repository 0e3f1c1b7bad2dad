#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// A cost centre as its window edits it, and the rules that read and write
// it. No widget here.
struct DatiCentro {
    RowSet centro;      // QueryCentriDiCosto: the centre's row (cached updates)
    RowSet operatori;   // id_operatore, codice_centro_di_costo, nome_cognome
    RowSet risorse;     // codice_risorsa_tecnologica, descrizione_risorsa_tecnologica
    // The operators as read (or last saved): the save writes the links added
    // and removed since.
    std::shared_ptr<QVariantList> operatoriLetti = std::make_shared<QVariantList>();
    // The machines as read and those taken off the list since.
    std::shared_ptr<QStringList> risorseLette = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> risorseRimosse = std::make_shared<QStringList>();

    // The code typed now; empty without a centre row.
    QString codice() const;
    // The code the centre is stored under (empty for a new centre).
    QString codiceSalvato() const;
};

namespace centriDiCosto {

// A cost centre as two stations may hold it.
extern const TipoDocumento TipoCentroDiCosto;

inline const QString MessaggioCodiceMancante = QStringLiteral("Indicare il Codice Centro di Costo");

// Written by the old code, so a stored centre may take a new code.
UpdateSql sqlCentro();

RowSet leggiCentro(Connection& db, const QString& codice);
RowSet leggiOperatori(Connection& db, const QString& codice);
RowSet leggiRisorse(Connection& db, const QString& codice);

// Only the centre's row (the pages read the lists themselves).
void caricaCentro(Connection& db, DatiCentro& d, const QString& codice);
// The centre with its operators and machines.
void carica(Connection& db, DatiCentro& d, const QString& codice);
// A new centre: not direct, the six rates 0, no operators, no machines.
void nuovoCentro(Connection& db, DatiCentro& d);
void nuovo(Connection& db, DatiCentro& d);
void ricordaOperatoriLetti(DatiCentro& d);
// The machines shown become the ones read; none is taken off any more.
void ricordaRisorseLette(DatiCentro& d);

// Drag and drop. An operator already listed is not added again (false); a
// machine is always added.
bool aggiungiOperatore(DatiCentro& d, const QVariant& idOperatore, const QVariant& nome, const QVariant& cognome);
void aggiungiRisorsa(DatiCentro& d, const QVariant& codice, const QVariant& descrizione);
// "Elimina" of the lists: at once, written by the save.
void rimuoviOperatore(DatiCentro& d, int riga);
void rimuoviRisorsa(DatiCentro& d, int riga);

// The parts of the save, in this order in one unit of work:
// - the centre (code required); a new code is carried over by the database
//   to its operators and machines;
// - its operators, written as the links added and removed since they were
//   read, under the code the centre is saved with;
// - its machines: those taken off the list lose the centre (only while they
//   still belong to it), every listed machine takes it.
gestione::ParteSalvataggio parteCentro(DatiCentro& d);
gestione::ParteSalvataggio parteOperatori(DatiCentro& d);
gestione::ParteSalvataggio parteRisorse(DatiCentro& d);
// The key: the typed code (there is no numbering).
void impostaChiave(gestione::SalvataggioGestione& s, DatiCentro& d);
gestione::SalvataggioGestione salvataggio(DatiCentro& d);

// Deletes the centre stored under the loaded code in one unit of work: its
// operator links, the centre of its machines (those it was loaded with and
// those listed, while they still belong to it), then the centre. Any other
// reference refuses the delete (the error reaches the caller).
void elimina(UnitOfWork& uow, const DatiCentro& d);
void elimina(Connection& db, const DatiCentro& d);

// "Centro di Costo: <codice> - <descrizione>".
QString didascalia(const DatiCentro& d);

}  // namespace centriDiCosto
