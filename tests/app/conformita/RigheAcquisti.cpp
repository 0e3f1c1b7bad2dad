/*
 * Builds the conformance rows of four purchasing kinds. Each function fills a RigaConformita with
 * closures that run later, on the connection the test passes: crea stores a document and returns
 * its key, carica turns that key into a copy inside std::any, and salva and elimina work on that
 * copy. The copy carries the version it was loaded with, which is what lets a stale save or delete
 * be told apart. The two order kinds share riempiOrdine, the lines table and the key column.
 */
#include "app/conformita/RigheConformita.h"
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "purchasing/richieste/RichiesteOfferta.h"
#include <QDateTime>

// The purchasing documents on the demonstration data: supplier FO0002 and
// its article SFERA-DN20 (100 pieces a line). The direct receipt has no row
// of its own: it stores no document, its steps, removals and confirmation
// write lots and movements on an incoming note and lock that note through
// the note's kind.

namespace {

namespace of = ordini_fornitore;
namespace ocl = ordini_conto_lavoro;
namespace rdo = richieste_offerta;
namespace idd = ingresso_ddt;

const QString Fornitore = QStringLiteral("FO0002");
const QString Articolo = QStringLiteral("SFERA-DN20");
// Written in the header note by the salva closures here, so that the save has a change to store.
const QString Modifica = QStringLiteral("Modificato da questa stazione");

// A new order of either kind, filled as the window fills it: the supplier,
// today's delivery date, one line of the article.
template <typename Dati>
void riempiOrdine(Connection& db, Dati& d) {
    d.testata.setValue(0, "codice_soggetto", Fornitore);
    d.testata.setValue(0, "data_consegna_prevista", QDate::currentDate());
    // The index returned here is the one used for the article, the quantity and the posting, so it
    // must be taken before them. The line is posted last, once its values are in.
    const int r = righe_ordine_fornitore::nuovaRiga(d, QDateTime::currentDateTime());
    righe_ordine_fornitore::ImpostaArticoloRiga(db, d, r, Articolo, {});
    d.righe.setValue(r, "quantita", 100);
    righe_ordine_fornitore::postaRiga(d, r);
}

RigaConformita ordineFornitore() {
    RigaConformita r;
    r.tipo = of::TipoOrdineFornitore.nome();
    r.crea = [](Connection& db) {
        DatiOrdineFornitore d;
        of::nuovo(db, d, QDate::currentDate());
        riempiOrdine(db, d);
        return Params{{"id_ordine_fornitore", of::salva(db, d)}};
    };
    // The type stored in the std::any must be exactly the one salva and elimina cast to; another
    // type would throw std::bad_any_cast there.
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiOrdineFornitore d;
        of::carica(db, d, k.valore("id_ordine_fornitore"), of::righeMostrate(of::TipoTutti));
        return d;
    };
    r.salva = [](Connection& db, std::any& copia) {
        // The cast is to a reference, so the note is changed in the caller's copy and not in a
        // temporary one.
        auto& d = std::any_cast<DatiOrdineFornitore&>(copia);
        d.testata.setValue(0, "note", Modifica);
        of::salva(db, d);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const auto& d = std::any_cast<DatiOrdineFornitore&>(copia);
        // The version passed is the one held by the copy. Reading it again here would pick up the
        // other station's change, and a stale delete would no longer be refused.
        of::TipoOrdineFornitore.elimina(db, d.id(), d.versione, of::elimina);
    };
    // The header row is not written by this statement: a refusal after it shows that the version
    // covers the lines too.
    r.cambiaRiga = toccaUnaRiga("id_ordine_fornitore", "ordini_fornitori_righe", "numero_riga");
    return r;
}

// A subcontracting order is kept under the same key column and lines table as a supplier order,
// but it has its own data type, its own load and save, and its own kind for the guard.
RigaConformita ordineContoLavoro() {
    RigaConformita r;
    r.tipo = ocl::TipoOrdineContoLavoro.nome();
    r.crea = [](Connection& db) {
        DatiOrdineContoLavoro d;
        ocl::nuovo(db, d, QDate::currentDate());
        riempiOrdine(db, d);
        return Params{{"id_ordine_fornitore", ocl::salva(db, d)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiOrdineContoLavoro d;
        ocl::carica(db, d, k.valore("id_ordine_fornitore"), of::righeMostrate(of::TipoTutti));
        return d;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto& d = std::any_cast<DatiOrdineContoLavoro&>(copia);
        d.testata.setValue(0, "note", Modifica);
        ocl::salva(db, d);
    };
    // The removal routine is the supplier order's, run under this order's kind.
    r.elimina = [](Connection& db, std::any& copia) { ocl::TipoOrdineContoLavoro.elimina(db, std::any_cast<DatiOrdineContoLavoro&>(copia).id(), std::any_cast<DatiOrdineContoLavoro&>(copia).versione, ordini_fornitore::elimina); };
    r.cambiaRiga = toccaUnaRiga("id_ordine_fornitore", "ordini_fornitori_righe", "numero_riga");
    return r;
}

// The request does not go through riempiOrdine: its lines have their own nuovaRiga and postaRiga,
// and the article is set as a plain value. The line is posted before the save, as for the orders.
RigaConformita richiestaOfferta() {
    RigaConformita r;
    r.tipo = rdo::TipoRichiestaOfferta.nome();
    r.crea = [](Connection& db) {
        DatiRichiestaOfferta d;
        rdo::nuova(db, d, QDate::currentDate());
        d.testata.setValue(0, "codice_soggetto", Fornitore);
        const int riga = rdo::nuovaRiga(d);
        d.righe.setValue(riga, "codice_articolo", Articolo);
        d.righe.setValue(riga, "codice_marca", "ND");
        d.righe.setValue(riga, "quantita", 100);
        rdo::postaRiga(d, riga);
        return Params{{"id_richiesta_offerta_fornitore", rdo::salva(db, d)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        DatiRichiestaOfferta d;
        rdo::carica(db, d, k.valore("id_richiesta_offerta_fornitore"));
        return d;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto& d = std::any_cast<DatiRichiestaOfferta&>(copia);
        d.testata.setValue(0, "note", Modifica);
        rdo::salva(db, d);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const auto& d = std::any_cast<DatiRichiestaOfferta&>(copia);
        rdo::TipoRichiestaOfferta.elimina(db, d.id(), d.versione, rdo::elimina);
    };
    r.cambiaRiga = toccaUnaRiga("id_richiesta_offerta_fornitore", "richiesta_offerta_fornitori_righe", "numero_riga");
    return r;
}

// The incoming note as its window holds it.
struct NotaIngresso {
    RowSet testata;
    RowSet righe;
    // Reads row 0, so the header must have been loaded with a row or had one appended.
    int id() const { return testata.at(0, "id_ddt_ingresso").asInteger(); }
};

RigaConformita ddtIngresso() {
    RigaConformita r;
    r.tipo = idd::TipoDDTIngresso.nome();
    r.crea = [](Connection& db) {
        const QString causale = QStringLiteral("001");   // "Carico da fornitore"
        // Reading with id 0 gives the two row sets that the new note is filled into. The header
        // row is appended before its fields are set at index 0, and the line's fields go to the
        // index that appendRow returns.
        NotaIngresso n{idd::CaricaTestata(db, 0), idd::CaricaRighe(db, 0, Fornitore, causale)};
        // One hour before now, so the arrival is in the past: at 10:30 it is 09:30, and at 00:30
        // it is 23:30 of the day before.
        const QDateTime arrivo = QDateTime::currentDateTime().addSecs(-3600);
        idd::AppendiTestataNuova(n.testata, idd::NuovoIdDDT(db), idd::TipoIngressoIniziale(db), arrivo);
        n.testata.setValue(0, "codice_bolla", "DDT-CONF");
        n.testata.setValue(0, "codice_soggetto", Fornitore);
        n.testata.setValue(0, "codice_causale", causale);
        // The lowest operator key is looked up rather than written here, so the row depends on no
        // particular operator.
        n.testata.setValue(0, "responsabile_carico", db.scalarValue("SELECT min(id_operatore) FROM operatori"));
        const int riga = n.righe.appendRow();
        n.righe.setValue(riga, "numero_riga", 1);
        n.righe.setValue(riga, "codice_articolo", Articolo);
        n.righe.setValue(riga, "quantita", 100);
        return Params{{"id_ddt_ingresso", idd::SalvaDDTIngresso(db, n.testata, n.righe)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const int id = k.valore("id_ddt_ingresso").toInt();
        // The header is read first because the lines are asked for with its supplier and its
        // causale; until then the lines are an empty row set.
        NotaIngresso n{idd::CaricaTestata(db, id), {}};
        n.righe = idd::CaricaRighe(db, id, n.testata.at(0, "codice_soggetto").asString(),
                                   n.testata.at(0, "codice_causale").asString());
        return n;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto& n = std::any_cast<NotaIngresso&>(copia);
        n.testata.setValue(0, "note", Modifica);
        idd::SalvaDDTIngresso(db, n.testata, n.righe);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const auto& n = std::any_cast<NotaIngresso&>(copia);
        // NotaIngresso has no version field of its own: the version is the one in the header row,
        // as read by carica.
        idd::TipoDDTIngresso.elimina(db, n.id(), n.testata.value(0, "versione"), idd::EliminaDDT);
    };
    r.cambiaRiga = toccaUnaRiga("id_ddt_ingresso", "ddt_ingresso_righe", "numero_riga");
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaAcquisti() {
    return {ordineFornitore(), ordineContoLavoro(), richiestaOfferta(), ddtIngresso()};
}
