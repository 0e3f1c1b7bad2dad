#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// A supplier as the suppliers window edits it: the subject's row, its sites,
// contacts and bank accounts, and the evaluation year it shows. No widget here.
struct DatiFornitore {
    RowSet fornitore;   // the clienti_fornitori row (cached updates)
    RowSet indirizzi;   // sites, rewritten whole at every save
    RowSet contatti;    // contacts, rewritten whole at every save
    RowSet banche;      // every bank account, obsolete ones too (cached updates)
    bool soloBancheAttive = false;
    // The rows of the evaluation the quality page shows (empty when it shows
    // none): the supplier's score at a save is theirs.
    const RowSet* valutazione = nullptr;
    // The version of the stored subject the copy was read with (null for a new one).
    QVariant versione;

    // The code as typed in the header now.
    QString codice() const;
    // The code the row was read with (empty for a new supplier).
    QString codiceLetto() const;
};

namespace fornitori {

// ---- reading ----------------------------------------------------------------------

RowSet leggiFornitore(Connection& db, const QString& codice);
// The supplier with its sites, contacts and all its accounts. An empty VAT
// prefix reads as "IT" (written with the next save).
void carica(Connection& db, DatiFornitore& d, const QString& codice);
// A new supplier: the subject's defaults for the supplier role, the one
// registered site and nothing else.
void nuovo(Connection& db, DatiFornitore& d);

// ---- evaluation score -------------------------------------------------------------

// The score a row of an evaluation counts with: 0 for a parameter that does
// not apply, 0 for a mandatory one that is not met, else its score (0 when
// empty), rounded to the nearest whole number, ties to even.
Decimal punteggioRiga(const QVariant& punteggio, const QVariant& ininfluente, const QVariant& obbligatorio,
                      const QVariant& rispettato);
// The sum over rows with the columns punteggio, parametro_ininfluente,
// parametro_obbligatorio and rispetto_parametro_obbligatorio.
Decimal punteggioValutazione(const RowSet& righe);
// The supplier's score at a save: that of the evaluation shown, 0 when none is.
Decimal valutazioneDaSalvare(const DatiFornitore& d);

// ---- registry ---------------------------------------------------------------------

// "Tipologia": the qualification classes the registry lists.
enum class Tipologia { Qualificati, NonQualificati, NonInfluenzanoQualita, Tutti };
inline const QStringList VociTipologia{QStringLiteral("Qualificati"), QStringLiteral("Non Qualificati"),
                                       QStringLiteral("Non influenzano qualità"), QStringLiteral("Tutti")};
Tipologia tipologiaDaVoce(const QString& voce);
// The registry's fixed condition over qualificazione_fornitori. A score equal
// to the threshold is not qualified.
FrammentoSql condizioneRegistro(Tipologia tipologia, bool soloAttivi);
// The row style of a registry row by its qualification text.
QString stileQualificazione(const QVariant& tipo);

// ---- saving -----------------------------------------------------------------------

// The checks of a save, in order, before anything is written: contacts
// named, an inactive supplier without open orders. EKvaValidation.
void valida(Connection& db, const DatiFornitore& d);

// The supplier row writes exactly the supplier window's columns, found by the
// code it was read with (a new code renames the subject).
UpdateSql sqlFornitore();

// The parts of the save, in this order in one unit of work (under the
// subject's guard, TipoSoggetto, which the window declares): the score ("valutazione",
// computed into the row before it is written), the supplier row, the
// accounts, the evaluation rows and quality documents, the sites and
// contacts, the supplier articles and their price breaks. The parts of
// pages not built yet are placeholders that write nothing: those pages
// replace them by name.
gestione::ParteSalvataggio parteValutazione(DatiFornitore& d);
void aggiungiParti(gestione::SalvataggioGestione& s, DatiFornitore& d);
inline const QStringList PartiSegnaposto{QStringLiteral("righe_valutazione"), QStringLiteral("documenti_qualita"),
                                         QStringLiteral("articoli_fornitore"), QStringLiteral("prezzi_fornitore")};

// ---- deleting ---------------------------------------------------------------------

// In the unit of work of the delete, the subject's guard (TipoSoggetto)
// taken: the supplier's evaluation rows and quality documents, then
// soggetti::elimina for the supplier role (a subject that is also a customer
// keeps its row, sites and contacts).
soggetti::EsitoEliminazioneSoggetto elimina(UnitOfWork& uow, const QString& codice);
inline const QString MessaggioEliminazione = QStringLiteral("Impossibile Eliminare il Foritore:\r\n");

// ---- captions ---------------------------------------------------------------------

// "Fornitore: <code> - <name>" after a load, "Fornitore: <code> <name>" after a save.
QString didascaliaCaricato(const DatiFornitore& d);
QString didascaliaSalvato(const DatiFornitore& d);
inline const QString DidascaliaNuovo = QStringLiteral("Fornitore: Nuovo");

}  // namespace fornitori
