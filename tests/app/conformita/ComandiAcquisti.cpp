// The commands beside save and delete on an incoming delivery note (its two
// closings, its reopening, a receipt step, the check of a row to delete, the
// registration of its non-conformities), on a production pick (its lines,
// a terminal's request, its execution, a line's returned quantity, "Conferma
// Riversamento", the picking window's closing) and the confirmation of a job
// order's pick and return dialogs, with a row for every state that forbids
// one of them. Each builds on its kind's own row of the demonstration data.
#include "app/conformita/RigheConformita.h"
#include "db/Decimal.h"
#include "db/TipoDocumento.h"
#include "production/commesse/Commesse.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include "purchasing/receipt/NonConformitaDDT.h"
#include "shopfloor/prelievi/MovimentiInterni.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include <QDateTime>

namespace comandi_acquisti {
namespace {

namespace idd = ingresso_ddt;
namespace pm = prelievoMateriali;

// Every row below that needs an article uses this one, and the stock covers them: a pick line
// takes 1 or 2 pieces, the dialogs hold 3.
const QString Articolo = QStringLiteral("SFERA-DN20");   // 200 pieces in MAG01
const QString Magazzino = QStringLiteral("MAG01");

// ---- the incoming note ------------------------------------------------------------------

int notaDi(const Params& k) { return Campo(k.valore("id_ddt_ingresso")).asInteger(); }

// The kind's own note: FO0002 brings 100 SFERA-DN20, open.
Params nota(Connection& db) { return rigaConformitaDi(idd::TipoDDTIngresso).crea(db); }
// The flag is written straight to the table rather than through ChiudiDDT, so this state does not
// depend on the command whose rows use it. The loader needs the key returned here, so the version
// it reads is the one after this update.
Params notaChiusa(Connection& db) {
    const Params k = nota(db);
    db.exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = :id", {{"id", notaDi(k)}});
    return k;
}

// The note as its window holds it.
struct CopiaNota {
    // Kept beside the header because the closing and the reopening take only the id and the
    // version, not the rows.
    int id = 0;
    RowSet testata, righe;
    // Read from the header as loaded, with no new query: if another station changes the note after
    // caricaNota, the copy still hands over the old version.
    QVariant versione() const { return testata.value(0, "versione"); }
};
// The order matters: the rows are loaded with the supplier and the reason code found in row 0 of
// the header, so the header comes first and must have that row.
std::any caricaNota(Connection& db, const Params& k) {
    CopiaNota c;
    c.id = notaDi(k);
    c.testata = idd::CaricaTestata(db, c.id);
    c.righe = idd::CaricaRighe(db, c.id, c.testata.at(0, "codice_soggetto").asString(),
                               c.testata.at(0, "codice_causale").asString());
    return c;
}

// What a command on the note writes: its movements and its non-conformities.
QString scrittoSullaNota(Connection& db, const Params& k) {
    // A note with no movements and no non-conformities gives " | 0". Without the coalesce,
    // string_agg over no rows would be null and turn the whole text null. trim_scale makes 10.000
    // and 10 read alike, and the order by id keeps two readings of the same movements equal.
    return db.scalar<QString>(
        "SELECT coalesce((SELECT string_agg(codice_causale || ' ' || codice_magazzino || ' '"
        "                                   || trim_scale(quantita_movimento), ', ' ORDER BY id_movimento_magazzino)"
        "                   FROM movimenti_magazzino WHERE id_ddt_ingresso = :id), '') || ' | '"
        "    || (SELECT count(*) FROM non_conformita_rilevate WHERE id_ddt_ingresso = :id)",
        {{"id", notaDi(k)}});
}

using Crea = std::function<Params(Connection&)>;
using Carica = std::function<std::any(Connection&, const Params&)>;
using Esegui = std::function<void(Connection&, std::any&)>;
using Impronta = std::function<QString(Connection&, const Params&)>;

// Shared by the note's rows and the pick's. The functions are taken by value and moved into the
// row, so a caller can pass a named constant or a lambda written in place. `cambia` is not set
// here and keeps its default.
RigaComando rigaComando(const ComandoDocumento& comando, Crea crea, Carica carica, Esegui esegui, Impronta impronta,
                        bool senzaCopia) {
    RigaComando r;
    r.comando = comando.nome();
    r.crea = std::move(crea);
    r.carica = std::move(carica);
    r.esegui = std::move(esegui);
    r.impronta = std::move(impronta);
    // In this file's rows it is false where `esegui` hands over the version or the loaded header
    // of the copy, and true where it passes neither, only ids or values of its own. Keep the two
    // in step when an `esegui` changes.
    r.senzaCopia = senzaCopia;
    return r;
}

// The row of the state `messaggio` of the command, on a document `crea` leaves in it.
RigaStato rigaStato(const ComandoDocumento& comando, const QString& messaggio, Crea crea, Carica carica,
                    Esegui esegui) {
    // Unlike a RigaComando, a state's row also carries the document's kind and the message of the
    // refusal, and it has no `impronta`.
    RigaStato s;
    s.tipo = comando.tipo().nome();
    s.comando = comando.nome();
    s.messaggio = messaggio;
    s.crea = std::move(crea);
    s.carica = std::move(carica);
    s.esegui = std::move(esegui);
    return s;
}

// The cast to a reference works on the CopiaNota inside `copia`, not on a duplicate, so whatever
// the call changes in the header or rows stays in the caller's copy. It throws std::bad_any_cast
// when paired with a loader other than caricaNota.
const Esegui ingressaEChiudi = [](Connection& db, std::any& copia) {
    CopiaNota& c = std::any_cast<CopiaNota&>(copia);
    idd::IngressaEChiudi(db, c.testata, c.righe);
};
const Esegui chiudi = [](Connection& db, std::any& copia) {
    const CopiaNota& c = std::any_cast<CopiaNota&>(copia);
    idd::ChiudiDDT(db, c.id, nullptr, c.versione());
};
const Esegui apri = [](Connection& db, std::any& copia) {
    const CopiaNota& c = std::any_cast<CopiaNota&>(copia);
    idd::ApriDDT(db, c.id, nullptr, c.versione());
};
// A lot of 10 received into MAG01 from the intake area, as the direct receipt writes it.
const Esegui passoRicevimento = [](Connection& db, std::any& copia) {
    // Only the id comes from the copy. The note's row is looked up again by article when the step
    // runs, and no version is passed.
    const CopiaNota& c = std::any_cast<CopiaNota&>(copia);
    ingresso_materiali::PassoIngresso p;
    p.idDDT = c.id;
    p.daAreaIngresso = true;
    p.codiceArticolo = Articolo;
    p.magazzino = Magazzino;
    p.quantita = Decimal(10);
    p.lottoFornitore = QStringLiteral("LF-CONF");
    p.riga = ingresso_materiali::RigaDDTArticolo(db, c.id, Articolo, -1);
    // The step is written inside this unit of work; if InserisciArticolo throws, commit() is not
    // reached.
    UnitOfWork uow(db);
    ingresso_materiali::InserisciArticolo(db, p);
    uow.commit();
};

// Fixes the loader and the fingerprint for every command on the note, so that the casts to
// CopiaNota in their `esegui` match what was loaded.
RigaComando comandoNota(const ComandoDocumento& comando, Crea crea, Esegui esegui, bool senzaCopia) {
    return rigaComando(comando, std::move(crea), caricaNota, std::move(esegui), scrittoSullaNota, senzaCopia);
}

RigaComando controlloRigaConIngressi() {
    return comandoNota(idd::ControlloRigaConIngressi, nota,
                       [](Connection& db, std::any& copia) {
                           const CopiaNota& c = std::any_cast<CopiaNota&>(copia);
                           // The row number is that of the first loaded row, so the note must have
                           // at least one.
                           idd::RigaConIngressi(db, c.id, c.righe.at(0, "numero_riga").asInteger(), Articolo);
                       },
                       true);
}

// One non-conformity of the note's row, a documentary code, in a new report.
RigaComando registrazioneNonConformita() {
    return comandoNota(nc_ddt::RegistrazioneNonConformitaDDT, nota,
                       [](Connection& db, std::any& copia) {
                           const CopiaNota& c = std::any_cast<CopiaNota&>(copia);
                           RowSet lista = nc_ddt::CaricaLista(db, c.id);
                           nc_ddt::NuovaNonConformita n;
                           n.idDDT = c.id;
                           n.numeroRiga = c.righe.value(0, "numero_riga");
                           n.codiceArticolo = Articolo;
                           // 2 of the 100 pieces the note brings. The field is a QVariant, so the
                           // Decimal has to be wrapped.
                           n.quantita = QVariant::fromValue(Decimal(2));
                           n.rilevazione = QDateTime::currentDateTime();
                           // Accoda gives back the index of the row it added to `lista`, and the
                           // code is written there before the list is registered.
                           lista.setValue(nc_ddt::Accoda(lista, n), "codice_nc", "DOC01");
                           UnitOfWork uow(db);
                           nc_ddt::RegistraNonConformita(db, lista, c.id, 0);
                           uow.commit();
                       },
                       true);
}

// The message is passed by the caller here, while statoPrelievo takes it from the command's
// declared states.
RigaStato statoNota(const ComandoDocumento& comando, const QString& messaggio, Crea crea, Esegui esegui) {
    return rigaStato(comando, messaggio, std::move(crea), caricaNota, std::move(esegui));
}

// ---- the production pick ----------------------------------------------------------------

int prelievoDi(const Params& k) { return Campo(k.valore("id_prelievo")).asInteger(); }

// The kind's own pick of a job order of 5 VS-DN20, with a line of one
// SFERA-DN20 taken from MAG01.
Params prelievo(Connection& db) {
    // The pick is left not executed. The line is added because caricaPrelievo looks for the lowest
    // line id, and a pick without lines has none.
    const Params k = rigaConformitaDi(pm::TipoPrelievo).crea(db);
    pm::inserisciRiga(db, prelievoDi(k), {Articolo, 0, false}, Decimal(1), Magazzino);
    return k;
}
// The version is read after prelievo() has added its line, right before the execution, so it is
// the current one.
Params prelievoEseguito(Connection& db) {
    const Params k = prelievo(db);
    pm::eseguiPrelievo(db, prelievoDi(k), pm::versionePrelievo(db, prelievoDi(k)));
    return k;
}
// Builds on the executed pick and reads the version again, since one taken before the execution
// could be out of date. scriviRiversato is not called first: the confirmation runs without a
// returned quantity entered by this file.
Params prelievoRiversato(Connection& db) {
    const Params k = prelievoEseguito(db);
    pm::confermaRiversamento(db, prelievoDi(k), pm::versionePrelievo(db, prelievoDi(k)));
    return k;
}

// The pick as a window holds it: its id, its version, its first line.
struct CopiaPrelievo {
    int id = 0;
    QVariant versione;
    int riga = 0;
};
std::any caricaPrelievo(Connection& db, const Params& k) {
    CopiaPrelievo c;
    c.id = prelievoDi(k);
    c.versione = pm::versionePrelievo(db, c.id);
    // min() over no lines would be null, so the pick must have one; prelievo() and the two states
    // built on it do. With several lines, the one with the lowest id is taken.
    c.riga = db.scalar<int>("SELECT min(id_dettaglio_prelievo) FROM prelievi_x_produzione_componenti_dett_mag_lot"
                            " WHERE id_prelievo = :id",
                            {{"id", c.id}});
    return c;
}

// What a command on the pick writes: its lines, its movements, the picked
// quantities of its job order.
QString scrittoSulPrelievo(Connection& db, const Params& k) {
    // Three parts divided by " | ". A line of 1 piece with nothing returned reads "SFERA-DN20 1
    // -": the dash keeps a null apart from a returned 0, and without it the null would make
    // string_agg skip the line. The cast to text is needed because "-" is not a number. The job
    // order is reached through the pick's own row, so once that row is gone the third part is
    // empty.
    return db.scalar<QString>(
        "SELECT coalesce((SELECT string_agg(codice_articolo || ' ' || trim_scale(quantita_lotto) || ' '"
        "                                   || coalesce(trim_scale(quantita_riversata)::text, '-'), ', '"
        "                                   ORDER BY id_dettaglio_prelievo)"
        "                   FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE id_prelievo = :id), '') || ' | '"
        "    || coalesce((SELECT string_agg(codice_causale || ' ' || codice_magazzino || ' '"
        "                                   || trim_scale(quantita_movimento), ', ' ORDER BY id_movimento_magazzino)"
        "                   FROM movimenti_magazzino WHERE id_prelievo = :id), '') || ' | '"
        "    || coalesce((SELECT string_agg(x.codice_articolo || ' ' || coalesce(trim_scale(x.quantita_prelevata)::text, '-'),"
        "                                   ', ' ORDER BY x.fase, x.codice_articolo)"
        "                   FROM articoli_x_commessa x JOIN prelievi_x_produzione p ON p.codice_commessa = x.codice_commessa"
        "                  WHERE p.id_prelievo = :id), '')",
        {{"id", prelievoDi(k)}});
}

// Adds a line of 2 beside the request for 1 made by prelievo(), going by the pick's id alone.
const Esegui modificaRighe = [](Connection& db, std::any& copia) {
    pm::inserisciRiga(db, std::any_cast<CopiaPrelievo&>(copia).id, {Articolo, 0, false}, Decimal(2), Magazzino);
};
// Inside comandoPrelievo and statoPrelievo the parameter of the same name hides this constant.
const Esegui esegui = [](Connection& db, std::any& copia) {
    const CopiaPrelievo& c = std::any_cast<CopiaPrelievo&>(copia);
    pm::eseguiPrelievo(db, c.id, c.versione);
};
// Works on the line's id, not the pick's. The 1 returned is the whole quantity prelievo() put on
// that line.
const Esegui riversaRiga = [](Connection& db, std::any& copia) {
    pm::scriviRiversato(db, std::any_cast<CopiaPrelievo&>(copia).riga, Decimal(1), Magazzino);
};
const Esegui confermaRiversamento = [](Connection& db, std::any& copia) {
    const CopiaPrelievo& c = std::any_cast<CopiaPrelievo&>(copia);
    // The pm:: prefix is needed: without it the name would mean the constant being defined here.
    pm::confermaRiversamento(db, c.id, c.versione);
};

// The counterpart of comandoNota: an `esegui` passed here must expect a CopiaPrelievo.
RigaComando comandoPrelievo(const ComandoDocumento& comando, Crea crea, Esegui esegui, bool senzaCopia) {
    return rigaComando(comando, std::move(crea), caricaPrelievo, std::move(esegui), scrittoSulPrelievo, senzaCopia);
}

// The row of the command's state number `stato`, as declared.
RigaStato statoPrelievo(const ComandoDocumento& comando, int stato, Crea crea, Esegui esegui) {
    // `stato` is a position in the command's own list, so reordering the declared states changes
    // the message expected here while `crea` stays the same. Check the numbers in the table below
    // when that list changes.
    return rigaStato(comando, comando.stati().at(stato).messaggio, std::move(crea), caricaPrelievo, std::move(esegui));
}

// ---- the job order's pick and return dialogs --------------------------------------------

// The kind's own job order; the dialogs hold a pick of 3 SFERA-DN20 from
// MAG01 into the work in progress for its phase 10.
RigaComando confermaMovimentiCommessa() {
    // Filled in by hand rather than through rigaComando, because this row sets no `impronta`.
    RigaComando r;
    r.comando = movimentiInterni::ConfermaMovimentiCommessa.nome();
    r.senzaCopia = true;
    r.crea = [](Connection& db) { return rigaConformitaDi(commesse::TipoCommessa).crea(db); };
    // The return type must be written out, since the empty braces at the end give the compiler
    // nothing to deduce it from.
    r.carica = [](Connection& db, const Params& k) -> std::any {
        // The table is prepared before trattieni puts the request in it.
        movimentiInterni::preparaTabella(db);
        movimentiInterni::Richiesta q;
        q.causale = movimentiInterni::causale(2, movimentiInterni::Tipo::Prelievo);
        q.codiceArticolo = Articolo;
        q.codiceCommessa = Campo(k.valore("codice_commessa")).asString();
        q.fase = 10;
        q.magazzinoDal = Magazzino;
        q.magazzinoAl = QStringLiteral("WP03");
        q.quantita = Decimal(3);
        movimentiInterni::trattieni(db, q);
        // The copy is empty on purpose of the flow: the request is held through the connection,
        // not in the std::any, and `esegui` ignores that argument.
        return {};
    };
    r.esegui = [](Connection& db, std::any&) {
        // Receives only the connection and the type, so it depends on `carica` having held a
        // request first, with the same Tipo::Prelievo its reason code was chosen for.
        movimentiInterni::conferma(db, movimentiInterni::Tipo::Prelievo, true);
    };
    return r;
}

// Keep this the last definition: constants of one file are initialised in the order they are
// written, and both lists use the article, the warehouse and the Esegui constants above. The lists
// are passed as lambdas, so the command objects of the other headers are read only when the
// lambdas are called.
const RegistraRigheConformita registra(
    [] {
        // Each command is paired with a document in a state that allows it: the reopening starts
        // from a closed note, the two return commands from an executed pick, the deletion from a
        // pick not executed.
        return QList<RigaComando>{
            comandoNota(idd::IngressaEChiudiDdT, nota, ingressaEChiudi, false),
            comandoNota(idd::ChiusuraDdT, nota, chiudi, false),
            comandoNota(idd::RiaperturaDdT, notaChiusa, apri, false),
            comandoNota(idd::PassoRicevimentoDdT, nota, passoRicevimento, true),
            controlloRigaConIngressi(),
            registrazioneNonConformita(),
            comandoPrelievo(pm::ModificaRighePrelievo, prelievo, modificaRighe, true),
            comandoPrelievo(pm::RichiestaTerminalePrelievo, prelievo,
                            [](Connection& db, std::any& copia) {
                                // The terminal's text repeats the warehouse and the article by
                                // hand, so a change to Magazzino or Articolo must be made here
                                // too.
                                prelieviProduzione::rispostaTerminale(db, std::any_cast<CopiaPrelievo&>(copia).id,
                                                                      "MAG01;ARSFERA-DN20;1");
                            },
                            true),
            comandoPrelievo(pm::EsecuzionePrelievo, prelievo, esegui, false),
            comandoPrelievo(pm::RiversamentoRigaPrelievo, prelievoEseguito, riversaRiga, true),
            comandoPrelievo(pm::ConfermaRiversamentoPrelievo, prelievoEseguito, confermaRiversamento, false),
            comandoPrelievo(prelieviProduzione::EliminazioneNonEseguito, prelievo,
                            [](Connection& db, std::any& copia) {
                                prelieviProduzione::eliminaNonEseguito(db, std::any_cast<CopiaPrelievo&>(copia).id);
                            },
                            true),
            confermaMovimentiCommessa(),
        };
    },
    [] {
        // The same `esegui` as above, on a document whose state forbids it: the closing runs on an
        // open note there and on a closed one here. A line's return has two such states, 0 for a
        // pick not yet executed and 1 for one whose return is already confirmed, and so has the
        // confirmation itself.
        return QList<RigaStato>{
            statoNota(idd::IngressaEChiudiDdT, idd::ErroreDDTChiuso, notaChiusa, ingressaEChiudi),
            statoNota(idd::ChiusuraDdT, idd::ErroreDDTChiuso, notaChiusa, chiudi),
            statoNota(idd::RiaperturaDdT, idd::ErroreDDTAperto, nota, apri),
            statoNota(idd::PassoRicevimentoDdT, idd::ErroreDDTChiuso, notaChiusa, passoRicevimento),
            statoPrelievo(pm::ModificaRighePrelievo, 0, prelievoEseguito, modificaRighe),
            statoPrelievo(pm::EsecuzionePrelievo, 0, prelievoEseguito, esegui),
            statoPrelievo(pm::RiversamentoRigaPrelievo, 0, prelievo, riversaRiga),
            statoPrelievo(pm::RiversamentoRigaPrelievo, 1, prelievoRiversato, riversaRiga),
            statoPrelievo(pm::ConfermaRiversamentoPrelievo, 0, prelievo, confermaRiversamento),
            statoPrelievo(pm::ConfermaRiversamentoPrelievo, 1, prelievoRiversato, confermaRiversamento),
        };
    });

}  // namespace
}  // namespace comandi_acquisti
