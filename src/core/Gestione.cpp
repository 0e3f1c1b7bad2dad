/*
 * Works out what a management form may do in each state and carries its save and delete to the
 * database. A save is a list of parts, each a bundle of optional callbacks; the factories here
 * build parts from row sets and link sets, and SalvataggioGestione runs them in one unit of work.
 * Control passes from validation to key assignment, then to the writes in list order, and hooks on
 * the unit later confirm or restore the parts. The parts share one map of record keys, passed by
 * reference, so a key drawn by one part reaches those written after it.
 */
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include <QRegularExpression>

namespace gestione {

PulsantiGestione pulsantiPerStato(TFormGestioneStato stato, std::optional<int> righeRegistro) {
    PulsantiGestione p;
    switch (stato) {
    case fgInactive:
        // All five optionals stay empty, so a form not yet set up leaves its toolbar as it is.
        break;
    case fgIniziale:
        p.nuovo = true;
        p.salva = false;
        p.annulla = false;
        // Three rows give true and zero rows false; without a count the optional stays empty.
        if (righeRegistro) p.elimina = *righeRegistro > 0;
        p.esci = true;
        break;
    case fgAfterInsert:
        p.nuovo = false;
        p.salva = false;
        p.annulla = true;
        p.elimina = false;
        p.esci = true;
        break;
    case fgInEdit:
        // "&Nuovo" stays available with unsaved changes: it asks whether to
        // save them first (a disabled button could never ask).
        p.nuovo = true;
        p.salva = true;
        p.annulla = true;
        p.elimina = false;
        p.esci = true;
        break;
    }
    return p;
}

bool caricamentoAmmesso(TFormGestioneStato stato) { return stato == fgIniziale || stato == fgInEdit; }

// Asking twice for the same state changes nothing, as long as the caller keeps `marcata` in step.
// "STELLA *" unmarked and modified becomes "STELLA * *"; marked and no longer modified, it goes
// back to "STELLA *".
QString didascaliaConMarcatore(const QString& didascalia, bool modificati, bool marcata) {
    if (modificati && !marcata) return didascalia + MarcatoreModifiche;
    // The suffix is tested even when `marcata` is true, because chopped would otherwise cut two
    // characters of real text from a caption that was replaced meanwhile.
    if (!modificati && marcata && didascalia.endsWith(MarcatoreModifiche))
        return didascalia.chopped(MarcatoreModifiche.size());
    return didascalia;
}

QString didascaliaConMarcatore(const QString& didascalia, bool modificati) {
    return didascaliaConMarcatore(didascalia, modificati, didascalia.endsWith(MarcatoreModifiche));
}

QString testoConferma(int operazione, const QString& didascalia, bool marcata) {
    const QString testo = operazione == ConfermaEliminazione ? QStringLiteral("Eliminare \r")
                                                             : QStringLiteral("Salvare i dati Modificati per \r");
    return testo + didascaliaConMarcatore(didascalia, false, marcata) + QLatin1Char('?');
}

QString testoConferma(int operazione, const QString& didascalia) {
    return testoConferma(operazione, didascalia, didascalia.endsWith(MarcatoreModifiche));
}

// The comparison is made on trimmed text, so the number 999999999 and a padded string both count
// as the placeholder. A null key does not.
bool eProvvisoria(const QVariant& chiave) {
    return !chiave.isNull() && chiave.toString().trimmed() == ChiaveProvvisoria;
}

QVariantMap sostituzioniPer(const ColonneChiave& colonne, const ChiaviRecord& chiavi) {
    if (colonne.isEmpty()) return chiavi;
    QVariantMap s;
    // A key the record lacks is left out rather than inserted as null. With {"articolo",
    // "codice_articolo"} and codice_articolo = 120 the result is articolo = 120.
    for (auto it = colonne.cbegin(); it != colonne.cend(); ++it)
        if (chiavi.contains(it.value())) s.insert(it.key(), chiavi.value(it.value()));
    return s;
}

ParteSalvataggio parteRowSet(const QString& nome, RowSet* righe, const UpdateSql& sql, const ColonneChiave& colonne) {
    ParteSalvataggio p;
    p.nome = nome;
    // The callbacks hold the bare `righe` pointer, so the row set must outlive the part and its
    // copies, including those kept by a unit of work's hooks. The statements and the column map
    // are copied.
    p.scrivi = [righe, sql, colonne](UnitOfWork& uow, ChiaviRecord& chiavi) {
        if (!righe->hasPendingUpdates()) return;
        // Keys the rows have no column for (a revision drawn for another
        // part) are not theirs to take.
        QVariantMap sostituzioni;
        const QVariantMap perColonna = sostituzioniPer(colonne, chiavi);
        for (auto it = perColonna.cbegin(); it != perColonna.cend(); ++it)
            if (righe->indexOf(it.key()) >= 0) sostituzioni.insert(it.key(), it.value());
        righe->applyUpdates(uow.db(), sql, sostituzioni);
    };
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    p.modificata = [righe] { return righe->hasPendingUpdates(); };
    return p;
}

// Each key becomes a parameter under its own column name, so the statement's placeholders must be
// spelled like the record's keys.
std::function<void(UnitOfWork&, const ChiaviRecord&)> eliminazioneSql(TestoSql sql) {
    return [sql](UnitOfWork& uow, const ChiaviRecord& chiavi) {
        Params p;
        for (auto it = chiavi.cbegin(); it != chiavi.cend(); ++it) p.set(it.key(), it.value());
        uow.db().exec(sql, p);
    };
}

QVariantList valoriColonna(const RowSet& righe, const QString& colonna) {
    QVariantList valori;
    for (int i = 0; i < righe.rowCount(); ++i) valori << righe.value(i, colonna);
    return valori;
}

// Repeated values are reported once: read {1, 2, 3} and current {2, 3, 3, 4, 4} give 4 as added
// and 1 as removed. Order and repetitions alone make no difference.
DifferenzaLegami differenzaLegami(const QVariantList& letti, const QVariantList& correnti) {
    // Values are compared typed: a code read back from the server is the same
    // code as the one dropped in, whatever QVariant type carries it.
    auto contiene = [](const QVariantList& l, const QVariant& v) {
        for (const QVariant& x : l)
            if (valori::uguali(x, v)) return true;
        return false;
    };
    DifferenzaLegami d;
    for (const QVariant& v : correnti)
        if (!contiene(letti, v) && !contiene(d.aggiunti, v)) d.aggiunti << v;
    for (const QVariant& v : letti)
        if (!contiene(correnti, v) && !contiene(d.tolti, v)) d.tolti << v;
    return d;
}

// The callbacks copy `legami`, but `letti` is a shared pointer, so all copies compare with the
// same baseline. The difference is worked out again at each call and follows the rows as they are
// then.
ParteSalvataggio parteLegami(const QString& nome, const LegamiRecord& legami) {
    ParteSalvataggio p;
    p.nome = nome;
    p.modificata = [legami] {
        const DifferenzaLegami d = differenzaLegami(*legami.letti, valoriColonna(*legami.righe, legami.colonna));
        return !d.aggiunti.isEmpty() || !d.tolti.isEmpty();
    };
    p.scrivi = [legami](UnitOfWork& uow, ChiaviRecord& chiavi) {
        const DifferenzaLegami d = differenzaLegami(*legami.letti, valoriColonna(*legami.righe, legami.colonna));
        for (const QVariant& v : d.tolti) legami.scollega(uow, v, chiavi);
        for (const QVariant& v : d.aggiunti) legami.collega(uow, v, chiavi);
    };
    p.conferma = [legami] {
        legami.righe->commitUpdates();
        // Moves the baseline to what was just saved; without it the next save would find the same
        // difference and link or unlink the same values again.
        legami.ricordaLetti();
    };
    p.annulla = [legami] { legami.righe->cancelUpdates(); };
    return p;
}

bool erroreEliminazioneSilenzioso(const EDatabaseError& e) {
    // 23503 foreign_key_violation: the record is still in use elsewhere.
    return e.sqlState() == QLatin1String("23503");
}

namespace {
// Names reserved for the guard's two parts. Since aggiungi replaces by name, a form's part with
// one of these names would take the guard's place.
const QString ParteBlocco = QStringLiteral("blocco");
const QString ParteVersione = QStringLiteral("versione");
}  // namespace

void SalvataggioGestione::aggiungi(ParteSalvataggio parte) {
    for (ParteSalvataggio& p : parti_) {
        if (p.nome == parte.nome) {
            // The replacement keeps the old position, because position decides the write order and
            // which drawn keys a part can already see.
            p = std::move(parte);
            return;
        }
    }
    parti_.append(std::move(parte));
}

void SalvataggioGestione::rimuovi(const QString& nome) {
    parti_.removeIf([&](const ParteSalvataggio& p) { return p.nome == nome; });
}

void SalvataggioGestione::impostaChiave(const QString& campoChiave, std::function<QVariant()> chiaveCorrente,
                                        std::function<QVariant(UnitOfWork&)> nuovaChiave) {
    campoChiave_ = campoChiave;
    // The guard has its own copy of the column name. Updating it here lets the key and the guard
    // be set in either order.
    if (guardia_) guardia_->campoChiave = campoChiave;
    chiaveCorrente_ = std::move(chiaveCorrente);
    nuovaChiave_ = std::move(nuovaChiave);
}

void SalvataggioGestione::aggiungiChiave(const QString& campo, std::function<QVariant()> valoreCorrente) {
    altreChiavi_.append({campo, std::move(valoreCorrente)});
}

// The parts keep the address of `tipo` and the `versione` pointer, so both objects must live as
// long as any copy of these parts.
void SalvataggioGestione::impostaGuardia(const TipoDocumento& tipo, std::function<QVariant()> chiaveLetta,
                                         QVariant* versione) {
    auto guardia = std::make_shared<Guardia>(Guardia{&tipo, std::move(chiaveLetta), versione, campoChiave_});
    guardia_ = guardia;
    // Taking out an earlier pair first means a second call leaves one lock and one version part,
    // not two of each.
    rimuovi(ParteBlocco);
    rimuovi(ParteVersione);
    ParteSalvataggio blocco;
    blocco.nome = ParteBlocco;
    blocco.scrivi = [guardia](UnitOfWork& uow, ChiaviRecord&) { guardia->blocca(uow.db(), false); };
    // In front of all parts present, so the stored record is locked and compared before they
    // write.
    parti_.prepend(std::move(blocco));
    ParteSalvataggio letta;
    letta.nome = ParteVersione;
    // Carries the version from scrivi to conferma. Until the commit `*versione` keeps the old
    // value, which is still the right one to compare with after a rollback.
    auto scritta = std::make_shared<QVariant>();
    letta.scrivi = [guardia, scritta](UnitOfWork& uow, ChiaviRecord& chiavi) {
        *scritta = guardia->tipo->leggiVersione(uow.db(), chiavi.value(guardia->campoChiave));
    };
    // The copy keeps the version it wrote only once the write is in.
    letta.conferma = [versione, scritta] { *versione = *scritta; };
    parti_.append(std::move(letta));
}

void SalvataggioGestione::Guardia::blocca(Connection& db, bool eliminazione) const {
    const QVariant letta = chiaveLetta();
    if (Campo(letta).asString().isEmpty()) return;
    if (eliminazione) tipo->bloccaPerEliminare(db, letta, *versione);
    else tipo->bloccaPerSalvare(db, letta, *versione);
}

// The callbacks are asked anew at each call. A further key with the same column name as the main
// one would replace it.
ChiaviRecord SalvataggioGestione::chiavi() const {
    ChiaviRecord k;
    if (!campoChiave_.isEmpty() && chiaveCorrente_) k.insert(campoChiave_, chiaveCorrente_());
    for (const auto& [campo, valore] : altreChiavi_) k.insert(campo, valore());
    return k;
}

void SalvataggioGestione::valida() const {
    for (const ParteSalvataggio& p : parti_)
        if (p.valida) p.valida();
}

// Parts without `modificata` do not count here, though a save writes them; so the guard's parts
// never make a form look changed.
bool SalvataggioGestione::modificato() const {
    for (const ParteSalvataggio& p : parti_)
        if (p.modificata && p.modificata()) return true;
    return false;
}

QVariant SalvataggioGestione::salva(Connection& db) {
    UnitOfWork uow(db);
    // If this throws, commit is not reached and the unit ends through the seAnnullata hook that
    // scrivi registered.
    const QVariant chiave = scrivi(uow);
    uow.commit();
    return chiave;
}

QVariant SalvataggioGestione::scrivi(UnitOfWork& uow) {
    valida();
    // Whatever ends the unit without a commit puts every part back, those
    // not written too: a part may have drawn a key into its rows.
    uow.seAnnullata([parti = parti_] {
        for (const ParteSalvataggio& p : parti)
            if (p.ripristina) p.ripristina();
    });
    ChiaviRecord chiavi = this->chiavi();
    QVariant chiave = chiavi.value(campoChiave_);
    if (eProvvisoria(chiave)) {
        if (!nuovaChiave_) throw EKvaError(QStringLiteral("Nessuna numerazione per il nuovo record"));
        // Drawn within the same unit as the writes. If the header holds 999999999 and this returns
        // 1204, the parts see 1204 in `chiavi`.
        chiave = nuovaChiave_(uow);
        if (chiave.isNull() || eProvvisoria(chiave))
            throw EKvaError(QStringLiteral("Numerazione del nuovo record non riuscita"));
    }
    if (!campoChiave_.isEmpty()) chiavi.insert(campoChiave_, chiave);
    QList<ParteSalvataggio> scritte;
    const auto scriviParte = [&](const ParteSalvataggio& p) {
        // A part without changes is left alone: rewriting it would undo
        // what another session did to the same rows meanwhile.
        if (p.modificata && !p.modificata()) return;
        if (p.scrivi) p.scrivi(uow, chiavi);
        scritte << p;
    };
    // The guard's version is read once every part is written, parts added
    // after the guard (pages, frames) included.
    const auto versione = [&](const ParteSalvataggio& p) { return guardia_ && p.nome == ParteVersione; };
    for (const ParteSalvataggio& p : parti_)
        if (!versione(p)) scriviParte(p);
    for (const ParteSalvataggio& p : parti_)
        if (versione(p)) scriviParte(p);
    // Once the rows are in the database the caches follow, placeholders
    // replaced, so a second save writes nothing twice.
    uow.alCommit([scritte] {
        for (const ParteSalvataggio& p : scritte)
            if (p.conferma) p.conferma();
    });
    // Kept as a copy because chiavi() asks only the form's callbacks and would miss keys drawn by
    // the parts.
    chiaviSalvate_ = chiavi;
    return chiave;
}

void SalvataggioGestione::annulla() {
    for (const ParteSalvataggio& p : parti_)
        if (p.annulla) p.annulla();
}

// Going backwards removes the pages' rows before the header they refer to, which a foreign key
// would otherwise hold back. The keys are constant here: a part cannot pass anything on to the
// next.
void SalvataggioGestione::eliminaParti(UnitOfWork& uow) const {
    const ChiaviRecord k = chiavi();
    for (auto it = parti_.crbegin(); it != parti_.crend(); ++it)
        if (it->elimina) it->elimina(uow, k);
}

EsitoEliminazione SalvataggioGestione::elimina(Connection& db) {
    try {
        // Declared inside the try, so the unit has already ended without a commit when the handler
        // runs. The commit is inside too, so a violation reported only at that point is treated
        // alike.
        UnitOfWork uow(db);
        if (guardia_) guardia_->blocca(db, true);
        eliminaParti(uow);
        uow.commit();
    } catch (const EDatabaseError& e) {
        if (!erroreEliminazioneSilenzioso(e)) throw;
        return EsitoEliminazione::Trattenuto;
    }
    return EsitoEliminazione::Eliminato;
}

QList<LegameFiltro> legamiFiltri(const QString& filtersFormLink) {
    QList<LegameFiltro> legami;
    // "\r\n" comes first in the alternatives so that a Windows line end counts as one break.
    const QStringList righe = filtersFormLink.split(QRegularExpression("\\r\\n|\\r|\\n"));
    for (const QString& riga : righe) {
        if (riga.trimmed().isEmpty()) continue;
        const qsizetype due = riga.indexOf(':');
        // Only the first colon separates: "cliente: a:b" gives "cliente" and "a:b". Without a
        // colon `due` is -1, and mid(0) takes the whole line as the parameter.
        legami.append({due < 0 ? QString() : riga.left(due).trimmed(), riga.mid(due + 1).trimmed()});
    }
    return legami;
}

}  // namespace gestione
