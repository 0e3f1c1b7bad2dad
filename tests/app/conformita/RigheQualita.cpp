/*
 * Builds the conformity entries for five quality documents: a non-conformity report, a measuring
 * instrument, a strategic objective, a technical check and a non-conformity class. Samples are
 * made either through the module's own save or by direct SQL, and are then loaded into a copy that
 * salva and elimina share. The report and the class go through a SalvataggioGestione, the others
 * through their module's save function. Objectives and checks are deleted inside a UnitOfWork that
 * the entry itself commits.
 */
#include "app/conformita/RigheConformita.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "quality/anagrafica/AnagraficaNC.h"
#include "quality/controlli_tf/ControlliTecniciFunzionali.h"
#include "quality/gestione/GestioneNC.h"
#include "quality/obiettivi/GestioneObiettivi.h"
#include "quality/strumentazione/Strumentazione.h"
#include <memory>

namespace {

namespace gnc = gestioneNC;

// The window's copy and its save, as the window assembles it for the report.
struct CopiaRapporto {
    // The save keeps the report's raw address, so the report lives behind a shared pointer: copies
    // of this struct all refer to one report that does not move.
    std::shared_ptr<gnc::Rapporto> rapporto;
    std::shared_ptr<gestione::SalvataggioGestione> salvataggio;
};

// Takes the report by value and moves it to its final place before the save is bound to it. Both
// crea and carica come through here, so new and loaded reports are saved by the same parts.
CopiaRapporto copiaDi(gnc::Rapporto letto) {
    CopiaRapporto c{std::make_shared<gnc::Rapporto>(std::move(letto)),
                    std::make_shared<gestione::SalvataggioGestione>()};
    gnc::Rapporto* r = c.rapporto.get();
    // The first function gives the report's present key, or a null QVariant while the header has
    // no row. The second draws a new id through the save's own unit of work. Both are stored and
    // called later, which is why r must still point to a living report then.
    c.salvataggio->impostaChiave(
        "id_rnc", [r] { return r->testata.isEmpty() ? QVariant() : r->testata.value(0, "id_rnc"); },
        [](UnitOfWork& uow) { return gnc::NuovoIdRnc(uow.db()); });
    c.salvataggio->aggiungi(gnc::ParteRapporto(r));
    return c;
}

// A report of one row: 2 VS-DN20 in the main warehouse delivered in a
// quantity other than the note's (code DOC01).
RigaConformita rapportoNonConformita() {
    RigaConformita r;
    r.tipo = gnc::TipoRapportoNC.nome();
    r.crea = [](Connection& db) {
        // The third rowset is left empty, here and in carica: the sample works with the header and
        // the non-conformities alone.
        CopiaRapporto c = copiaDi({gnc::LeggiTestata(db, gnc::RapportoProvvisorio),
                                   gnc::LeggiNonConformita(db, gnc::RapportoProvvisorio), RowSet()});
        gnc::NuovaTestata(c.rapporto->testata, QDate(2026, 3, 2));
        RowSet& righe = c.rapporto->nonConformita;
        const int riga = righe.appendRow();
        // The row is attached to the provisional report key, because the real id_rnc is not known
        // until the save draws it. The row's own id, in contrast, is drawn right here.
        gnc::ValoriNuovaNC(righe, riga, gnc::RapportoProvvisorio, 1, gnc::NuovoIdNcRilevata(db));
        gnc::ImpostaValori(righe, riga,
                           {{"codice_nc", "DOC01"},
                            {"descrizione_nc", "Quantità consegnata diversa dal DDT"},
                            {"codice_articolo", "VS-DN20"},
                            {"quantita", 2},
                            {"codice_magazzino", "MAG01"}});
        // The key comes from the save's result; the provisional one would find nothing to load.
        return Params{{"id_rnc", c.salvataggio->salva(db)}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QVariant id = k.valore("id_rnc");
        return copiaDi({gnc::LeggiTestata(db, id), gnc::LeggiNonConformita(db, id), RowSet()});
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaRapporto& c = std::any_cast<CopiaRapporto&>(copia);
        // The change goes to the first non-conformity, not to the header, so this save has to
        // write a child row of the report.
        c.rapporto->nonConformita.setValue(0, "note_analisi", "Modificato da questa stazione");
        c.salvataggio->salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        const RowSet& t = std::any_cast<CopiaRapporto&>(copia).rapporto->testata;
        // The key and version are taken from the header even though salva changes a row, so the
        // version checked is the report's.
        gnc::EliminaRapporto(db, t.value(0, "id_rnc"), t.value(0, "versione"));
    };
    r.cambiaRiga = toccaUnaRiga("id_rnc", "non_conformita_rilevate", "id_nc_rilevata");
    return r;
}

struct CopiaStrumento {
    RowSet strumento, controlli;
};

// A caliper checked every six months, never yet: its first save plans one.
RigaConformita strumentoDiMisura() {
    namespace str = strumentazione;
    RigaConformita r;
    r.tipo = str::TipoStrumento.nome();
    r.crea = [](Connection& db) {
        CopiaStrumento c{str::leggiStrumento(db, QString()), str::leggiControlli(db, QString())};
        // The defaults are laid down first, so the code, description and six-month frequency set
        // below are not overwritten.
        str::nuovoStrumento(c.strumento);
        c.strumento.setValue(0, "codice_strumento", "CAL-CONF");
        c.strumento.setValue(0, "descrizione_strumento", "Calibro di prova");
        c.strumento.setValue(0, "frequenza_controllo", 6);
        // A fixed moment is passed instead of the clock, so the planned check does not depend on
        // the day the test runs. The save in the entry passes the same moment.
        str::salva(db, c.strumento, c.controlli, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        return Params{{"codice_strumento", "CAL-CONF"}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QString codice = Campo(k.valore("codice_strumento")).asString();
        return CopiaStrumento{str::leggiStrumento(db, codice), str::leggiControlli(db, codice)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaStrumento& c = std::any_cast<CopiaStrumento&>(copia);
        c.strumento.setValue(0, "note_strumento", "Modificato da questa stazione");
        str::salva(db, c.strumento, c.controlli, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    };
    r.elimina = [](Connection& db, std::any& copia) {
        str::elimina(db, std::any_cast<CopiaStrumento&>(copia).strumento);
    };
    // The instrument's checks are told apart by their date column, not by a numeric id.
    r.cambiaRiga = toccaUnaRiga("codice_strumento", "qualita_gestione_strumenti_di_misura_controlli", "data");
    return r;
}

struct CopiaObiettivo {
    RowSet obiettivo, attivita;
};

// An objective with one activity.
RigaConformita obiettivoStrategico() {
    namespace ob = gestioneObiettivi;
    RigaConformita r;
    r.tipo = ob::TipoObiettivo.nome();
    r.crea = [](Connection& db) {
        // The objective is inserted before its activity, which refers to it by code. Going
        // straight to SQL keeps the sample independent of the module's save.
        db.execScript("INSERT INTO qualita_obiettivi_strategici (codice_obiettivo, descrizione_obiettivo, anno)"
                      " VALUES ('OB-CONF', 'Obiettivo di prova', 2026);"
                      "INSERT INTO qualita_obiettivi_strategici_attivita (codice_obiettivo, id_attivita,"
                      " attivita_pianificata_per_obiettivo) VALUES ('OB-CONF', 1, 'Attività di prova')");
        return Params{{"codice_obiettivo", QStringLiteral("OB-CONF")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QString codice = Campo(k.valore("codice_obiettivo")).asString();
        return CopiaObiettivo{ob::leggiObiettivo(db, codice), ob::leggiAttivita(db, codice)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaObiettivo& c = std::any_cast<CopiaObiettivo&>(copia);
        // An objective deleted before the load leaves an empty rowset. That is reported as a
        // changed record here, before setValue would address a row 0 that does not exist.
        if (c.obiettivo.isEmpty()) throw ERecordModificato();
        c.obiettivo.setValue(0, "obiettivo", "Modificato da questa stazione");
        ob::salva(db, c.obiettivo, c.attivita);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        // The module's delete works inside a unit of work supplied by the caller, so the commit
        // below is what makes it final. If elimina throws, the commit is never reached.
        UnitOfWork uow(db);
        ob::elimina(uow, std::any_cast<CopiaObiettivo&>(copia).obiettivo);
        uow.commit();
    };
    r.cambiaRiga = toccaUnaRiga("codice_obiettivo", "qualita_obiettivi_strategici_attivita", "id_attivita");
    return r;
}

struct CopiaControlloTF {
    RowSet controllo, lotti;
};

// A technical check of one lot.
RigaConformita controlloTecnico() {
    namespace ctf = controlliTF;
    RigaConformita r;
    r.tipo = ctf::TipoControlloTF.nome();
    r.crea = [](Connection& db) {
        // The inserts follow the references: article, lot, check, then the row that joins all
        // three. The lot and the check can both be 99001 because they are keys of different
        // tables.
        db.execScript("INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('CTF-A', 'Staffa');"
                      "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (99001, 'CTF-A');"
                      "INSERT INTO controlli_tecnici (id_controllo_tecnico, esito) VALUES (99001, 'Conforme');"
                      "INSERT INTO articoli_controllati (id_controllo_tecnico, codice_articolo, id_lotto_materiale,"
                      " quantita, magazzino_destinazione) VALUES (99001, 'CTF-A', 99001, 4, 'MAG01')");
        return Params{{"id_controllo_tecnico", 99001}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        const QVariant id = k.valore("id_controllo_tecnico");
        return CopiaControlloTF{ctf::leggiControllo(db, id), ctf::leggiLotti(db, id)};
    };
    r.salva = [](Connection& db, std::any& copia) {
        CopiaControlloTF& c = std::any_cast<CopiaControlloTF&>(copia);
        // As with the objective, an empty header means there is no longer a check to change, and
        // the save stops before touching row 0.
        if (c.controllo.isEmpty()) throw ERecordModificato();
        c.controllo.setValue(0, "note", "Modificato da questa stazione");
        ctf::salva(db, c.controllo, c.lotti);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        // The delete needs this unit of work and its commit, since ctf::elimina takes no plain
        // connection here.
        UnitOfWork uow(db);
        ctf::elimina(uow, std::any_cast<CopiaControlloTF&>(copia).controllo);
        uow.commit();
    };
    // The lot identifies the row within the check, and the sample has a single one, 99001.
    r.cambiaRiga = toccaUnaRiga("id_controllo_tecnico", "articoli_controllati", "id_lotto_materiale");
    return r;
}

// The version is kept apart from the data because the guard of the save takes its address.
struct CopiaClasseNC {
    DatiAnagraficaNC dati;
    QVariant versione;
};

// A class with one code, saved and deleted as the register base does it
// (the version read before the class, the save's guard, the delete under
// the kind).
RigaConformita classeNonConformita() {
    namespace anc = anagraficaNC;
    RigaConformita r;
    r.tipo = anc::TipoClasseNC.nome();
    r.crea = [](Connection& db) {
        // The class comes first, as the code inserted after it names CONF-CL as its class.
        db.execScript("INSERT INTO classi_codici_non_conformita (codice_classe_nc, descrizione_classe_nc)"
                      " VALUES ('CONF-CL', 'Classe di prova');"
                      "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
                      " VALUES ('CONF-01', 'Difetto di prova', 'CONF-CL')");
        return Params{{"codice_classe_nc", QStringLiteral("CONF-CL")}};
    };
    r.carica = [](Connection& db, const Params& k) -> std::any {
        // A std::any holds copyable values, and a shared_ptr is one whatever the data inside
        // allows. It also gives the data and the version one fixed address for the save to point
        // at.
        auto c = std::make_shared<CopiaClasseNC>();
        const QString codice = k.valore("codice_classe_nc").toString();
        // If another station saves between the two reads, the copy pairs an older version with
        // newer data and the guard can notice. In the reverse order it would pair a current
        // version with old data and go unnoticed.
        c->versione = anc::TipoClasseNC.leggiVersione(db, codice);
        anc::carica(db, c->dati, codice);
        return c;
    };
    r.salva = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaClasseNC>&>(copia);
        if (c->dati.classe.isEmpty()) throw ERecordModificato();
        c->dati.classe.setValue(0, "descrizione_classe_nc", QStringLiteral("Modificata da questa stazione"));
        // The save is built anew on each call and bound to c->dati, which the local shared pointer
        // keeps alive until it has run.
        gestione::SalvataggioGestione s = anc::salvataggio(c->dati);
        DatiAnagraficaNC* d = &c->dati;
        // The guard is set before the save runs. It gets the code through a function, evaluated
        // when needed, and the version by address, so it works on the copy's own value.
        s.impostaGuardia(anc::TipoClasseNC, [d] { return QVariant(d->codiceClasseSalvato()); }, &c->versione);
        s.salva(db);
    };
    r.elimina = [](Connection& db, std::any& copia) {
        auto c = std::any_cast<std::shared_ptr<CopiaClasseNC>&>(copia);
        // The module's delete uses the unit of work of the locked document instead of opening
        // another, so the version check and the removal belong to one transaction.
        anc::TipoClasseNC.elimina(db, QStringLiteral("CONF-CL"), c->versione, [](const DocumentoBloccato& d) {
            anc::elimina(d.uow(), QStringLiteral("CONF-CL"));
        });
    };
    r.cambiaRiga = toccaUnaRiga("codice_classe_nc", "codifica_non_conformita", "codice_nc");
    return r;
}

}  // namespace

QList<RigaConformita> righeConformitaQualita() {
    return {rapportoNonConformita(), strumentoDiMisura(), obiettivoStrategico(), controlloTecnico(),
            classeNonConformita()};
}
