/*
 * Builds the conformity entries for nine kinds of plant record, from professional profiles to
 * operators. They all pass through the template rigaRegistro, which turns a Registro description
 * into the create, load, save and delete callbacks; a function such as classe or area supplies
 * just what differs. Control runs from the inserted sample to a shared copy of data and version,
 * then to a guarded save or a delete on that copy. A new kind needs a data type, its module's
 * functions and one more description in the final list.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "risorse/Aree.h"
#include "risorse/Attivita.h"
#include "risorse/CentriDiCosto.h"
#include "risorse/ClassiRisorse.h"
#include "risorse/macchine/RisorseTecnologiche.h"
#include "risorse/persone/Operatori.h"
#include "risorse/persone/ProfiliProfessionali.h"
#include "risorse/utenti/Utenti.h"
#include "risorse/utenti/UtentiWeb.h"
#include <memory>

// The plant's records two stations may hold, each saved and deleted as the
// register base does it: the version read before the record, the window's
// own save parts under the save's guard, the module's delete under the kind.

namespace {

// Text written by the changes below, except the operator's, which uses a shorter value.
const QString Modifica = QStringLiteral("Modificato da questa stazione");

// The loaded data and the version it was read under. The callbacks share it through a shared_ptr,
// so the save can point into it while the std::any stays copyable.
template <class Dati>
struct CopiaRegistro {
    Dati dati;
    QVariant versione;
};

// Gathers the area and its rules in one object, because the template expects a single data type
// while the module reads and saves two rowsets.
struct DatiArea {
    RowSet area;
    RowSet regole;
};

// How a register window holds its record `codice`, stored by `inserisci`:
// what it reads, what the copy changes, its save and its delete.
template <class Dati>
struct Registro {
    // The kind is held by reference and not copied, so it must outlive the callbacks that capture
    // this description.
    const TipoDocumento& tipo;
    // The field name serves twice: crea files the key under it in Params and carica looks the key
    // up by it.
    QString campo;
    QString codice;
    SqlLetterale inserisci;
    std::function<void(Connection&, Dati&, const QString&)> carica;
    // Gives the rowset whose emptiness means that the record no longer exists. It returns a
    // reference, so the lambdas below state their return type; otherwise they would return a copy
    // and leave the reference dangling.
    std::function<const RowSet&(const Dati&)> testata;
    // Runs after the test for an empty header, so it may write to row 0 without checking.
    std::function<void(Dati&)> cambia;
    // Takes the data by non-const reference because the save it returns works on the copy itself.
    std::function<gestione::SalvataggioGestione(Dati&)> salvataggio;
    std::function<QString(const Dati&)> codiceSalvato;
    std::function<void(UnitOfWork&, const Dati&)> elimina;
};

// Turns a description into an entry. The caller has to name Dati explicitly, since a braced
// initializer gives the compiler nothing to deduce it from.
template <class Dati>
RigaConformita rigaRegistro(Registro<Dati> g) {
    using Copia = CopiaRegistro<Dati>;
    // The description moves into shared storage because the callbacks outlive this function;
    // capturing g by reference would leave them with a dead parameter. The four lambdas share this
    // one object.
    auto reg = std::make_shared<Registro<Dati>>(std::move(g));
    RigaConformita r;
    r.tipo = reg->tipo.nome();
    r.crea = [reg](Connection& db) {
        db.execScript(reg->inserisci);
        return Params{{reg->campo, reg->codice}};
    };
    r.carica = [reg](Connection& db, const Params& k) -> std::any {
        auto c = std::make_shared<Copia>();
        const QString codice = k.valore(reg->campo).toString();
        // Suppose version 4 is read and another station then saves version 5 before the data is
        // read: the copy holds 4 beside the newer data, and the guard can refuse its save. Read
        // the other way round, it would hold 5 beside the old data and overwrite that station's
        // work.
        c->versione = reg->tipo.leggiVersione(db, codice);
        reg->carica(db, c->dati, codice);
        return c;
    };
    r.salva = [reg](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<Copia>&>(copia);
        // Loading a deleted record is not an error by itself; the empty header is turned into
        // ERecordModificato here, before the change is applied.
        if (reg->testata(c->dati).isEmpty()) throw ERecordModificato();
        reg->cambia(c->dati);
        gestione::SalvataggioGestione s = reg->salvataggio(c->dati);
        const Dati* d = &c->dati;
        // The guard asks for the stored code when it needs it, through a raw pointer into the
        // copy. The local c keeps that copy alive until the save ends.
        s.impostaGuardia(reg->tipo, [reg, d] { return QVariant(reg->codiceSalvato(*d)); }, &c->versione);
        s.salva(db);
    };
    r.elimina = [reg](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<Copia>&>(copia);
        // The delete names the sample by the description's code and presents the version from the
        // copy. The callback captures c by value, so the data it passes on lives as long as the
        // callback does.
        reg->tipo.elimina(db, reg->codice, c->versione,
                          [reg, c](const DocumentoBloccato& d) { reg->elimina(d.uow(), c->dati); });
    };
    return r;
}

RigaConformita profilo() {
    // The designated initializers here and below must keep the order in which Registro declares
    // its members, or the code does not compile.
    return rigaRegistro<DatiProfilo>(
        {.tipo = profili::TipoProfiloProfessionale,
         .campo = "codice_profilo_professionale",
         .codice = "CONF-PP",
         .inserisci = "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo)"
                      " VALUES ('CONF-PP', 'Profilo di prova')",
         .carica = [](Connection& db, DatiProfilo& d, const QString& k) { profili::carica(db, d, k, false); },
         .testata = [](const DatiProfilo& d) -> const RowSet& { return d.profilo; },
         .cambia = [](DatiProfilo& d) { d.profilo.setValue(0, "descrizione_profilo", Modifica); },
         .salvataggio =
             [](DatiProfilo& d) {
                 // This module offers its save parts and its key separately, so the save is put
                 // together here, parts first and key after. The other modules return one already
                 // assembled.
                 gestione::SalvataggioGestione s;
                 for (const gestione::ParteSalvataggio& p : profili::partiSalvataggio(d)) s.aggiungi(p);
                 profili::impostaChiave(s, d);
                 return s;
             },
         .codiceSalvato = [](const DatiProfilo& d) { return d.codiceSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiProfilo& d) { profili::elimina(uow, d.codiceSalvato()); }});
}

// The module's carica and salvataggio already match the description's signatures and are passed
// without a lambda. The code CONF-CL does not clash with the non-conformity class of the same
// code, which lives in another table.
RigaConformita classe() {
    return rigaRegistro<DatiClasse>(
        {.tipo = classiRisorse::TipoClasseRisorsa,
         .campo = "codice_classe_risorsa",
         .codice = "CONF-CL",
         .inserisci = "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa)"
                      " VALUES ('CONF-CL', 'Classe di prova')",
         .carica = classiRisorse::carica,
         .testata = [](const DatiClasse& d) -> const RowSet& { return d.classe; },
         .cambia = [](DatiClasse& d) { d.classe.setValue(0, "descrizione_classe_risorsa", Modifica); },
         .salvataggio = classiRisorse::salvataggio,
         .codiceSalvato = [](const DatiClasse& d) { return d.codiceSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiClasse& d) { classiRisorse::elimina(uow, d.codiceSalvato()); }});
}

// Here the module's delete takes the whole data object, where the class and the machine pass the
// saved code alone.
RigaConformita centro() {
    return rigaRegistro<DatiCentro>(
        {.tipo = centriDiCosto::TipoCentroDiCosto,
         .campo = "codice_centro_di_costo",
         .codice = "CONF-CC",
         .inserisci = "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo)"
                      " VALUES ('CONF-CC', 'Centro di prova')",
         .carica = centriDiCosto::carica,
         .testata = [](const DatiCentro& d) -> const RowSet& { return d.centro; },
         .cambia = [](DatiCentro& d) { d.centro.setValue(0, "descrizione_centro_di_costo", Modifica); },
         .salvataggio = centriDiCosto::salvataggio,
         .codiceSalvato = [](const DatiCentro& d) { return d.codiceSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiCentro& d) { centriDiCosto::elimina(uow, d); }});
}

// The sample machine has a code and a description and no other values, so its save changes the
// description alone.
RigaConformita macchina() {
    return rigaRegistro<DatiRisorsa>(
        {.tipo = risorseTecnologiche::TipoRisorsaTecnologica,
         .campo = "codice_risorsa_tecnologica",
         .codice = "CONF-RT",
         .inserisci = "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
                      " VALUES ('CONF-RT', 'Macchina di prova')",
         .carica = risorseTecnologiche::carica,
         .testata = [](const DatiRisorsa& d) -> const RowSet& { return d.risorsa; },
         .cambia = [](DatiRisorsa& d) { d.risorsa.setValue(0, "descrizione_risorsa_tecnologica", Modifica); },
         .salvataggio = risorseTecnologiche::salvataggio,
         .codiceSalvato = [](const DatiRisorsa& d) { return d.codiceSalvato(); },
         .elimina =
             [](UnitOfWork& uow, const DatiRisorsa& d) { risorseTecnologiche::elimina(uow, d.codiceSalvato()); }});
}

// A user without a database role: the copy's change writes the row alone.
RigaConformita utente() {
    return rigaRegistro<DatiUtente>(
        {.tipo = utenti::TipoUtente,
         .campo = "nome_utente",
         .codice = "conf_utente",
         .inserisci = "INSERT INTO utenti_software (nome_utente, nome_completo) VALUES ('conf_utente', 'Utente di prova')",
         .carica = utenti::carica,
         .testata = [](const DatiUtente& d) -> const RowSet& { return d.utente; },
         .cambia = [](DatiUtente& d) { d.utente.setValue(0, "nome_completo", Modifica); },
         .salvataggio = utenti::salvataggio,
         .codiceSalvato = [](const DatiUtente& d) { return d.nomeSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiUtente& d) { utenti::elimina(uow, d.nomeSalvato()); }});
}

// The change goes to the password member and not to the user's row. The rowset still matters, as
// its emptiness tells that the user is gone.
RigaConformita utenteWeb() {
    return rigaRegistro<DatiUtenteWeb>(
        {.tipo = utentiWeb::TipoUtenteWeb,
         .campo = "nome_utente",
         .codice = "conf_web",
         .inserisci = "INSERT INTO utenti_web (nome_utente) VALUES ('conf_web')",
         .carica = utentiWeb::carica,
         .testata = [](const DatiUtenteWeb& d) -> const RowSet& { return d.utente; },
         .cambia = [](DatiUtenteWeb& d) { d.password = Modifica; },
         .salvataggio = utentiWeb::salvataggio,
         .codiceSalvato = [](const DatiUtenteWeb& d) { return d.nomeSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiUtenteWeb& d) { utentiWeb::elimina(uow, d.nomeSalvato()); }});
}

// The activity needs an area, which is inserted first. Its code CONF-ATA differs from the CONF-AR
// of the area entry, so both samples fit in one database.
RigaConformita attivitaDiProva() {
    return rigaRegistro<DatiAttivita>(
        {.tipo = attivita::TipoAttivita,
         .campo = "codice_attivita",
         .codice = "CONF-AT",
         .inserisci = "INSERT INTO aree (codice_area, nome_area) VALUES ('CONF-ATA', 'Area di prova');"
                      "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area)"
                      " VALUES ('CONF-AT', 'Attività di prova', 'CONF-ATA')",
         .carica = attivita::carica,
         .testata = [](const DatiAttivita& d) -> const RowSet& { return d.attivita; },
         .cambia = [](DatiAttivita& d) { d.attivita.setValue(0, "nome_attivita", Modifica); },
         .salvataggio = attivita::salvataggio,
         .codiceSalvato = [](const DatiAttivita& d) { return d.codiceSalvato(); },
         .elimina = [](UnitOfWork& uow, const DatiAttivita& d) { attivita::elimina(uow, d.codiceSalvato()); }});
}

RigaConformita area() {
    return rigaRegistro<DatiArea>(
        {.tipo = aree::TipoArea,
         .campo = "codice_area",
         .codice = "CONF-AR",
         .inserisci = "INSERT INTO aree (codice_area, nome_area) VALUES ('CONF-AR', 'Area di prova')",
         .carica =
             [](Connection& db, DatiArea& d, const QString& k) {
                 // The two reads share the key, and an area without rules still loads: the test
                 // for a vanished record looks at the area rowset alone.
                 d.area = aree::leggiArea(db, k);
                 d.regole = aree::leggiRegole(db, k);
             },
         .testata = [](const DatiArea& d) -> const RowSet& { return d.area; },
         .cambia = [](DatiArea& d) { d.area.setValue(0, "nome_area", Modifica); },
         .salvataggio = [](DatiArea& d) { return aree::salvataggio(d.area, d.regole); },
         .codiceSalvato = [](const DatiArea& d) { return aree::codiceSalvato(d.area); },
         .elimina = [](UnitOfWork& uow, const DatiArea& d) { aree::elimina(uow, aree::codiceSalvato(d.area)); }});
}

// A person keyed by a number, which the register base passes as text.
RigaConformita operatore() {
    // The SQL stores the number 990001 while the description carries the text "990001". idDaTesto
    // converts it back wherever the module wants a number, and idSalvato returns text as the guard
    // expects.
    return rigaRegistro<DatiOperatore>(
        {.tipo = operatori::TipoOperatore,
         .campo = "id_operatore",
         .codice = "990001",
         .inserisci = "INSERT INTO centri_di_costo (codice_centro_di_costo) VALUES ('CONF-OPC');"
                      "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore)"
                      " VALUES (990001, 'Prova', 'Anna');"
                      "INSERT INTO operatori_x_centri_di_costo (id_operatore, codice_centro_di_costo)"
                      " VALUES (990001, 'CONF-OPC')",
         .carica =
             [](Connection& db, DatiOperatore& d, const QString& k) {
                 // Params returns the key as text, so it is converted before the module reads the
                 // operator.
                 operatori::carica(db, d, operatori::idDaTesto(k));
             },
         .testata = [](const DatiOperatore& d) -> const RowSet& { return d.operatore; },
         .cambia =
             [](DatiOperatore& d) {
                 // The name is changed before preparaSalvataggio, so that step sees the new value.
                 // It belongs to the change because the template builds the save immediately
                 // afterwards and has no other hook in between.
                 d.operatore.setValue(0, "nome_operatore", QStringLiteral("Modificato"));
                 operatori::preparaSalvataggio(d);
             },
         .salvataggio = operatori::salvataggio,
         .codiceSalvato = [](const DatiOperatore& d) { return d.idSalvato(); },
         .elimina =
             [](UnitOfWork& uow, const DatiOperatore& d) {
                 // The id comes from the loaded data, not from the description, and goes through
                 // the same conversion as at load.
                 operatori::elimina(uow, operatori::idDaTesto(d.idSalvato()));
             }});
}

}  // namespace

QList<RigaConformita> righeConformitaRisorse() {
    return {profilo(),  classe(),          centro(), macchina(),  utente(),
            utenteWeb(), attivitaDiProva(), area(),   operatore()};
}
