// The commands on a production job order beside its save and delete: the
// launch, the chart's dates, the reopening from the machine schedules and
// the recordings of the shop floor. None works on a copy of the job order.
#include "app/conformita/RigheConformita.h"
#include "planning/gantt/GanttCommesse.h"
#include "planning/schedulazione/SchedeMacchina.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/Staccati.h"
#include "shopfloor/avanzamento.h"

namespace {

QString codiceDi(const Params& k) { return Campo(k.valore("codice_commessa")).asString(); }

// The demonstration's job order of 5 VS-DN20 (the kind's own row), launched.
Params commessaLanciata(Connection& db) {
    const Params k = rigaConformitaDi(commesse::TipoCommessa).crea(db);
    staccati::lancia(db, codiceDi(k));
    return k;
}

// The ticket of the first phase that works (phase 0 is the launch's load).
QString primaBolla(Connection& db, const Params& k) {
    return db.scalar<QString>("SELECT codice_bolla_lavoro FROM bolle_di_lavoro WHERE codice_commessa = :c AND fase > 0"
                              " ORDER BY fase LIMIT 1",
                              {{"c", codiceDi(k)}});
}

RigaComando creaStaccati() {
    RigaComando r;
    r.comando = staccati::ComandoCreaStaccati.nome();
    r.senzaCopia = true;
    r.crea = [](Connection& db) { return rigaConformitaDi(commesse::TipoCommessa).crea(db); };
    r.carica = [](Connection&, const Params& k) -> std::any { return codiceDi(k); };
    r.esegui = [](Connection& db, std::any& codice) { staccati::lancia(db, std::any_cast<QString>(codice)); };
    return r;
}

// The chart read for the job order's days; a day more on its first ticket.
RigaComando dateSulGantt() {
    struct Copia {
        QString codice;
        gantt::DatiGantt dati;
    };
    RigaComando r;
    r.comando = gantt::ComandoDateSulGantt.nome();
    r.senzaCopia = true;
    r.crea = commessaLanciata;
    r.carica = [](Connection& db, const Params& k) -> std::any {
        return Copia{codiceDi(k), gantt::carica(db, QDate(2026, 2, 20))};
    };
    r.esegui = [](Connection& db, std::any& copia) {
        Copia& c = std::any_cast<Copia&>(copia);
        for (gantt::RigaGantt& riga : c.dati.righe)
            if (riga.codiceCommessa == c.codice) {
                riga.fineBolla = riga.fineBolla.addDays(1);
                break;
            }
        gantt::aggiornaDateCommessa(db, c.dati, c.codice);
    };
    return r;
}

RigaComando riapriDaSchede() {
    RigaComando r;
    r.comando = schedeMacchina::ComandoRiapriDaSchede.nome();
    r.senzaCopia = true;
    r.crea = [](Connection& db) {
        const Params k = commessaLanciata(db);
        db.exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = :c", {{"c", codiceDi(k)}});
        return k;
    };
    r.carica = [](Connection& db, const Params& k) -> std::any { return std::pair{codiceDi(k), primaBolla(db, k)}; };
    r.esegui = [](Connection& db, std::any& copia) {
        const auto& [commessa, bolla] = std::any_cast<std::pair<QString, QString>&>(copia);
        schedeMacchina::apriCommessa(db, commessa, bolla);
    };
    return r;
}

// Two good pieces on the first ticket, a morning of operator 1 on the bench.
avanzamento::Lavorazione unaLavorazione(Connection& db, const Params& k) {
    const avanzamento::Ticket t = avanzamento::leggiTicket(db, primaBolla(db, k));
    avanzamento::Lavorazione l;
    avanzamento::impostaTicket(l, t);
    l.tipo = avanzamento::tipoRegistrazione(1, t.generaSn, 0);
    l.risorsa = "BANCO01";
    l.operatori << avanzamento::Operatore{1, "Rossi", "Marco", "001", {}};
    l.inizio = QDateTime(QDate(2026, 3, 3), QTime(8, 0));
    l.fine = QDateTime(QDate(2026, 3, 3), QTime(12, 0));
    l.quantitaBuoni = "2";
    return l;
}

RigaComando registraLavorazione() {
    RigaComando r;
    r.comando = avanzamento::ComandoRegistraLavorazione.nome();
    r.senzaCopia = true;
    r.crea = commessaLanciata;
    r.carica = [](Connection& db, const Params& k) -> std::any { return unaLavorazione(db, k); };
    r.esegui = [](Connection& db, std::any& l) {
        avanzamento::salvaLavorazione(db, std::any_cast<avanzamento::Lavorazione&>(l));
    };
    return r;
}

RigaStato lavorazioneSuCommessaChiusa() {
    RigaStato s;
    s.tipo = commesse::TipoCommessa.nome();
    s.comando = avanzamento::ComandoRegistraLavorazione.nome();
    s.messaggio = avanzamento::ErroreCommessaChiusa;
    s.crea = [](Connection& db) {
        const Params k = commessaLanciata(db);
        db.exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = :c", {{"c", codiceDi(k)}});
        return k;
    };
    s.carica = [](Connection& db, const Params& k) -> std::any { return unaLavorazione(db, k); };
    s.esegui = [](Connection& db, std::any& l) {
        avanzamento::salvaLavorazione(db, std::any_cast<avanzamento::Lavorazione&>(l));
    };
    return s;
}

const RegistraRigheConformita registra(
    [] { return QList<RigaComando>{creaStaccati(), dateSulGantt(), riapriDaSchede(), registraLavorazione()}; },
    [] { return QList<RigaStato>{lavorazioneSuCommessaChiusa()}; });

}  // namespace
