#pragma once
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>
#include <QStringList>
#include <QVariant>

class UnitOfWork;

// The revisions of an article (distinta_base, one bill of materials each) as
// the article window creates, copies, imports and deletes them, and the
// where-used lists of a revision. No widget: the window asks the questions
// and shows the messages.
namespace revisioni {

// Every revision of the article, newest first (the window's revision list);
// the columns the BOM page edits are written by sqlRevisioni().
RowSet leggiRevisioni(Connection& db, const QString& codice);
// Updates of a revision's own fields (notes, codes, label quantity,
// warehouse, kitting threshold) by id_distinta; revisions are created and
// deleted by the routines below, never through the cache.
const UpdateSql& sqlRevisioni();

// The newest revision of the article: its number and id; -1 and 0 when the
// article has none.
struct UltimaRevisione {
    int revisione = -1;
    int idDistinta = 0;
};
UltimaRevisione ultimaRevisione(Connection& db, const QString& codice);

// A revision just created.
struct RevisioneCreata {
    int revisione = 0;
    int idDistinta = 0;
    // false when the work categories could not be written: the revision is
    // there all the same and the user is told.
    bool categorieCreate = true;
};

// Creates the article's next revision (0 for the first, else the newest + 1)
// in the open transaction, or in one of its own when none is open; any
// revision after 0 holds a copy of the newest revision's bill of materials.
// Two sessions creating the same number meet the unique key of (article,
// revision): the second fails cleanly.
RevisioneCreata NuovaRevisioneArticolo(Connection& db, const QString& codice, const QVariant& magazzino);

// Copies the bill of materials `vecchioIdDistinta` into the article's
// existing revision `nuovaRevisione` (bom_importa_distinta_su_articolo). In
// the open transaction, or in one of its own when none is open.
void CopiaDistintaSuRevisione(Connection& db, const QString& codice, int vecchioIdDistinta, int nuovaRevisione);

// "Elimina Revisione": why revision `revisione` (as the selector shows it)
// cannot be deleted, as the message the user sees; empty when it can.
QString motivoNonEliminabile(Connection& db, const QString& codice, const QString& revisione);
// Job orders of that article revision exist (the user is asked first).
bool revisioneConCommesse(Connection& db, const QString& codice, int revisione);
// Deletes the revision row; its BOM rows, phases and attachments follow by
// the schema's cascades. A row already gone raises ERecordModificato.
void eliminaRevisione(UnitOfWork& uow, int idDistinta);

// "Importa Distinta Base": the warnings shown before the import when the
// article and revision of `idDistinta` have stock movements or job orders.
QStringList avvisiImportazione(Connection& db, int idDistinta);
// Copies the chosen bill of materials into the article's revision in the
// caller's unit of work; with `creaExNovo` the revision row is created too.
// Returns the target's id_distinta.
int importaDistinta(UnitOfWork& uow, const QString& codice, int revisione, int idDistinta, bool creaExNovo);

// Where-used of an article revision: the other articles' bills of materials
// that contain it (id_distinta, codice_articolo_padre,
// revisione_articolo_padre, descrizione_articolo, quantita) and the open
// customer-order rows that ask for it.
RowSet distinteConRevisione(Connection& db, const QString& codice, int revisione);
RowSet ordiniConRevisione(Connection& db, const QString& codice, int revisione);

// The messages of the article window, as the user sees them.
inline const QString TestoConfermaNuova = QStringLiteral("Creare una Nuova revisione?");
inline const QString TestoErroreCategorie = QStringLiteral("Errore creazione categoria lavorazioni per distinta");
inline const QString TestoConfermaEliminazione =
    QStringLiteral("Attenzione i dati della distinta verranno persi\r\nContinuare comunque?");
inline const QString TestoSoloUltima =
    QStringLiteral("Operazione Annullata: è possibile eliminare solo l'ultima revisione");
inline const QString TestoRevisioneEliminata = QStringLiteral("Revisione Eliminata");
inline const QString TestoConfermaImportazione =
    QStringLiteral("Attenzione: i dati della distinta base corrente verranno persi!\r\nSi desidera proseguire?");
inline const QString TestoImportEffettuato = QStringLiteral("Import Effettuato");
inline const QString TestoDistintaModificata = QStringLiteral("Distinta Base Modificata: Salvare le modifiche?");
QString testoCommesseRevisione(int revisione);

// What the article window sets on the source-BOM chooser ("TFormImportDistinta",
// a QDialog of the bill-of-materials subsystem) before showing it, and reads
// back after OK: Qt properties by these names.
inline constexpr char ProprietaCodiceDestinazione[] = "CodiceArticoloDestinazione";
inline constexpr char ProprietaRevisioneDestinazione[] = "RevisioneDestinazione";
inline constexpr char ProprietaIdDistintaScelta[] = "IdDistintaScelta";

}  // namespace revisioni
