// The states that forbid a kind's save or delete, one row each: the kind's
// own document (its row of the table) is stored, then brought into the state
// by what another command would have written, and the copy's save and delete
// must be refused with the state's message.
#include "app/conformita/RigheConformita.h"
#include "db/TipoDocumento.h"
#include "invoicing/SalvataggioFattura.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "production/ordiniinterni/OrdiniInterni.h"
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "quality/gestione/GestioneNC.h"
#include "sales/offerte/Offerte.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/packing/Packing.h"
#include "shipping/vendita/VenditaDiretta.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include "stock/inventario/Inventario.h"

namespace {

using Porta = std::function<void(Connection&, const Params& chiave)>;

// A row for each state the kind declares, all reached the same way: the
// kind's document stored by its own row, then `porta` writes the state.
QList<RigaStato> statiDel(const TipoDocumento& tipo, const Porta& porta) {
    const RigaConformita base = rigaConformitaDi(tipo);
    // Messages of both lists are gathered without repeats. If a state M forbids save and delete,
    // and N forbids only the delete, the result is M and N, so two rows and not three.
    QStringList messaggi;
    for (const auto* stati : {&tipo.statiCheVietanoSalvataggio(), &tipo.statiCheVietanoEliminazione()})
        for (const StatoCheVieta& s : *stati)
            if (!messaggi.contains(s.messaggio)) messaggi << s.messaggio;
    QList<RigaStato> righe;
    for (const QString& m : messaggi) {
        RigaStato s;
        s.tipo = tipo.nome();
        s.messaggio = m;
        // base and porta are captured by value, because the lambda is run after this function has
        // returned and its locals are gone.
        s.crea = [base, porta](Connection& db) {
            // The document is stored first, as porta needs its key to find what to change. The
            // same key is returned, so carica reads the document in its new state.
            const Params chiave = base.crea(db);
            porta(db, chiave);
            return chiave;
        };
        // Load, save and delete are those of the kind's own conformance row, so the refusal is
        // tested on the same calls that succeed when the state is absent.
        s.carica = base.carica;
        s.salva = base.salva;
        s.elimina = base.elimina;
        righe << s;
    }
    return righe;
}

// Passes on only the first key column, which the statements below bind as :id. A kind with a key
// of two parts, such as the offer, needs a lambda of its own.
Porta scrive(const TipoDocumento& tipo, const char* sql) { return scriveSulDocumento(tipo.colonneChiave().front(), sql); }

// The document shipped by an outgoing DDT stored by its own row: `sql`
// binds the DDT as :ddt and the document's key as :id.
Porta spedito(const TipoDocumento& tipo, const char* sql) {
    // The column name is copied into the lambda, while sql is captured as a bare pointer. The
    // callers pass string literals, which live as long as the program; a temporary buffer would
    // not do.
    const QString colonna = tipo.colonneChiave().front();
    return [colonna, sql](Connection& db, const Params& k) {
        // A real DDT is stored through the conformance row of that kind, so the link written below
        // points at an existing document.
        const QVariant ddt = rigaConformitaDi(ddt_uscita::TipoDDTUscita).crea(db).valore("id_ddt_uscita");
        // Exactly one row must change; zero would mean that the state was not reached. ASSERT_EQ
        // leaves only this lambda, which therefore returns void, and the calling crea goes on
        // after the failure is recorded.
        ASSERT_EQ(db.exec(SqlDinamico(QString::fromUtf8(sql)), {{"ddt", ddt}, {"id", k.valore(colonna)}}), 1) << sql;
    };
}

// Pairs each document kind with the statement that brings a stored document into its forbidding
// state. A kind that declares several messages gets several rows, all reached through that one
// statement, so the statement has to satisfy every one of them.
QList<RigaStato> tutti() {
    QList<RigaStato> righe;
    righe += statiDel(prelievoMateriali::TipoPrelievo,
                      scrive(prelievoMateriali::TipoPrelievo,
                             "UPDATE prelievi_x_produzione SET prelievo_movimentato = true WHERE id_prelievo = :id"));
    // The disposition is built from the non-conformities already found for the report, so the
    // report stored by crea must have at least one. A null id_nc is replaced by 1.
    righe += statiDel(gestioneNC::TipoRapportoNC,
                      scrive(gestioneNC::TipoRapportoNC,
                             "INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc,"
                             " effettuata) SELECT n.id_nc_rilevata, 1, n.id_rnc, coalesce(n.id_nc, 1), true"
                             " FROM non_conformita_rilevate n WHERE n.id_rnc = :id"));
    righe += statiDel(offerte::TipoOffertaCliente, [](Connection& db, const Params& k) {
        ASSERT_EQ(db.exec("UPDATE ordini_clienti_righe SET id_offerta = :id, revisione_offerta = :rev"
                          " WHERE (id_ordine_cliente, numero_riga) = (SELECT id_ordine_cliente, min(numero_riga)"
                          "   FROM ordini_clienti_righe GROUP BY id_ordine_cliente ORDER BY id_ordine_cliente LIMIT 1)",
                          {{"id", k.valore("id_offerta")}, {"rev", k.valore("revisione_offerta")}}),
                  1);
    });
    // Only the line with the lowest number changes state, so the rule is tested with the other
    // lines of the order still untouched. The :id is used twice, to keep both the update and the
    // subquery within this order.
    righe += statiDel(ordini::TipoOrdineCliente,
                      scrive(ordini::TipoOrdineCliente,
                             "UPDATE ordini_clienti_righe SET stato_riga = 1 WHERE id_ordine_cliente = :id"
                             " AND numero_riga = (SELECT min(numero_riga) FROM ordini_clienti_righe"
                             "   WHERE id_ordine_cliente = :id)"));
    righe += statiDel(packing::TipoPacking,
                      spedito(packing::TipoPacking, "UPDATE packing SET id_ddt_uscita = :ddt WHERE id_packing = :id"));
    righe += statiDel(vendita_diretta::TipoVenditaDiretta,
                      spedito(vendita_diretta::TipoVenditaDiretta,
                              "UPDATE vendita_diretta SET id_ddt_uscita = :ddt WHERE id_vendita_diretta = :id"));
    // One statement writes both levels: the WITH part inserts an invoice header from default
    // values and returns its generated id, and the outer INSERT uses that id for a line that
    // refers to the DDT.
    righe += statiDel(ddt_uscita::TipoDDTUscita,
                      scrive(ddt_uscita::TipoDDTUscita,
                             "WITH f AS (INSERT INTO fatture_vendita DEFAULT VALUES RETURNING id_fattura_vendita)"
                             " INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita)"
                             " SELECT id_fattura_vendita, 1, :id FROM f"));
    righe += statiDel(ordiniInterni::TipoOrdineInterno,
                      scrive(ordiniInterni::TipoOrdineInterno,
                             "UPDATE ordini_interni_righe SET pianificato = true WHERE id_ordine_interno = :id"));
    // Nothing in the work order itself is changed. The state comes from a stock movement that
    // carries its key in codice_commessa.
    righe += statiDel(commesseManutenzione::TipoCommessaManutenzione,
                      scrive(commesseManutenzione::TipoCommessaManutenzione,
                             "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                             " codice_commessa, fase) VALUES ('VS-DN20', 'MAG01', 1, :id, 10)"));
    righe += statiDel(inventario::TipoInventario,
                      scrive(inventario::TipoInventario, "UPDATE inventario_anagrafica SET eseguito = true WHERE codice_inventario = :id"));
    righe += statiDel(ingresso_ddt::TipoDDTIngresso,
                      scrive(ingresso_ddt::TipoDDTIngresso,
                             "UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = :id"));
    // Both kinds keep their lines in the same table under the same key column, so one statement
    // serves them. The loop holds pointers to refer to the two objects without copying them.
    for (const TipoDocumento* t : {&ordini_fornitore::TipoOrdineFornitore, &ordini_conto_lavoro::TipoOrdineContoLavoro})
        righe += statiDel(*t, scrive(*t, "UPDATE ordini_fornitori_righe SET stato_riga = 1 WHERE id_ordine_fornitore = :id"));
    return righe;
}

// The first argument is empty because this source adds states and no conformance rows. tutti is
// passed as a function: calling it here would read type objects and rows of other translation
// units, whose order of initialisation the language leaves open.
const RegistraRigheConformita registra({}, tutti);

}  // namespace
