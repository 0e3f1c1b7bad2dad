/*
 * Turns the flags of a ticket's article into a kind of stock movement and saves a work record with
 * that movement attached. leggiClasse reads the flags tipoMovimento decides on, and salva takes
 * the resulting Movimento. salva rewrites some fields of the record and hands movimentaMagazzino
 * to salvaLavorazione as a callback. The one state kept between calls is the letter generator
 * behind the confirmation code.
 */
#include "shopfloor/incorso/avanzamentoManualeOld.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shopfloor/avanzamento.h"
#include <QRandomGenerator>
#include <QRegularExpression>

namespace avanzamentoManualeOld {

namespace {

// The static inside the function is built at first use, so it does not depend on the
// initialisation order of other globals. While it is empty, codiceConferma draws at random.
std::function<int()>& amoGeneratore() {
    static std::function<int()> g;
    return g;
}

}  // namespace

// An article without a class passes the left join and gets false for both flags from the coalesce.
// A ticket that is not found gives the same result through the default values.
ClasseArticolo leggiClasse(Connection& db, const QString& codiceBolla) {
    const RowSet r = db.query("SELECT coalesce(k.genera_sn, false) AS genera_sn,"
                              " coalesce(k.id_tipo_classe_articolo = 1, false) AS pezzo_unico"
                              "  FROM bolle_di_lavoro b"
                              "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
                              "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                              "  LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                              " WHERE b.codice_bolla_lavoro = :bolla",
                              {{"bolla", codiceBolla}});
    if (r.isEmpty()) return {};
    return {r.at(0, "genera_sn").asBoolean(), r.at(0, "pezzo_unico").asBoolean()};
}

// The order of the tests sets the precedence: an article both single-piece and serialised moves
// nothing, yet moves the plain way when the phase has a kit.
Movimento tipoMovimento(bool prevedeAllestimento, bool pezzoUnico, bool serializzata) {
    if (prevedeAllestimento) return Movimento::Semplice;
    if (pezzoUnico) return Movimento::Nessuno;
    return serializzata ? Movimento::PerSerial : Movimento::Semplice;
}

// Spaces around the number and one decimal part after a comma or a dot are accepted; empty text, a
// plus sign or thousands separators such as "1.234,5" raise the error. The number 2.5 becomes 3
// and -2.5 becomes -3.
int quantitaBuoni(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    if (!numero.match(testo.trimmed()).hasMatch()) throw EKvaValidation(ErroreQuantitaBuoni);
    return int(avanzamento::leggiQuantita(testo.trimmed()).roundHalfAwayFromZero(0).toLongLong());
}

int faseRegistroSn(Connection& db, const QString& codiceCommessa, int fase) {
    return db.scalar<int>("SELECT get_fase_precedente(:codiceCommessa, :fase)",
                          {{"codiceCommessa", codiceCommessa}, {"fase", fase}});
}

FrammentoSql condizioneRegistroSn(const QString& codiceCommessa, int fasePrecedente) {
    return FrammentoSql("codice_commessa = ") + FrammentoSql::valore(codiceCommessa) + " AND fase = " +
           FrammentoSql::valore(fasePrecedente);
}

// Passing an empty function brings the random draw back.
void impostaGeneratoreLettere(std::function<int()> lettera) { amoGeneratore() = std::move(lettera); }

// bounded(5) excludes 5, so the draw gives 0 to 4. A set generator is clamped to that range: 7
// becomes E and -1 becomes A.
QString codiceConferma() {
    QString codice;
    for (int i = 0; i < 10; ++i) {
        const int n = amoGeneratore() ? amoGeneratore()() : int(QRandomGenerator::global()->bounded(5));
        codice += QChar(u'A' + (qBound(0, n, 4)));
    }
    return codice;
}

QString testoConferma(const QString& codice) {
    return QStringLiteral("Materia Prima necessaria, Annullare o digitare ") + codice + QStringLiteral(" per proseguire");
}

void movimentaMagazzino(Connection& db, int idLavorazione, const avanzamento::Lavorazione& l, Movimento movimento) {
    constexpr SqlLetterale sql =
        "SELECT acq.avanzamento_quantita_buoni(:id_lavorazione, :quantita_buoni, :sn, :data_ora_fine)";
    if (movimento == Movimento::Nessuno) return;
    if (movimento == Movimento::Semplice) {
        const int buoni = quantitaBuoni(l.quantitaBuoni);
        // The test is on the rounded quantity, so 0.4 moves nothing either.
        if (buoni == 0) return;
        db.exec(sql, {{"id_lavorazione", idLavorazione}, {"quantita_buoni", buoni}, {"sn", QVariant()},
                      {"data_ora_fine", l.fine}});
        return;
    }
    for (const avanzamento::SnLavorato& s : l.sn) {
        db.exec(sql, {{"id_lavorazione", idLavorazione}, {"quantita_buoni", QVariant::fromValue(s.quantitaPerEtichetta)},
                      {"sn", s.sn}, {"data_ora_fine", l.fine}});
        // The phase only goes forward: a serial already at phase 30 stays there when work of phase
        // 20 is recorded.
        db.exec("UPDATE sn SET fase = :fase WHERE sn = :sn AND codice_commessa = :commessa AND fase < :fase",
                {{"fase", l.fase}, {"sn", s.sn}, {"commessa", l.codiceCommessa}});
    }
    // Without serials the staged movements stay where they are.
    if (l.sn.isEmpty()) return;
    const Params id{{"id", idLavorazione}};
    // The copy must precede the delete, which removes the very rows it reads. SELECT * without a
    // column list requires both tables to have their columns in the same order.
    db.exec("INSERT INTO movimenti_magazzino SELECT * FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", id);
    db.exec("DELETE FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", id);
}

avanzamento::AvvisiSalvataggio avvisiSalvataggio() {
    avanzamento::AvvisiSalvataggio a;
    a.lavorazione = {};
    a.risorse = {QStringLiteral("Inseirmento Risorse..."), 20};
    a.magazzino = {QStringLiteral("Esecuzione Movimenti Magazzino..."), 30};
    a.sospensioni = {QStringLiteral("Sospensioni..."), 60};
    a.nonConformita = {QStringLiteral("Salvataggio Non conformità"), 60};
    a.serial = {QStringLiteral("Salvataggio Serial Numbers"), 70};
    a.aggiuntivi = {QStringLiteral("Movimetazione SN Aggiuntivi"), 80};
    a.nonConformitaSn = {QStringLiteral("Gestione non conformità SN"), 90};
    return a;
}

// The record is taken by value, so the fields rewritten here do not change the caller's copy.
int salva(Connection& db, avanzamento::Lavorazione l, bool pezzoUnico, Movimento movimento,
          const avanzamento::Passo& passo) {
    // The typed quantity is written by the plain path and by a record without serials.
    if (movimento == Movimento::Semplice || l.tipo != avanzamento::Tipo::Serializzata)
        l.quantitaBuoni = QString::number(quantitaBuoni(l.quantitaBuoni));
    // The sum replaces whatever scrap the record arrived with.
    Decimal scarti;
    for (const avanzamento::NonConformita& n : l.nonConformita) scarti += n.quantita;
    l.scarti = scarti.normalized().toString();
    l.idAllestimento = QVariant();
    l.tipologia = 0;
    avanzamento::OpzioniSalvataggio opzioni;
    opzioni.rigaRisorsa = !pezzoUnico;
    opzioni.riscriviTempiRisorse = false;
    // The movement is captured by value, while the work id and the connection arrive from
    // salvaLavorazione when it reaches the stock step.
    opzioni.movimentaMagazzino = [movimento](Connection& c, int id, const avanzamento::Lavorazione& x) {
        movimentaMagazzino(c, id, x, movimento);
    };
    opzioni.avvisi = avvisiSalvataggio();
    return avanzamento::salvaLavorazione(db, l, passo, opzioni);
}

}  // namespace avanzamentoManualeOld
