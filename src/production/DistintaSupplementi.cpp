/*
 * Holds what accompanies a bill of materials or a job order in memory: alternative articles, the
 * process data asked for in each phase, and work categories. Carica fills them for one key, the
 * editing methods change only memory, and the two Salva methods write them under the key passed at
 * that moment. Categories travel as pending changes of a RowSet, while the other two lists are
 * inserted whole and filtered against the phases and components already stored, which must
 * therefore be written first. The free functions serve preforming codes, raw-material costs and
 * assembly times, and open their own unit of work where they write.
 */
#include "production/DistintaSupplementi.h"
#include "db/Errors.h"
#include <QStringList>
#include <algorithm>

namespace supplementiDistinta {

namespace {

int interoOMeno1Supplementi(const QVariant& v) { return v.isNull() ? -1 : Campo(v).asInteger(); }

// Both queries return the same column names and bind the key as :chiave, so one loop serves bills
// and job orders. The LEFT JOIN keeps an alternative whose code has no row in articoli; it only
// lacks a description.
void leggiAlternativiSupplementi(Connection& db, const ChiaveDistinta& c, std::vector<ArticoloAlternativo>& out) {
    const RowSet rs = c.tipo == 0
        ? db.query("SELECT x.fase, x.codice_articolo, x.revisione_articolo, x.codice_articolo_alternativo,"
                   "  x.revisione_articolo_alternativo, x.quantita_articolo_alternativo, a.descrizione_articolo"
                   " FROM articoli_x_distinta_base_alternativi x"
                   "  LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo_alternativo"
                   " WHERE x.id_distinta = :chiave"
                   " ORDER BY x.fase, x.codice_articolo, x.codice_articolo_alternativo",
                   {{"chiave", c.idDistinta}})
        : db.query("SELECT x.fase, x.codice_articolo, x.revisione_articolo, x.codice_articolo_alternativo,"
                   "  x.revisione_articolo_alternativo, x.quantita_articolo_alternativo, a.descrizione_articolo"
                   " FROM articoli_x_commessa_alternativi x"
                   "  LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo_alternativo"
                   " WHERE x.codice_commessa = :chiave"
                   " ORDER BY x.fase, x.codice_articolo, x.codice_articolo_alternativo",
                   {{"chiave", c.codiceCommessa}});
    // The values fill ArticoloAlternativo by position, so their order must follow the declaration
    // of its fields.
    for (int i = 0; i < rs.rowCount(); ++i)
        out.push_back({rs.at(i, "fase").asInteger(), rs.at(i, "codice_articolo").asString(),
                       interoOMeno1Supplementi(rs.value(i, "revisione_articolo")),
                       rs.at(i, "codice_articolo_alternativo").asString(),
                       interoOMeno1Supplementi(rs.value(i, "revisione_articolo_alternativo")),
                       rs.value(i, "quantita_articolo_alternativo"), rs.at(i, "descrizione_articolo").asString()});
}

// A phase that asks for several codes gives one entry per code, all with the same fase.
void leggiDatiProcessoSupplementi(Connection& db, const ChiaveDistinta& c, std::vector<DatoProcessoFase>& out) {
    const RowSet rs = c.tipo == 0
        ? db.query("SELECT fase, codice_info FROM info_richieste_x_distinta WHERE id_distinta = :chiave"
                   " ORDER BY fase, codice_info",
                   {{"chiave", c.idDistinta}})
        : db.query("SELECT fase, codice_info FROM info_richieste_x_commessa WHERE codice_commessa = :chiave"
                   " ORDER BY fase, codice_info",
                   {{"chiave", c.codiceCommessa}});
    for (int i = 0; i < rs.rowCount(); ++i)
        out.push_back({rs.at(i, "fase").asInteger(), rs.at(i, "codice_info").asString()});
}

// The work categories of the key: only typologies above 0 valued at direct
// cost; an empty key reads no row but keeps the columns.
RowSet leggiCategorieSupplementi(Connection& db, const ChiaveDistinta& c) {
    // The key column is selected under its own name because the update statements take
    // :id_distinta or :codice_commessa, and the :OLD_ forms, from the row's columns.
    if (c.tipo == 0)
        return db.query("SELECT c.id_distinta, c.tipologia_lavorazione, t.nome_tipologia, c.tempo_standard,"
                        "  'MIN'::text AS um"
                        " FROM categorie_lavorazioni_x_distinta c"
                        "  JOIN tipologia_lavorazione t USING (tipologia_lavorazione)"
                        " WHERE c.id_distinta = :chiave AND t.tipologia_lavorazione > 0"
                        "  AND coalesce(t.valorizzazione_costo_diretto, false)"
                        " ORDER BY c.tipologia_lavorazione",
                        {{"chiave", c.idDistinta}});
    return db.query("SELECT c.codice_commessa, c.tipologia_lavorazione, t.nome_tipologia, c.tempo_standard,"
                    "  'MIN'::text AS um"
                    " FROM categorie_lavorazioni_x_commessa c"
                    "  JOIN tipologia_lavorazione t USING (tipologia_lavorazione)"
                    " WHERE c.codice_commessa = :chiave AND t.tipologia_lavorazione > 0"
                    "  AND coalesce(t.valorizzazione_costo_diretto, false)"
                    " ORDER BY c.tipologia_lavorazione",
                    {{"chiave", c.codiceCommessa}});
}

// The update writes tempo_standard alone, so giving a stored category another typology takes a
// delete and an insert. The joined nome_tipologia and the constant um do not belong to this table
// and appear in none of the statements.
UpdateSql sqlCategorieDistintaSupplementi() {
    return {"INSERT INTO categorie_lavorazioni_x_distinta (id_distinta, tipologia_lavorazione, tempo_standard)"
            " VALUES (:id_distinta, :tipologia_lavorazione, :tempo_standard)",
            "UPDATE categorie_lavorazioni_x_distinta SET tempo_standard = :tempo_standard"
            " WHERE id_distinta = :OLD_id_distinta AND tipologia_lavorazione = :OLD_tipologia_lavorazione",
            "DELETE FROM categorie_lavorazioni_x_distinta"
            " WHERE id_distinta = :OLD_id_distinta AND tipologia_lavorazione = :OLD_tipologia_lavorazione"};
}

// As for the bill of materials, but a new category starts with chiusa false; the update leaves the
// stored chiusa as it is.
UpdateSql sqlCategorieCommessaSupplementi() {
    return {"INSERT INTO categorie_lavorazioni_x_commessa (codice_commessa, tipologia_lavorazione, tempo_standard,"
            "  chiusa) VALUES (:codice_commessa, :tipologia_lavorazione, :tempo_standard, false)",
            "UPDATE categorie_lavorazioni_x_commessa SET tempo_standard = :tempo_standard"
            " WHERE codice_commessa = :OLD_codice_commessa AND tipologia_lavorazione = :OLD_tipologia_lavorazione",
            "DELETE FROM categorie_lavorazioni_x_commessa"
            " WHERE codice_commessa = :OLD_codice_commessa AND tipologia_lavorazione = :OLD_tipologia_lavorazione"};
}

// Gives an integer for tipo 0 and text otherwise, so one :chiave parameter fits either table
// family. It must branch on tipo exactly as colonnaChiaveSupplementi does, or a value would end up
// in the wrong column.
QVariant valoreChiaveSupplementi(const ChiaveDistinta& c) {
    return c.tipo == 0 ? QVariant(c.idDistinta) : QVariant(c.codiceCommessa);
}

const char* colonnaChiaveSupplementi(const ChiaveDistinta& c) {
    return c.tipo == 0 ? "id_distinta" : "codice_commessa";
}

}  // namespace

// ---- SupplementiDistinta -----------------------------------------------------------------------------

void SupplementiDistinta::Carica(Connection& db, const ChiaveDistinta& chiave) {
    // Emptying first means that an empty key, or a query that throws, leaves no entries of the
    // previous key behind. chiave_ is set afterwards because Svuota resets it.
    Svuota();
    chiave_ = chiave;
    // The catalogue of codes does not depend on the key: it is read for an empty one too, and
    // Svuota leaves it in place.
    catalogoInfo_ = db.query("SELECT codice_info, descrizione_info, flag_persistente FROM info_dati_processo"
                             " ORDER BY codice_info");
    // Read even for an empty key, so the grid knows its columns.
    categorie_ = leggiCategorieSupplementi(db, chiave.vuota() ? ChiaveDistinta{chiave.tipo, -1, {}} : chiave);
    if (chiave.vuota()) return;
    leggiAlternativiSupplementi(db, chiave, alternativi_);
    leggiDatiProcessoSupplementi(db, chiave, datiProcesso_);
}

// Drops unsaved changes as well. The new RowSet has no columns, and columnCount() == 0 is how the
// category methods recognise that nothing has been loaded.
void SupplementiDistinta::Svuota() {
    chiave_ = {};
    alternativi_.clear();
    datiProcesso_.clear();
    categorie_ = RowSet();
}

// Writes the pending category changes under the given key, which may differ from the one they were
// loaded with, for instance when a new bill gets its id on saving. Its tipo must be the loaded
// one, since the rows have only that key column.
void SupplementiDistinta::SalvaCategorie(Connection& db, const ChiaveDistinta& chiave) {
    if (categorie_.columnCount() == 0 || !categorie_.hasPendingUpdates()) return;
    const QString colonna = colonnaChiaveSupplementi(chiave);
    const QVariant valore = valoreChiaveSupplementi(chiave);
    // Only inserted rows take the new key: one added under id 0 and saved under 57 gets 57. Loaded
    // rows keep theirs, because updates and deletes find the stored row through its old key.
    for (int i = 0; i < categorie_.rowCount(); ++i)
        if (categorie_.stato(i) == RowSet::Stato::Inserita && categorie_.value(i, colonna) != valore)
            categorie_.setValue(i, colonna, valore);
    categorie_.applyUpdates(db, chiave.tipo == 0 ? sqlCategorieDistintaSupplementi()
                                                  : sqlCategorieCommessaSupplementi());
}

// Inserts both lists without deleting anything: a row that meets a unique key keeps its stored
// values, so changed or removed entries take effect only if the key's old rows are gone
// beforehand. No unit of work is opened here; a caller that wants both inserts to succeed or fail
// together must provide one.
void SupplementiDistinta::SalvaDatiProcessoEAlternativi(Connection& db, const ChiaveDistinta& chiave) {
    if (chiave.vuota()) return;
    const QVariant k = valoreChiaveSupplementi(chiave);
    if (!datiProcesso_.empty()) {
        // The lists run in parallel, and unnest joins them by position into rows, so one statement
        // writes them all: phases 10, 10, 20 with codes A, B, A give (10, A), (10, B) and (20, A).
        // Each pass must append to both.
        QVariantList fasi, codici;
        for (const DatoProcessoFase& d : datiProcesso_) {
            fasi << d.fase;
            codici << d.codiceInfo;
        }
        const Params p{{"chiave", k}, {"fasi", fasi}, {"codici", codici}};
        // EXISTS silently skips entries whose phase is not stored for this key: if phase 20 has
        // been removed, its codes are not written and the others still are.
        if (chiave.tipo == 0)
            db.exec("INSERT INTO info_richieste_x_distinta (id_distinta, codice_info, fase)"
                    " SELECT :chiave, l.codice_info, l.fase"
                    " FROM unnest(CAST(:fasi AS integer[]), CAST(:codici AS text[])) AS l(fase, codice_info)"
                    " WHERE EXISTS (SELECT 1 FROM attivita_x_distinta_base f"
                    "               WHERE f.id_distinta = :chiave AND f.fase = l.fase)"
                    " ON CONFLICT DO NOTHING",
                    p);
        else
            db.exec("INSERT INTO info_richieste_x_commessa (codice_commessa, codice_info, fase)"
                    " SELECT :chiave, l.codice_info, l.fase"
                    " FROM unnest(CAST(:fasi AS integer[]), CAST(:codici AS text[])) AS l(fase, codice_info)"
                    " WHERE EXISTS (SELECT 1 FROM attivita_x_commessa f"
                    "               WHERE f.codice_commessa = :chiave AND f.fase = l.fase)"
                    " ON CONFLICT DO NOTHING",
                    p);
    }
    if (alternativi_.empty()) return;
    // Six parallel lists, again joined by position. A value left out of one would shift its later
    // entries onto other alternatives, so even a missing quantity must be appended as a null.
    QVariantList fasi, codici, revisioni, alternativi, revisioniAlt, quantita;
    for (const ArticoloAlternativo& a : alternativi_) {
        fasi << a.fase;
        codici << a.codiceArticolo;
        revisioni << a.revisioneArticolo;
        alternativi << a.codiceArticoloAlternativo;
        revisioniAlt << a.revisioneArticoloAlternativo;
        // The quantity may arrive as whatever type the caller set; converting to Decimal gives the
        // numeric[] array one exact type.
        quantita << (a.quantita.isNull() ? QVariant() : QVariant::fromValue(Campo(a.quantita).asDecimal()));
    }
    const Params p{{"chiave", k},           {"fasi", fasi},
                   {"codici", codici},      {"revisioni", revisioni},
                   {"alternativi", alternativi}, {"revisioni_alt", revisioniAlt},
                   {"quantita", quantita}};
    // An alternative is written only if its component stands in the same phase with the same code
    // and revision. A component stored with a NULL revision matches -1, and the alternative's row
    // then carries -1 rather than NULL.
    if (chiave.tipo == 0)
        db.exec("INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, codice_articolo, revisione_articolo,"
                "  fase, codice_articolo_alternativo, revisione_articolo_alternativo, quantita_articolo_alternativo)"
                " SELECT :chiave, l.codice, l.rev, l.fase, l.alt, l.rev_alt, l.qta"
                " FROM unnest(CAST(:fasi AS integer[]), CAST(:codici AS text[]), CAST(:revisioni AS integer[]),"
                "   CAST(:alternativi AS text[]), CAST(:revisioni_alt AS integer[]), CAST(:quantita AS numeric[]))"
                "   AS l(fase, codice, rev, alt, rev_alt, qta)"
                " WHERE EXISTS (SELECT 1 FROM articoli_x_distinta_base c"
                "   WHERE c.id_distinta = :chiave AND c.fase = l.fase AND c.codice_articolo = l.codice"
                "     AND coalesce(c.revisione_articolo, -1) = l.rev)"
                " ON CONFLICT DO NOTHING",
                p);
    else
        db.exec("INSERT INTO articoli_x_commessa_alternativi (codice_commessa, codice_articolo, revisione_articolo,"
                "  fase, codice_articolo_alternativo, revisione_articolo_alternativo, quantita_articolo_alternativo)"
                " SELECT :chiave, l.codice, l.rev, l.fase, l.alt, l.rev_alt, l.qta"
                " FROM unnest(CAST(:fasi AS integer[]), CAST(:codici AS text[]), CAST(:revisioni AS integer[]),"
                "   CAST(:alternativi AS text[]), CAST(:revisioni_alt AS integer[]), CAST(:quantita AS numeric[]))"
                "   AS l(fase, codice, rev, alt, rev_alt, qta)"
                " WHERE EXISTS (SELECT 1 FROM articoli_x_commessa c"
                "   WHERE c.codice_commessa = :chiave AND c.fase = l.fase AND c.codice_articolo = l.codice"
                "     AND coalesce(c.revisione_articolo, -1) = l.rev)"
                " ON CONFLICT DO NOTHING",
                p);
}

// Takes the category changes as saved, which SalvaCategorie leaves to its caller. Call it once the
// transaction has committed: after it the changes are no longer pending, so a save that was rolled
// back would not be repeated.
void SupplementiDistinta::ConfermaSalvataggio() {
    if (categorie_.columnCount() > 0) categorie_.commitUpdates();
}

// Returns positions in alternativi_, ready for EliminaAlternativo and ImpostaQuantitaAlternativo,
// and good only until the next removal. The match is on phase and code; the component's revision
// takes no part.
std::vector<int> SupplementiDistinta::AlternativiDi(int fase, const QString& codiceArticolo) const {
    std::vector<int> r;
    for (int i = 0; i < int(alternativi_.size()); ++i)
        if (alternativi_[size_t(i)].fase == fase && alternativi_[size_t(i)].codiceArticolo == codiceArticolo)
            r.push_back(i);
    return r;
}

bool SupplementiDistinta::AggiungiAlternativo(const NodoDistinta& componente, const QString& codiceAlternativo,
                                              int revisioneAlternativo, const QString& descrizione) {
    // Only nodes of tipo 2 that have a phase can take alternatives; the test also protects the
    // dereferences of fase below.
    if (componente.tipo != 2 || !componente.fase) return false;
    // The same alternative code is refused a second time for the component, even with another
    // revision.
    for (int i : AlternativiDi(*componente.fase, componente.codice))
        if (alternativi_[size_t(i)].codiceArticoloAlternativo == codiceAlternativo) return false;
    // The alternative starts with the component's own quantity, which ImpostaQuantitaAlternativo
    // can change later.
    alternativi_.push_back({*componente.fase, componente.codice, componente.revisione, codiceAlternativo,
                            revisioneAlternativo, componente.quantita, descrizione});
    return true;
}

// An index out of range is ignored. Later entries move down by one, so several removals must go
// from the highest index: for 1 and 3, first 3, then 1.
void SupplementiDistinta::EliminaAlternativo(int indice) {
    if (indice >= 0 && indice < int(alternativi_.size())) alternativi_.erase(alternativi_.begin() + indice);
}

void SupplementiDistinta::ImpostaQuantitaAlternativo(int indice, const QVariant& quantita) {
    if (indice >= 0 && indice < int(alternativi_.size())) alternativi_[size_t(indice)].quantita = quantita;
}

// Adds a pending row and returns its index; the database sees it only through SalvaCategorie.
// Without a previous Carica there are no columns to fill, hence the exception.
int SupplementiDistinta::AggiungiCategoria(int tipologia, const QString& nomeTipologia) {
    if (categorie_.columnCount() == 0) throw EKvaError(QStringLiteral("Distinta Base non caricata"));
    const int r = categorie_.appendRow();
    // The key is the one of the last Carica; SalvaCategorie replaces it if the save uses another.
    categorie_.setValue(r, colonnaChiaveSupplementi(chiave_), valoreChiaveSupplementi(chiave_));
    categorie_.setValue(r, "tipologia_lavorazione", tipologia);
    // The name and um are not part of the INSERT; they give the new row the same content that the
    // query gives a loaded one.
    categorie_.setValue(r, "nome_tipologia", nomeTipologia);
    categorie_.setValue(r, "tempo_standard", QVariant::fromValue(Decimal()));
    categorie_.setValue(r, "um", QStringLiteral("MIN"));
    return r;
}

// The positions follow the rule of AlternativiDi: they hold until an entry is removed.
std::vector<int> SupplementiDistinta::DatiProcessoDi(int fase) const {
    std::vector<int> r;
    for (int i = 0; i < int(datiProcesso_.size()); ++i)
        if (datiProcesso_[size_t(i)].fase == fase) r.push_back(i);
    return r;
}

// A code may occur once per phase, so a repeat returns false and changes nothing; the same code in
// another phase is accepted.
bool SupplementiDistinta::AggiungiDatoProcesso(int fase, const QString& codiceInfo) {
    for (int i : DatiProcessoDi(fase))
        if (datiProcesso_[size_t(i)].codiceInfo == codiceInfo) return false;
    datiProcesso_.push_back({fase, codiceInfo});
    return true;
}

// The new code is not compared with the others of the phase, unlike in AggiungiDatoProcesso. An
// index out of range changes nothing.
void SupplementiDistinta::ImpostaCodiceInfo(int indice, const QString& codiceInfo) {
    if (indice >= 0 && indice < int(datiProcesso_.size())) datiProcesso_[size_t(indice)].codiceInfo = codiceInfo;
}

void SupplementiDistinta::EliminaDatoProcesso(int indice) {
    if (indice >= 0 && indice < int(datiProcesso_.size())) datiProcesso_.erase(datiProcesso_.begin() + indice);
}

bool SupplementiDistinta::RichiedeInfo(int fase) const {
    return std::any_of(datiProcesso_.begin(), datiProcesso_.end(),
                       [fase](const DatoProcessoFase& d) { return d.fase == fase; });
}

// Must accompany each renumbering in the tree, or the EXISTS tests on saving would drop the
// entries left on the old number. Entries merge if nuova is already in use: to swap 10 and 20, go
// through a free number, such as 10 to 99, 20 to 10, then 99 to 20.
void SupplementiDistinta::RinumeraFase(int vecchia, int nuova) {
    for (ArticoloAlternativo& a : alternativi_)
        if (a.fase == vecchia) a.fase = nuova;
    for (DatoProcessoFase& d : datiProcesso_)
        if (d.fase == vecchia) d.fase = nuova;
}

// Only the alternatives follow the component. Process data belongs to the phase as a whole and
// stays where it is.
void SupplementiDistinta::SpostaComponente(int vecchiaFase, int nuovaFase, const QString& codiceArticolo) {
    for (ArticoloAlternativo& a : alternativi_)
        if (a.fase == vecchiaFase && a.codiceArticolo == codiceArticolo) a.fase = nuovaFase;
}

// ---- preforming ------------------------------------------------------------------------------------

RowSet ListaPreformature(Connection& db) {
    return db.query("SELECT codice_preformatura, descrizione_preformatura, tempo_standard_preformatura"
                    " FROM preformatura_articoli ORDER BY codice_preformatura");
}

// The inner join leaves out preformed codes without a row in articoli, so each code offered here
// exists as an article.
RowSet PreformatiPossibili(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT p.codice_articolo_preformato, a.descrizione_articolo"
                    " FROM articoli_possibili_per_preformatura p"
                    "  JOIN articoli a ON a.codice_articolo = p.codice_articolo_preformato"
                    " WHERE p.codice_articolo_da_preformare = :codice_articolo"
                    " ORDER BY p.codice_articolo_preformato",
                    {{"codice_articolo", codiceArticolo}});
}

// "ABC" with "P1" gives "ABC@P1". A code that already contains '@' comes back unchanged, so
// preforming is never stacked or replaced.
QString CodicePreformato(const QString& codiceComponente, const QString& codicePreformatura) {
    if (codiceComponente.contains(QLatin1Char('@'))) return codiceComponente;
    return codiceComponente + QLatin1Char('@') + codicePreformatura;
}

// Returns what follows the first '@', so "ABC@P1" gives "P1"; a plain "ABC" gives an empty string.
QString PreformaturaDiCodice(const QString& codiceComponente) {
    const qsizetype at = codiceComponente.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : codiceComponente.mid(at + 1);
}

// Returns the code of the preformed article and creates it only when articoli lacks it, so a
// second call with the same arguments finds the first one's article. Both checks come before the
// lookup and therefore apply to existing articles too.
QString ApplicaPreformatura(Connection& db, const QString& codiceComponente, const QString& codicePreformatura) {
    // The preforming may be left empty only if the component's code already carries one after '@'.
    if (codicePreformatura.isEmpty() && !codiceComponente.contains(QLatin1Char('@')))
        throw EKvaValidation(QStringLiteral("Selezionare la Preformatura"));
    if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM attivita WHERE flag_di_preformatura)"))
        throw EKvaValidation(QStringLiteral("Non Esiste Attivita di Preformatura"));
    const QString obiettivo = CodicePreformato(codiceComponente, codicePreformatura);
    if (db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = :codice)",
                        {{"codice", obiettivo}}))
        return obiettivo;
    // The database function wants the two parts separately: "ABC@P1" with no preforming chosen is
    // split into "ABC" and "P1".
    const QString base = codiceComponente.section(QLatin1Char('@'), 0, 0);
    const QString preformatura = codicePreformatura.isEmpty() ? PreformaturaDiCodice(codiceComponente)
                                                              : codicePreformatura;
    UnitOfWork uow(db);
    // The standard time comes from the preforming's own row; if there is none, the subquery yields
    // NULL and the function receives that.
    const QString creato = db.scalar<QString>(
        "SELECT crea_distinta_articolo_preformatura(:codice_articolo, :codice_preformatura,"
        "  (SELECT tempo_standard_preformatura FROM preformatura_articoli"
        "   WHERE codice_preformatura = :codice_preformatura))",
        {{"codice_articolo", base}, {"codice_preformatura", preformatura}});
    uow.commit();
    // The code reported by the function takes precedence; the computed one serves only when it
    // returns none.
    return creato.isEmpty() ? obiettivo : creato;
}

// ---- raw-material costs ------------------------------------------------------------------------------

void SalvaCostiMateriePrime(Connection& db, const QString& codiceArticolo, int revisione,
                            const QVariant& costoPrevisionaleMp, const QVariant& costoStandardMp,
                            const std::function<void(Connection&)>& scriviDettaglio) {
    UnitOfWork uow(db);
    // The detail is written inside the same unit of work as the totals, so an exception from the
    // callback leaves before the commit. An empty callback is allowed and saves the totals alone.
    if (scriviDettaglio) scriviDettaglio(db);
    const Params p{{"codice_articolo", codiceArticolo},
                   {"revisione_articolo", revisione},
                   {"prev", costoPrevisionaleMp},
                   {"std", costoStandardMp}};
    // The number of updated rows decides whether an insert is needed. The update leaves
    // lotto_economico untouched, while a new row starts with 1. The casts give a type to a cost
    // that arrives as null.
    const int aggiornate = db.exec(
        "UPDATE costi_x_articolo SET costo_previsionale_standard_mp = CAST(:prev AS numeric),"
        "  costo_standard_mp = CAST(:std AS numeric)"
        " WHERE codice_articolo = :codice_articolo"
        "  AND revisione_articolo = :revisione_articolo",
        p);
    if (aggiornate == 0)
        db.exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_previsionale_standard_mp,"
                "  costo_standard_mp, lotto_economico)"
                " VALUES (:codice_articolo, :revisione_articolo, CAST(:prev AS numeric), CAST(:std AS numeric), 1)",
                p);
    uow.commit();
}

// ---- assembly cost and "Assegna in Distinta" --------------------------------------------------------

RowSet CostiMontaggioFase(Connection& db, int idDistinta, int fase) {
    // The columns are those of the view; AssegnaTempoInDistinta relies on one of them being called
    // tempo.
    return db.query("SELECT * FROM vista_costi_montaggio_fase WHERE id_distinta = :id_distinta AND fase = :fase",
                    {{"id_distinta", idDistinta}, {"fase", fase}});
}

// Stores the calculated assembly time in a phase and returns it converted for display. An empty
// optional means nothing was written: the key is a job order, the bill has no positive id, or the
// view has no row for the phase.
std::optional<QVariant> AssegnaTempoInDistinta(Connection& db, const ChiaveDistinta& chiave, int fase,
                                               const QString& codiceAttivita, const QVariant& tempoSetupAlbero) {
    if (chiave.tipo != 0 || chiave.idDistinta <= 0) return std::nullopt;
    UnitOfWork uow(db);
    const RowSet costi = CostiMontaggioFase(db, chiave.idDistinta, fase);
    if (costi.isEmpty()) return std::nullopt;
    const QVariant tempo = costi.value(0, "tempo");
    // A row without a time is an error rather than an empty result, since going on would overwrite
    // the phase's quantita with NULL.
    if (tempo.isNull())
        throw EKvaValidation(QStringLiteral("Impossibile calcolare il tempo: il centro di costo della fase ") +
                             QString::number(fase) + QStringLiteral(" non ha costi orari"));
    // The time is stored as the view gives it, but the setup is multiplied by the coefficient of
    // the activity's unit: 2 with coefficient 60 becomes 120. A coefficient of 0, a NULL or a
    // missing unit counts as 1 and leaves 2.
    db.exec("UPDATE attivita_x_distinta_base SET quantita = CAST(:tempo AS numeric),"
            "  tempo_di_setup = CAST(:setup AS numeric) * coalesce((SELECT nullif(u.coefficiente_di_conversione, 0)"
            "    FROM attivita t JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura"
            "   WHERE t.codice_attivita = :codice_attivita), 1)"
            " WHERE id_distinta = :id_distinta AND fase = :fase",
            {{"tempo", tempo},
             {"setup", tempoSetupAlbero},
             {"codice_attivita", codiceAttivita},
             {"id_distinta", chiave.idDistinta},
             {"fase", fase}});
    // Read back after the update and in the same unit of work, so the conversion starts from the
    // quantita as the column holds it.
    const QVariant mostrato = db.scalarValue("SELECT get_tempo_convertito(quantita, :codice_attivita)"
                                             " FROM attivita_x_distinta_base"
                                             " WHERE id_distinta = :id_distinta AND fase = :fase",
                                             {{"codice_attivita", codiceAttivita},
                                              {"id_distinta", chiave.idDistinta},
                                              {"fase", fase}});
    uow.commit();
    return mostrato;
}

}  // namespace supplementiDistinta
