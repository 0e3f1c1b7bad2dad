// Bills of materials: the article's BOM as a kind (the editor's save and
// delete on a copy of the tree), the save of a job order's copy of the BOM
// under the job order's header, and the bulk changes of BOM lines, which
// have no copy of the BOMs they change: a line of their list another station
// changed meanwhile refuses them.
#include "app/conformita/RigheConformita.h"
#include "production/commesse/Commesse.h"
#include "production/distinta.h"
#include "production/utilita/UtilitaDistinte.h"

namespace {

int idDi(const Params& k) { return Campo(k.valore("id_distinta")).asInteger(); }

// What the editor holds: the tree and the version read before it.
struct CopiaAlbero {
    int tipo = distinta::DistintaArticolo;
    QVariant chiave;
    QVariant versione;
    RowSet albero;
};

CopiaAlbero leggiAlbero(Connection& db, int tipo, const QVariant& chiave) {
    CopiaAlbero c{tipo, chiave, distinta::versioneAlbero(db, tipo, chiave), {}};
    c.albero = distinta::caricaAlbero(db, tipo, chiave, false, {});
    return c;
}

// The editor's save: one more of the first component, under the guard.
void salvaAlbero(Connection& db, CopiaAlbero& c) {
    for (int r = 0; r < c.albero.rowCount(); ++r) {
        if (distinta::tipoNodo(c.albero, r) != distinta::NodoArticolo) continue;
        c.albero.setValue(r, "quantita", QVariant::fromValue(c.albero.at(r, "quantita").asDecimal() + Decimal(1)));
        break;
    }
    UnitOfWork uow(db);
    const GuardiaDocumento bloccata = distinta::bloccaAlbero(db, c.tipo, c.chiave, c.versione);
    if (c.tipo == distinta::DistintaCommessa)
        distinta::salvaDistintaCommessa(db, bloccata, c.albero, c.chiave.toString());
    else
        distinta::salvaDistintaArticolo(db, bloccata, c.albero, c.chiave.toInt());
    uow.commit();
    c = leggiAlbero(db, c.tipo, c.chiave);
}

// A new revision of VS-DN20: a copy of the demonstration's BOM.
Params nuovaRevisione(Connection& db) { return {{"id_distinta", distinta::creaNuovaRevisione(db, "VS-DN20")}}; }

RigaConformita distintaBase() {
    RigaConformita r;
    r.tipo = distinta::TipoDistinta.nome();
    r.crea = nuovaRevisione;
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return leggiAlbero(db, distinta::DistintaArticolo, idDi(k));
    };
    r.salva = [](Connection& db, std::any& copia) { salvaAlbero(db, std::any_cast<CopiaAlbero&>(copia)); };
    r.elimina = [](Connection& db, std::any& copia) {
        const CopiaAlbero& c = std::any_cast<CopiaAlbero&>(copia);
        const int revisione = db.scalar<int>("SELECT revisione_articolo FROM distinta_base WHERE id_distinta = :id",
                                             {{"id", c.chiave}});
        distinta::eliminaDistintaArticolo(db, "VS-DN20", revisione, c.versione);
    };
    r.cambiaRiga = toccaUnaRiga("id_distinta", "articoli_x_distinta_base", "codice_articolo");
    return r;
}

// The BOM's lines as stored: what a refused command leaves as it was.
QString righeDistinta(Connection& db, const Params& k) {
    return db.scalar<QString>(
        "SELECT coalesce((SELECT string_agg(fase || ':' || codice_attivita || '=' || quantita, ',' ORDER BY fase)"
        "   FROM attivita_x_distinta_base WHERE id_distinta = :id), '') || ' ' ||"
        " coalesce((SELECT string_agg(fase || ':' || codice_articolo || '/' || id_sequenza_articolo || '=' || quantita,"
        "   ',' ORDER BY fase, codice_articolo, id_sequenza_articolo)"
        "   FROM articoli_x_distinta_base WHERE id_distinta = :id), '')",
        {{"id", idDi(k)}});
}

// The wizard's list of the lines or phases, with only the new revision's selected.
RowSet soloDi(RowSet lista, const Params& k) {
    for (int r = 0; r < lista.rowCount(); ++r)
        lista.setValue(r, "selezionato", lista.at(r, "id_distinta").asInteger() == idDi(k));
    return lista;
}

RigaComando comandoSulleRighe(const ComandoDocumento& comando,
                              std::function<std::any(Connection&, const Params&)> carica,
                              std::function<void(Connection&, std::any&)> esegui, const char* cambia) {
    RigaComando r;
    r.comando = comando.nome();
    r.senzaCopia = true;
    r.crea = nuovaRevisione;
    r.carica = std::move(carica);
    r.esegui = std::move(esegui);
    r.cambia = scriveSulDocumento("id_distinta", cambia);
    r.impronta = righeDistinta;
    return r;
}

std::any lineeSfera(Connection& db, const Params& k) {
    return soloDi(utilita::lineeArticolo(db, "SFERA-DN20", -1), k);
}

constexpr const char* SferaTolta =
    "DELETE FROM articoli_x_distinta_base WHERE id_distinta = :id AND codice_articolo = 'SFERA-DN20'";

RigaComando sostituzioneArticolo() {
    return comandoSulleRighe(
        utilita::SostituzioneArticoloDistinte, lineeSfera,
        [](Connection& db, std::any& l) {
            utilita::sostituisciArticolo(db, std::any_cast<RowSet&>(l), {"SFERA-DN20", -1}, {"BARRA-OT58-D40", -1});
        },
        SferaTolta);
}

RigaComando eliminazioneArticolo() {
    return comandoSulleRighe(
        utilita::EliminazioneArticoloDistinte, lineeSfera,
        [](Connection& db, std::any& l) {
            utilita::eliminaArticolo(db, std::any_cast<RowSet&>(l), {"SFERA-DN20", -1});
        },
        SferaTolta);
}

// Refused once another station put the same article in the phase: the
// check reads the lines after the lock.
RigaComando inserimentoArticolo() {
    return comandoSulleRighe(
        utilita::InserimentoArticoloDistinte, lineeSfera,
        [](Connection& db, std::any& l) {
            const RowSet& lista = std::any_cast<RowSet&>(l);
            int focalizzata = 0;   // the new revision's line, whose phase the check reads
            while (focalizzata < lista.rowCount() && !lista.at(focalizzata, "selezionato").asBoolean()) ++focalizzata;
            utilita::inserisciArticolo(db, lista, focalizzata, {"BARRA-OT58-D40", -1}, Decimal(1));
        },
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
        " id_sequenza_articolo, quantita) VALUES (:id, 10, 'BARRA-OT58-D40', -1, 1, 3)");
}

RigaComando sostituzioneAttivita() {
    return comandoSulleRighe(
        utilita::SostituzioneAttivitaDistinte,
        [](Connection& db, const Params& k) -> std::any { return soloDi(utilita::fasiAttivita(db, "MONTAGGIO"), k); },
        [](Connection& db, std::any& l) {
            utilita::sostituisciAttivita(db, std::any_cast<RowSet&>(l), "MONTAGGIO", "COLLAUDO");
        },
        "UPDATE attivita_x_distinta_base SET codice_attivita = 'IMBALLO' WHERE id_distinta = :id AND fase = 10");
}

// The job order's copy of the BOM, saved under the job order's header.
RigaComando salvataggioDistintaCommessa() {
    RigaComando r;
    r.comando = distinta::SalvaDistintaCommessa.nome();
    r.senzaCopia = true;
    r.crea = [](Connection& db) { return rigaConformitaDi(commesse::TipoCommessa).crea(db); };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return leggiAlbero(db, distinta::DistintaCommessa, k.valore("codice_commessa"));
    };
    r.esegui = [](Connection& db, std::any& copia) { salvaAlbero(db, std::any_cast<CopiaAlbero&>(copia)); };
    r.cambia = toccaUnaRiga("codice_commessa", "articoli_x_commessa", "codice_articolo");
    r.impronta = [](Connection& db, const Params& k) {
        return db.scalar<QString>("SELECT coalesce(string_agg(fase || ':' || codice_articolo || '=' || quantita, ','"
                                  " ORDER BY fase, codice_articolo), '') FROM articoli_x_commessa"
                                  " WHERE codice_commessa = :c",
                                  {{"c", k.valore("codice_commessa")}});
    };
    return r;
}

static const RegistraRigheConformita registra([] {
    return QList<RigaComando>{sostituzioneArticolo(), eliminazioneArticolo(), inserimentoArticolo(),
                              sostituzioneAttivita(), salvataggioDistintaCommessa()};
});

}  // namespace

QList<RigaConformita> righeConformitaDistinte() { return {distintaBase()}; }
