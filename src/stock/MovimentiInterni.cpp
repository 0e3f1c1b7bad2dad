/*
 * Takes manual stock movements from the entered line to the stored rows and back. controllaRiga()
 * checks an entry, aggiungiRiga() puts it with its costs into an in-memory RowSet laid out by
 * righeVuote(), and salva() writes header and rows in one unit of work through the movimenti
 * functions. carica() goes the other way and folds the two rows of a transfer into one. The
 * version travels in Testata and is handed to TipoMovimentoManuale when saving or deleting.
 * salva() doesn't call controllaRiga(): it checks the warehouses and refuses rows whose causal has
 * no kind.
 */
#include "stock/MovimentiInterni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <array>

namespace movimenti_interni {

// The save deletes the stored lines and writes them again from the window's
// copy: a copy older than the lines would put back what another station
// corrected, so the version covers them too.
const TipoDocumento TipoMovimentoManuale({
    .nome = QStringLiteral("Movimento manuale di magazzino"),
    .tabella = "movimenti_interni",
    .chiave = {"id_movimento_interno"},
    .versione = "versione_movimento_interno(d.id_movimento_interno)",
});

namespace {

// The order is that of valori in scriviCostiMovInterni(), which pairs the two by index: moving a
// name here would file a cost under another column.
const std::array<const char*, 8> CampiCostoMovInterni = {
    "costo_ultimo_mp",   "costo_ultimo_mo",   "costo_ultimo_oh_fisso",   "costo_ultimo_oh_variabile",
    "costo_standard_mp", "costo_standard_mo", "costo_standard_oh_fisso", "costo_standard_oh_variabile"};

QVariant decimaleMovInterni(const Decimal& d) { return QVariant::fromValue(d); }

// Null for an empty text, the text otherwise.
QVariant testoOpzionaleMovInterni(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Throws on a false condition, so in a run of checks the first one that fails decides the message.
void richiediMovInterni(bool condizione, const char* messaggio) {
    if (!condizione) throw EKvaValidation(QString::fromUtf8(messaggio));
}

void controllaTracciabileMovInterni(Connection& db, const VoceRiga& v) {
    if (!v.tracciabile) return;
    richiediMovInterni(!v.sn.isEmpty() || !v.lotto.isEmpty(),
                       "Errore: inserire SN o lotto per il codice articolo selezionato");
    // With a lot given the SN isn't looked up; past this point the line has an SN and no lot.
    if (v.sn.isEmpty() || !v.lotto.isEmpty()) return;
    richiediMovInterni(!v.codiceArticolo.isEmpty(), "Errore: inserire il codice articolo per L'SN selezionato");
    // An SN that isn't a whole number becomes NULL in interoOpzionale(), and a comparison with
    // NULL matches no row: "12A" therefore ends in the message that article and SN don't agree.
    const RowSet sn = db.query("SELECT consegnato FROM sn WHERE codice_articolo = :a AND sn = :sn",
                               {{"a", v.codiceArticolo}, {"sn", interoOpzionale(v.sn)}});
    richiediMovInterni(!sn.isEmpty(), "Errore: codice articolo e SN non congrui");
    richiediMovInterni(!sn.at(0, "consegnato").asBoolean(), "Errore: SN già consegnato");
}

Decimal costoMovInterni(const RowSet& righe, int r, const char* campo) {
    const QVariant v = righe.value(r, QString::fromLatin1(campo));
    return v.isNull() ? Decimal(0) : Campo(v).asDecimal();
}

// Costs come from the window row, not from costi_x_articolo: saving a loaded movement again writes
// the costs it was stored with, even if the article's have changed since, unless aggiungiRiga()
// has rewritten the row.
movimenti::Costi costiRigaMovInterni(const RowSet& righe, int r) {
    movimenti::Costi c;
    c.ultimoMp = costoMovInterni(righe, r, "costo_ultimo_mp");
    c.ultimoMo = costoMovInterni(righe, r, "costo_ultimo_mo");
    c.ultimoOhFisso = costoMovInterni(righe, r, "costo_ultimo_oh_fisso");
    c.ultimoOhVariabile = costoMovInterni(righe, r, "costo_ultimo_oh_variabile");
    c.standardMp = costoMovInterni(righe, r, "costo_standard_mp");
    c.standardMo = costoMovInterni(righe, r, "costo_standard_mo");
    c.standardOhFisso = costoMovInterni(righe, r, "costo_standard_oh_fisso");
    c.standardOhVariabile = costoMovInterni(righe, r, "costo_standard_oh_variabile");
    return c;
}

void scriviCostiMovInterni(RowSet& righe, int r, const movimenti::Costi& c) {
    const std::array<const Decimal*, 8> valori = {&c.ultimoMp,          &c.ultimoMo,           &c.ultimoOhFisso,
                                                  &c.ultimoOhVariabile, &c.standardMp,         &c.standardMo,
                                                  &c.standardOhFisso,   &c.standardOhVariabile};
    for (size_t i = 0; i < valori.size(); ++i)
        righe.setValue(r, QString::fromLatin1(CampiCostoMovInterni[i]), decimaleMovInterni(*valori[i]));
}

// The movement of window row `r` as the header gives it; the quantity still unsigned.
movimenti::RigaMovimento rigaMovimentoMovInterni(const Testata& t, const RowSet& righe, int r, int numero) {
    movimenti::RigaMovimento m;
    m.codiceArticolo = righe.at(r, "codice_articolo").asString();
    m.revisioneArticolo = righe.value(r, "revisione_articolo");
    // Date, causal, header id and operator are taken from the header for each row; the window
    // columns of the same names are ignored.
    m.dataEOra = t.dataEOra;
    m.codiceCausale = t.causale.codice;
    m.codiceMagazzino = righe.at(r, "codice_magazzino").asString();
    m.quantita = righe.at(r, "quantita_movimento").asDecimal();
    m.idMovimentoInterno = t.idMovimento;
    m.rigaDocumento = numero;
    m.idLottoMateriale = righe.value(r, "id_lotto_materiale");
    m.sn = righe.value(r, "sn");
    m.fase = righe.value(r, "fase");
    m.codiceCommessa = righe.value(r, "codice_commessa");
    m.idOperatore = t.idOperatore;
    m.codiceSoggetto = righe.value(r, "codice_soggetto");
    m.costi = costiRigaMovInterni(righe, r);
    return m;
}

void scriviRigaMovInterni(Connection& db, const Testata& t, const RowSet& righe, int r, int numero) {
    movimenti::RigaMovimento m = rigaMovimentoMovInterni(t, righe, r, numero);
    switch (t.causale.tipo) {
    case TipoCausale::Carico:
    case TipoCausale::Scarico:
        // The window's quantity carries no direction, so the causal gives the sign here: 5 becomes
        // -5 for a Scarico.
        m.quantita = movimenti::quantitaConSegno(t.causale.tipo, m.quantita);
        movimenti::inserisciMovimento(db, m);
        break;
    case TipoCausale::Trasferimento:
        // No sign is set here, because inserisciTrasferimento() takes the absolute value and signs
        // both rows itself.
        movimenti::inserisciTrasferimento(db, m, righe.at(r, "magazzino_destinazione").asString());
        break;
    case TipoCausale::Nessuno:
        // Without a kind there is no direction to write, so the save stops before its commit.
        throw EKvaValidation(QStringLiteral("Inserire la causale del movimento"));
    }
}

}  // namespace

Causale leggiCausale(Connection& db, const QString& codice) {
    // An empty or unknown code returns this value with codice still empty, which is what
    // controllaRiga() tests to see whether a causal has been chosen.
    Causale c;
    if (codice.isEmpty()) return c;
    const RowSet r = db.query("SELECT codice_causale, descrizione_causale, carico_scarico, contropartita"
                              " FROM causali WHERE codice_causale = :c",
                              {{"c", codice}});
    if (r.isEmpty()) return c;
    c.codice = r.at(0, "codice_causale").asString();
    c.descrizione = r.at(0, "descrizione_causale").asString();
    c.tipo = movimenti::tipoCausale(r.at(0, "carico_scarico").asString(), r.at(0, "contropartita").asBoolean());
    return c;
}

// Checks that need only the entry come first, those that query the database last. The destination
// warehouse is demanded, and compared with the source, for transfers alone.
void controllaRiga(Connection& db, const Testata& t, const VoceRiga& v) {
    const bool trasferimento = t.causale.tipo == TipoCausale::Trasferimento;
    richiediMovInterni(!t.causale.codice.isEmpty(), "Inserire la causale del movimento");
    richiediMovInterni(!t.idOperatore.isNull(), "Inserire l' operatore che sta effettuando il movimento");
    richiediMovInterni(t.dataEOra.isValid(), "Inserire la data del movimento");
    richiediMovInterni(!v.dalMagazzino.isEmpty(),
                       "Inserire il magazzino di provenienza che sta effettuando il movimento");
    richiediMovInterni(!trasferimento || !v.alMagazzino.isEmpty(),
                       "Inserire il magazzino di destinazione che sta effettuando il movimento");
    richiediMovInterni(!trasferimento || v.dalMagazzino != v.alMagazzino,
                       "Il magazzino di provenienza non può essere uguale a quello di destinazione");
    richiediMovInterni(!v.codiceABarre.isEmpty() || !v.codiceArticolo.isEmpty(),
                       "Leggere il codice a barre o inserire il codice articolo");
    // Zero alone is refused: a negative quantity passes, and its sign is dropped when the row is
    // written.
    richiediMovInterni(!v.quantita.isZero(), "La quantità dell'articolo da movimentare non può essere nulla");
    // A revision is required just for articles with rows in distinta_base. When only the barcode
    // is given there is no article code to look up, and the check is skipped.
    if (v.revisione.isNull() && !v.codiceArticolo.isEmpty()) {
        const bool conDistinta = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM distinta_base WHERE codice_articolo = :a)", {{"a", v.codiceArticolo}});
        richiediMovInterni(!conDistinta, "Errore: inserire la revisione dell'articolo");
    }
    controllaTracciabileMovInterni(db, v);
}

Articolo leggiArticolo(Connection& db, const QString& codice) {
    Articolo a;
    // The LEFT JOINs keep an article that lacks a unit or a class, and the coalesce reads its
    // missing flags as false.
    const RowSet r = db.query(
        "SELECT descrizione_articolo, a.codice_unita_misura, coalesce(c.tracciabile, false) AS tracciabile,"
        " coalesce(u.divisibile, false) AS divisibile, coalesce(c.genera_sn, false) AS genera_sn,"
        " a.magazzino_destinazione, coalesce(a.quantita_minima, 0) AS quantita_minima"
        " FROM articoli a LEFT JOIN unita_misura u USING (codice_unita_misura)"
        " LEFT JOIN classi_articolo c USING (codice_classe_articolo) WHERE a.codice_articolo = :a",
        {{"a", codice}});
    if (r.isEmpty()) return a;
    // Set only once a row has come back, so a caller can tell an unknown code from an article with
    // empty fields.
    a.trovato = true;
    a.descrizione = r.at(0, "descrizione_articolo").asString();
    a.unitaMisura = r.at(0, "codice_unita_misura").asString();
    a.tracciabile = r.at(0, "tracciabile").asBoolean();
    a.divisibile = r.at(0, "divisibile").asBoolean();
    a.generaSn = r.at(0, "genera_sn").asBoolean();
    a.magazzinoDestinazione = r.at(0, "magazzino_destinazione").asString();
    a.quantitaMinima = r.at(0, "quantita_minima").asDecimal();
    return a;
}

// Highest revision first. An empty list means no rows in distinta_base, the case in which
// controllaRiga() lets the revision be missing.
QList<int> revisioniArticolo(Connection& db, const QString& codice) {
    const RowSet r = db.query("SELECT DISTINCT revisione_articolo FROM distinta_base WHERE codice_articolo = :a"
                              " ORDER BY revisione_articolo DESC",
                              {{"a", codice}});
    QList<int> out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.at(i, "revisione_articolo").asInteger();
    return out;
}

QVariant operatoreUtente(Connection& db) {
    // current_user is the database role in force on the connection, so nome_utente must match that
    // role for an operator to be found.
    return db.scalarValue("SELECT id_operatore FROM utenti_software WHERE nome_utente = current_user");
}

RowSet righeVuote() {
    // These names are a contract: carica() copies its query's columns here by name, and
    // aggiungiRiga(), controllaMagazzini() and the save use the same ones. A column added to that
    // query belongs here too. magazzino_destinazione and controllo aren't in the query and are
    // filled in separately.
    std::vector<RowSet::Colonna> colonne;
    for (const char* n : {"codice_articolo", "revisione_articolo", "data_e_ora", "codice_causale", "codice_magazzino",
                          "magazzino_destinazione", "quantita_movimento", "id_movimento_interno", "codice_commessa",
                          "id_lotto_materiale", "sn", "id_operatore"})
        colonne.push_back({QString::fromLatin1(n)});
    for (const char* n : CampiCostoMovInterni) colonne.push_back({QString::fromLatin1(n)});
    for (const char* n : {"descrizione_articolo", "codice_unita_misura", "riga_documento", "fase", "codice_soggetto",
                          "valore", "controllo"})
        colonne.push_back({QString::fromLatin1(n)});
    return RowSet(std::move(colonne));
}

int aggiungiRiga(Connection& db, RowSet& righe, int riga, const Testata& t, const VoceRiga& v,
                 const QString& descrizione, const QString& unitaMisura) {
    // Read before the RowSet is touched, so a failing query leaves no half-filled row. Rewriting
    // an existing row also refreshes its costs.
    const movimenti::Costi costi = movimenti::leggiCosti(db, v.codiceArticolo, v.revisione);
    // A negative riga appends, another value overwrites that row; columns not set below, such as
    // fase and codice_commessa, then keep what they held.
    const int r = riga < 0 ? righe.appendRow() : riga;
    righe.setValue(r, "codice_articolo", v.codiceArticolo);
    righe.setValue(r, "descrizione_articolo", descrizione);
    righe.setValue(r, "revisione_articolo", v.revisione);
    righe.setValue(r, "codice_causale", t.causale.codice);
    righe.setValue(r, "codice_magazzino", v.dalMagazzino);
    righe.setValue(r, "codice_unita_misura", unitaMisura);
    const bool trasferimento = t.causale.tipo == TipoCausale::Trasferimento;
    // For other kinds the destination is cleared, so a row first entered as a transfer keeps no
    // stale warehouse.
    righe.setValue(r, "magazzino_destinazione", trasferimento ? testoOpzionaleMovInterni(v.alMagazzino) : QVariant());
    righe.setValue(r, "quantita_movimento", decimaleMovInterni(v.quantita));
    righe.setValue(r, "valore", decimaleMovInterni(v.quantita.abs()));
    righe.setValue(r, "id_lotto_materiale", interoOpzionale(v.lotto));
    righe.setValue(r, "sn", interoOpzionale(v.sn));
    righe.setValue(r, "id_operatore", t.idOperatore);
    // 0 means not checked yet; controllaMagazzini() turns it into 1 or 2.
    righe.setValue(r, "controllo", 0);
    scriviCostiMovInterni(righe, r, costi);
    return r;
}

bool controllaMagazzini(RowSet& righe, TipoCausale tipo) {
    bool tutteGiuste = true;
    // The loop doesn't stop at the first wrong row, so each one gets its mark: 1 for right, 2 for
    // wrong. A set with no rows gives true.
    for (int r = 0; r < righe.rowCount(); ++r) {
        const bool giusta = !righe.at(r, "codice_magazzino").asString().isEmpty() &&
                            (tipo != TipoCausale::Trasferimento ||
                             !righe.at(r, "magazzino_destinazione").asString().isEmpty());
        righe.setValue(r, "controllo", giusta ? 1 : 2);
        tutteGiuste = tutteGiuste && giusta;
    }
    return tutteGiuste;
}

int salva(Connection& db, Testata& testata, RowSet& righe) {
    // Runs before the unit of work opens, and the marks stay on righe even when the save is
    // refused.
    if (!controllaMagazzini(righe, testata.causale.tipo))
        throw EKvaValidation(QStringLiteral("Errore: Magazzini errati"));
    // The work is done on a copy: if something throws before the commit, the caller's Testata
    // keeps its old id, version and salvata, and a retry of a new movement asks for a new header
    // instead of updating one that was never committed.
    Testata t = testata;
    UnitOfWork uow(db);
    if (t.salvata) {
        // Comes before the first write, because the stored lines are deleted just below and the
        // version is what tells whether they are still those the window loaded.
        TipoMovimentoManuale.bloccaPerSalvare(db, QVariant(t.idMovimento), t.versione);
        movimenti::aggiornaTestata(db, t.idMovimento, t.dataEOra, t.note, true);
        movimenti::eliminaMovimentiTestata(db, t.idMovimento);
    } else {
        t.idMovimento = movimenti::nuovaTestata(db);
        movimenti::aggiornaTestata(db, t.idMovimento, t.dataEOra, t.note, true);
    }
    // Lines are numbered afresh from 1 in window order at each save, whatever riga_documento they
    // were loaded with.
    for (int r = 0; r < righe.rowCount(); ++r) scriviRigaMovInterni(db, t, righe, r, r + 1);
    // Read once the rows are written, because the version covers them: an earlier reading would
    // already be out of date at the next save.
    t.versione = TipoMovimentoManuale.leggiVersione(db, QVariant(t.idMovimento)).toString();
    uow.commit();
    t.salvata = true;
    testata = t;
    return t.idMovimento;
}

int elimina(Connection& db, const Testata& testata) {
    UnitOfWork uow(db);
    TipoMovimentoManuale.bloccaPerEliminare(db, QVariant(testata.idMovimento), testata.versione);
    movimenti::eliminaTestata(db, testata.idMovimento);
    // max() over no rows gives NULL, hence the 0 below. The result is the highest manual id left,
    // not the neighbour of the deleted one: with 7, 10 and 12 stored, deleting 7 gives 12.
    const QVariant ultimo =
        db.scalarValue("SELECT max(id_movimento_interno) FROM movimenti_interni WHERE movimento_manuale = true");
    uow.commit();
    return ultimo.isNull() ? 0 : Campo(ultimo).asInteger();
}

Movimento carica(Connection& db, int idMovimento) {
    Movimento m;
    m.righe = righeVuote();
    const RowSet testata = db.query(SqlDinamico(QStringLiteral("SELECT m.data_e_ora, m.note, %1"
                                    " FROM movimenti_interni m"
                                    " WHERE m.id_movimento_interno = :id")
                                        .arg(TipoMovimentoManuale.colonnaVersione("m"))),
                                    {{"id", idMovimento}});
    m.testata.idMovimento = idMovimento;
    m.testata.salvata = !testata.isEmpty();
    if (m.testata.salvata) m.testata.versione = testata.at(0, "versione").asString();
    // The loop below depends on this order. The two rows of a transfer agree on each sort key but
    // the last, so they come out next to each other, and the quantity puts the minus row before
    // the plus one.
    const RowSet mov = db.query(
        "SELECT m.codice_articolo, m.revisione_articolo, m.data_e_ora, m.codice_causale, m.codice_magazzino,"
        " m.quantita_movimento, m.id_movimento_interno, m.codice_commessa, m.id_lotto_materiale, m.sn,"
        " m.id_operatore, m.costo_ultimo_mp, m.costo_ultimo_mo, m.costo_ultimo_oh_fisso,"
        " m.costo_ultimo_oh_variabile, m.costo_standard_mp, m.costo_standard_mo, m.costo_standard_oh_fisso,"
        " m.costo_standard_oh_variabile, a.descrizione_articolo, a.codice_unita_misura, m.riga_documento,"
        " m.fase, m.codice_soggetto, abs(m.quantita_movimento) AS valore"
        " FROM movimenti_magazzino m JOIN articoli a USING (codice_articolo)"
        " WHERE m.id_movimento_interno = :id"
        " ORDER BY m.codice_articolo, m.revisione_articolo, m.id_lotto_materiale, m.sn, m.riga_documento,"
        " m.quantita_movimento",
        {{"id", idMovimento}});
    if (mov.isEmpty()) return m;
    m.testata.note = testata.at(0, "note").asString();
    // Causal, operator and date can be taken from the first movement, since salva() writes the
    // same ones on each row of a header.
    m.testata.causale = leggiCausale(db, mov.at(0, "codice_causale").asString());
    m.testata.idOperatore = mov.value(0, "id_operatore");
    m.testata.dataEOra = mov.at(0, "data_e_ora").asDateTime();
    const bool carico = m.testata.causale.tipo == TipoCausale::Carico;
    const bool trasferimento = m.testata.causale.tipo == TipoCausale::Trasferimento;
    QVariant rigaRicordata;
    for (int i = 0; i < mov.rowCount(); ++i) {
        Decimal q = mov.at(i, "quantita_movimento").asDecimal();
        // A load of 5 is stored as 5 and becomes -5 here, so that for loads, unloads and transfer
        // sources alike a negative q means a new window row, which then shows 5.
        if (carico) q = -q;
        if (q < Decimal(0)) {
            const int r = m.righe.appendRow();
            for (int c = 0; c < mov.columnCount(); ++c) m.righe.setValue(r, mov.columnName(c), mov.value(i, c));
            m.righe.setValue(r, "quantita_movimento", decimaleMovInterni(q.abs()));
            m.righe.setValue(r, "controllo", 1);
            // Remembered for transfers alone; for the other kinds it stays null, and the branch
            // below never runs.
            if (trasferimento) rigaRicordata = mov.value(i, "riga_documento");
        } else if (!rigaRicordata.isNull() && !m.righe.isEmpty() &&
                   Campo(rigaRicordata).asInteger() == mov.at(i, "riga_documento").asInteger()) {
            // The arrival row adds no line: its warehouse completes the one just appended. With -5
            // in A and 5 in B under number 3, the window shows a single row of 5 from A to B.
            m.righe.setValue(m.righe.rowCount() - 1, "magazzino_destinazione", mov.value(i, "codice_magazzino"));
        }
    }
    m.righe.commitUpdates();
    return m;
}

// Empty text counts as 0 and succeeds, leaving controllaRiga() to refuse it. "1.234,5" is read as
// 1234.5, while "1.234" has no comma, keeps its point as the decimal one and is read as 1.234.
bool leggiQuantita(const QString& testo, Decimal& out) {
    QString t = testo.trimmed();
    if (t.isEmpty()) {
        out = Decimal(0);
        return true;
    }
    // With a comma the points are thousands separators.
    if (t.contains(QLatin1Char(','))) t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return Decimal::tryParse(t, out);
}

// Text that isn't a whole number within int, such as "12A", an empty text or 3000000000, gives a
// null QVariant and no error. Blanks around the number are allowed: " 42 " gives 42.
QVariant interoOpzionale(const QString& testo) {
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

}  // namespace movimenti_interni
