/*
 * Serves a RowSet, reached through a plain pointer, as a flat Qt table whose columns come either
 * from the query or from definitions the form supplies. Reads go from data() through valore(),
 * which picks a computed value or the row set field found through indiciRs_; edits go from
 * setData() through impostaValore(), which checks, converts and writes. Column types and footer
 * sums are computed on demand and cached beside the columns, so a change to the rows has to pass
 * through invalidaCache(), and a change to the column list through ricalcolaColonne() inside a
 * model reset. Styles are looked up from several sources, strongest first.
 */
#include "core/grid/KvaRowSetModel.h"
#include "core/Immagini.h"
#include "core/grid/EditorLookup.h"
#include "core/Stili.h"
#include "db/Errors.h"
#include <QThreadPool>

ColonnaGriglia colonnaGriglia(const QString& campo, const QString& didascalia, int larghezza,
                              const OpzioniColonna& opzioni) {
    return {.campo = campo,
            .didascalia = didascalia,
            .modificabile = opzioni.modificabile,
            .visibile = opzioni.visibile,
            .larghezza = larghezza,
            .tipo = opzioni.tipo,
            .formato = opzioni.formato,
            .somma = opzioni.somma};
}

std::function<int(const RowSet&, int)> immagineDaCampo(const QString& campo) {
    // The field name is captured by copy because the returned function outlives this call. A null
    // field gives Nessuna, not the 0 that toInt() would return for it.
    return [campo](const RowSet& righe, int riga) {
        const QVariant v = righe.value(riga, campo);
        return v.isNull() ? int(immagini::Nessuna) : v.toInt();
    };
}

KvaRowSetModel::KvaRowSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// ---- row set and columns --------------------------------------------------

void KvaRowSetModel::impostaRowSet(RowSet* rs) {
    // The columns are recomputed inside the reset, so no view can read the new rows through the
    // old field indexes.
    beginResetModel();
    rs_ = rs;
    ricalcolaColonne();
    endResetModel();
}

namespace {

// Freeing a long list read whole (every value materialised) takes longer than
// showing the page that replaces it: it is freed on a worker thread. Nothing
// else refers to its rows, and the libpq result it holds is freed there too.
void rilasciaInSottofondo(RowSet&& righe) {
    // With 1999 rows this returns at once and the caller's own variable frees them; from 2000 on
    // they go to the pool.
    constexpr int RigheDaRilasciareAParte = 2000;
    if (righe.rowCount() < RigheDaRilasciareAParte) return;
    // The shared pointer keeps the closure copyable, which a RowSet captured by move might not be;
    // the reset in the worker drops the last reference, so the destructor runs there.
    auto vecchie = std::make_shared<RowSet>(std::move(righe));
    QThreadPool::globalInstance()->start([vecchie = std::move(vecchie)]() mutable { vecchie.reset(); });
}

}  // namespace

void KvaRowSetModel::sostituisci(RowSet nuovo) {
    if (!rs_) throw EKvaError(QStringLiteral("Nessun insieme di righe collegato alla griglia"));
    beginResetModel();
    // The new rows are moved into the object rs_ points to. The pointer itself does not change, so
    // whoever else holds that RowSet sees the new content too.
    RowSet vecchie = std::exchange(*rs_, std::move(nuovo));
    ricalcolaColonne();
    endResetModel();
    // Comes after endResetModel(), when views have already been told to drop what they knew of the
    // old rows.
    rilasciaInSottofondo(std::move(vecchie));
}

// Replaces the first part of a list with the complete one without a reset, so selection and scroll
// position can survive. It works only if the rows already held are an exact prefix of the new
// ones. On false nothing has been changed and tutte has not been moved from, so the caller can
// still pass it to sostituisci().
bool KvaRowSetModel::estendi(RowSet&& tutte) {
    if (!rs_) throw EKvaError(QStringLiteral("Nessun insieme di righe collegato alla griglia"));
    const int tenute = rs_->rowCount();
    // Pending edits live in the RowSet that is about to be swapped out and would be lost with it.
    if (rs_->hasPendingUpdates() || tutte.rowCount() < tenute || tutte.columnCount() != rs_->columnCount())
        return false;
    for (int c = 0; c < rs_->columnCount(); ++c) {
        const RowSet::Colonna &mia = rs_->colonne()[size_t(c)], &nuova = tutte.colonne()[size_t(c)];
        // Same names and types in the same order mean that indiciRs_ stays right, which is why
        // ricalcolaColonne() is not needed after the swap.
        if (mia.nome != nuova.nome || mia.oid != nuova.oid) return false;
    }
    for (int r = 0; r < tenute; ++r)
        for (int c = 0; c < rs_->columnCount(); ++c) {
            // Nullness is compared apart from the value, so a NULL never passes as equal to an
            // empty text or a zero.
            const QVariant a = rs_->value(r, c), b = tutte.value(r, c);
            if (a.isNull() != b.isNull() || (!a.isNull() && a != b)) return false;
        }
    const bool nuove = tutte.rowCount() > tenute;
    // With 100 rows held and 250 read, rows 100 to 249 are announced. With equal counts the range
    // would be empty, which beginInsertRows() does not accept, so the swap then happens without a
    // signal.
    if (nuove) beginInsertRows({}, tenute, tutte.rowCount() - 1);
    RowSet vecchie = std::exchange(*rs_, std::move(tutte));
    invalidaCache();
    if (nuove) endInsertRows();
    rilasciaInSottofondo(std::move(vecchie));
    return true;
}

// For changes made directly to the row set, its columns included: everything derived from it is
// rebuilt, and views lose their indexes.
void KvaRowSetModel::aggiorna() {
    beginResetModel();
    ricalcolaColonne();
    endResetModel();
}

// Every change of the column list goes through here. The change runs inside the reset, so it must
// not start another one. ridefinite_ is true only while endResetModel() emits its signal, which
// lets a slot tell new columns from mere new rows; at modelAboutToBeReset it is still false.
void KvaRowSetModel::ridefinisci(const std::function<void()>& cambio) {
    beginResetModel();
    cambio();
    ricalcolaColonne();
    ridefinite_ = true;
    endResetModel();
    ridefinite_ = false;
}

void KvaRowSetModel::impostaColonne(std::vector<ColonnaGriglia> colonne) {
    ridefinisci([&] {
        colonne_ = std::move(colonne);
        automatiche_ = false;
    });
}

int KvaRowSetModel::aggiungiColonna(const ColonnaGriglia& colonna) {
    // The first column added by hand discards the automatic ones: after a query with five fields,
    // one call leaves a table of one column, and the next call makes two.
    auto colonne = automatiche_ ? std::vector<ColonnaGriglia>{} : colonne_;
    colonne.push_back(colonna);
    impostaColonne(std::move(colonne));
    return columnCount() - 1;
}

void KvaRowSetModel::colonneAutomatiche() {
    ridefinisci([&] {
        // Emptied first, so ricalcolaColonne() finds no earlier definitions to carry over and the
        // columns start from their defaults.
        colonne_.clear();
        automatiche_ = true;
    });
}

void KvaRowSetModel::modificaColonna(int c, const std::function<void(ColonnaGriglia&)>& modifica) {
    // An index out of range throws here, before anything is changed.
    ColonnaGriglia& col = colonne_.at(size_t(c));
    const QString campo = col.campo;
    modifica(col);
    // A different field makes the stored row set index stale, so the model is reset. In automatic
    // mode that also replaces colonne_, leaving col dangling: nothing may use it after the call.
    if (col.campo.compare(campo, Qt::CaseInsensitive) != 0) {
        ridefinisci([] {});
        return;
    }
    // The callback may have changed the declared type or the kind of sum, so both cached results
    // are dropped before the views read again.
    tipi_[size_t(c)].reset();
    somme_[size_t(c)].reset();
    emit headerDataChanged(Qt::Horizontal, c, c);
    if (rowCount() > 0) emit dataChanged(index(0, c), index(rowCount() - 1, c));
    emit colonnaModificata(c);
}

void KvaRowSetModel::impostaVisibilita(int c, bool visibile) {
    ColonnaGriglia& col = colonne_.at(size_t(c));
    // Without a real change no signal goes out, so a view that reports its own column state back
    // here cannot start a loop.
    if (col.visibile == visibile) return;
    col.visibile = visibile;
    emit colonnaModificata(c);
}

void KvaRowSetModel::impostaDidascalia(const QString& campo, const QString& didascalia) {
    const int c = colonnaDi(campo);
    if (c >= 0) modificaColonna(c, [&](ColonnaGriglia& col) { col.didascalia = didascalia; });
}

// Call it inside a model reset, since it can change the number of columns.
void KvaRowSetModel::ricalcolaColonne() {
    if (automatiche_) {
        std::vector<ColonnaGriglia> colonne;
        if (rs_) {
            for (const auto& c : rs_->colonne()) {
                ColonnaGriglia col;
                col.campo = c.nome;
                // An automatic column keeps what the form said of it before the new query.
                for (const auto& vecchia : colonne_)
                    if (vecchia.campo.compare(c.nome, Qt::CaseInsensitive) == 0) col = vecchia;
                colonne.push_back(col);
            }
        }
        colonne_ = std::move(colonne);
    }
    // -1 marks a column without a field in the row set, such as a purely computed one; with no row
    // set every column has it.
    indiciRs_.assign(colonne_.size(), -1);
    if (rs_)
        for (size_t c = 0; c < colonne_.size(); ++c) indiciRs_[c] = rs_->indexOf(colonne_[c].campo);
    // These lists run parallel to colonne_ and are indexed without checks, so they must be resized
    // whenever the columns are.
    tipi_.assign(colonne_.size(), std::nullopt);
    somme_.assign(colonne_.size(), std::nullopt);
}

void KvaRowSetModel::invalidaCache() {
    for (size_t c = 0; c < colonne_.size(); ++c) {
        // A type inferred from the values can change with them: a column that was all NULL counts
        // as text until a first number is written. A declared type cannot, and tipoColonna()
        // returns it without looking at the cache.
        if (!colonne_[c].tipo) tipi_[c].reset();
        somme_[c].reset();
    }
}

int KvaRowSetModel::colonnaDi(const QString& campo) const {
    for (size_t c = 0; c < colonne_.size(); ++c)
        if (colonne_[c].campo.compare(campo, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

int KvaRowSetModel::colonnaRowSet(int c) const {
    return c >= 0 && size_t(c) < indiciRs_.size() ? indiciRs_[size_t(c)] : -1;
}

// The declared type wins, then the cached one, then the database oid, then the first value that is
// not NULL. With oid 0 and the values NULL, NULL, 12, the type is that of 12. If nothing decides,
// the column is text; this includes a computed column that declares no type and has no field.
TipoDato KvaRowSetModel::tipoColonna(int c) const {
    const ColonnaGriglia& col = colonne_.at(size_t(c));
    if (col.tipo) return *col.tipo;
    auto& cache = tipi_[size_t(c)];
    if (cache) return *cache;
    TipoDato tipo = TipoDato::Testo;
    const int rc = colonnaRowSet(c);
    if (rs_ && rc >= 0) {
        const unsigned oid = rs_->colonne()[size_t(rc)].oid;
        if (oid != 0) {
            tipo = formati::tipoDaOid(oid);
        } else {
            // A column added in memory: its type is the type of its values.
            for (int r = 0; r < rs_->rowCount(); ++r) {
                const QVariant v = rs_->value(r, rc);
                if (!v.isNull()) {
                    tipo = formati::tipoDaValore(v);
                    break;
                }
            }
        }
    }
    cache = tipo;
    return tipo;
}

bool KvaRowSetModel::casella(int c) const {
    return colonne_[size_t(c)].casella && tipoColonna(c) == TipoDato::Booleano;
}

// ---- editing and styles ---------------------------------------------------

bool KvaRowSetModel::cellaModificabile(int riga, int colonna) const {
    // The callback is asked last, and only for cells that all the fixed conditions allow.
    // flagsColonna() repeats these conditions for a whole column, so a new one must be added in
    // both places.
    if (solaLettura_ || !rs_ || colonnaRowSet(colonna) < 0) return false;
    if (!colonne_.at(size_t(colonna)).modificabile) return false;
    if (tipoColonna(colonna) == TipoDato::Binario) return false;
    return !modificabilita_ || modificabilita_(riga, colonna);
}

void KvaRowSetModel::impostaStileCella(std::function<QString(int, int)> f) {
    stileCella_ = std::move(f);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void KvaRowSetModel::impostaStileRiga(std::function<QString(int)> f) {
    stileRiga_ = std::move(f);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void KvaRowSetModel::impostaRigheAlternate(bool v) {
    righeAlternate_ = v;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

template <typename F>
void KvaRowSetModel::perOgniStile(int riga, int colonna, F&& stile) const {
    // The strongest first: the cell callback, the row callback, the column's
    // style, the alternating rows.
    if (stileCella_) stile(stileCella_(riga, colonna));
    if (stileRiga_) stile(stileDellaRiga(riga));
    stile(colonne_.at(size_t(colonna)).stile);
    if (righeAlternate_) {
        static const QString pari = QStringLiteral("cxStyleRigaPariStandard");
        static const QString dispari = QStringLiteral("cxStyleRigaDispariStandard");
        stile(riga % 2 == 0 ? pari : dispari);
    }
}

QStringList KvaRowSetModel::stiliCella(int riga, int colonna) const {
    QStringList nomi;
    perOgniStile(riga, colonna, [&](const QString& nome) {
        if (!nome.isEmpty() && Stili::esisteCella(nome)) nomi << nome;
    });
    return nomi;
}

KvaRowSetModel::StiliRisolti KvaRowSetModel::stiliRisolti(int riga, int colonna) const {
    StiliRisolti r;
    perOgniStile(riga, colonna, [&r](const QString& nome) {
        // perOgniStile() calls back at most four times, which is the size of the array; another
        // source of styles there needs another slot.
        if (const StileCella* s = nome.isEmpty() ? nullptr : Stili::trovaCella(nome)) r.stili[size_t(r.quanti++)] = s;
    });
    return r;
}

QString KvaRowSetModel::stileDellaRiga(int riga) const {
    // Normally the callback runs at each request. While a RigheFerme exists it runs once per row
    // and the answer is reused for the row's other cells.
    if (!righeFerme_) return stileRiga_(riga);
    auto noto = stiliRigheFerme_.constFind(riga);
    if (noto == stiliRigheFerme_.constEnd()) noto = stiliRigheFerme_.insert(riga, stileRiga_(riga));
    return *noto;
}

// Makes row styles cacheable for the lifetime of this object. Data changes do not clear that
// cache, so it should span only work during which the rows stay as they are, such as one paint.
KvaRowSetModel::RigheFerme::RigheFerme(const KvaRowSetModel& m) : m_(m), prima_(m.righeFerme_) {
    m_.righeFerme_ = true;
}

KvaRowSetModel::RigheFerme::~RigheFerme() {
    m_.righeFerme_ = prima_;
    // Guards can be nested: an inner one finds the flag already true, restores it to true and
    // leaves the cache to the outermost.
    if (!prima_) m_.stiliRigheFerme_.clear();
}

// ---- rows ------------------------------------------------------------------

int KvaRowSetModel::aggiungiRiga() {
    if (!rs_) throw EKvaError(QStringLiteral("Nessun insieme di righe collegato alla griglia"));
    const int riga = rs_->rowCount();
    beginInsertRows({}, riga, riga);
    rs_->appendRow();
    // Runs before endInsertRows(), so views first see the row with its initial values already
    // filled in. The callback writes to the row set directly, as the row is not yet announced.
    if (nuovaRiga_) nuovaRiga_(*rs_, riga);
    invalidaCache();
    endInsertRows();
    emit datiModificati();
    return riga;
}

void KvaRowSetModel::eliminaRiga(int riga) {
    if (!rs_ || riga < 0 || riga >= rs_->rowCount()) return;
    beginRemoveRows({}, riga, riga);
    rs_->deleteRow(riga);
    invalidaCache();
    endRemoveRows();
    emit datiModificati();
}

QVariant KvaRowSetModel::valore(int riga, int colonna) const {
    // A calculation takes precedence even if the row set has a field of the same name, and it is
    // called only with an existing row.
    if (colonna >= 0 && colonna < columnCount() && colonne_[size_t(colonna)].calcolo) {
        if (!rs_ || riga < 0 || riga >= rs_->rowCount()) return {};
        return colonne_[size_t(colonna)].calcolo(riga);
    }
    const int rc = colonnaRowSet(colonna);
    if (!rs_ || rc < 0 || riga < 0 || riga >= rs_->rowCount()) return {};
    return rs_->value(riga, rc);
}

bool KvaRowSetModel::impostaValore(int riga, int colonna, const QVariant& immesso) {
    if (riga < 0 || riga >= rowCount() || colonna < 0 || colonna >= columnCount()) return false;
    if (!cellaModificabile(riga, colonna)) return false;
    const TipoDato tipo = tipoColonna(colonna);
    QVariant nuovo;
    // Input that cannot be read as the column's type refuses the edit and leaves the cell as it
    // was.
    if (!formati::interpreta(immesso, tipo, nuovo)) return false;
    const QVariant attuale = valore(riga, colonna);
    const bool attualeNullo = attuale.isNull();
    // An empty text confirmed over a NULL counts as still NULL, so nothing is written. Over "abc"
    // the same input is a real change and goes on to setValue().
    const bool nuovoNullo = nuovo.isNull() || (tipo == TipoDato::Testo && nuovo.toString().isEmpty() && attualeNullo);
    // Confirming a cell without changing it leaves the row as it was.
    if (attualeNullo && nuovoNullo) return true;
    if (!attualeNullo && !nuovoNullo && formati::confronta(attuale, nuovo) == 0) return true;
    rs_->setValue(riga, colonnaRowSet(colonna), nuovo);
    invalidaCache();
    // The whole row is announced, because computed columns and styles may depend on the edited
    // field.
    emit dataChanged(index(riga, 0), index(riga, columnCount() - 1));
    emit datiModificati();
    emit cellaModificata(riga, colonne_[size_t(colonna)].campo);
    return true;
}

// The way in for code, not for the user: it skips cellaModificabile() and the conversion, accepts
// fields that have no column, and does not emit cellaModificata.
void KvaRowSetModel::scrivi(int riga, const QString& campo, const QVariant& valore) {
    if (!rs_) throw EKvaError(QStringLiteral("Nessun insieme di righe collegato alla griglia"));
    rs_->setValue(riga, campo, valore);
    rigaCambiata(riga);
    emit datiModificati();
}

void KvaRowSetModel::rigaCambiata(int riga) {
    invalidaCache();
    if (rowCount() == 0 || columnCount() == 0) return;
    // A negative row stands for the whole table.
    if (riga < 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    else if (riga < rowCount()) emit dataChanged(index(riga, 0), index(riga, columnCount() - 1));
}

QList<QVariant> KvaRowSetModel::valoriColonna(int colonna, const std::vector<int>& righe) const {
    QList<QVariant> valori;
    // An empty list means all rows, not none: a caller with an empty selection must handle that
    // case itself or it gets the total of the table.
    if (righe.empty()) {
        for (int r = 0; r < rowCount(); ++r) valori << valore(r, colonna);
    } else {
        for (int r : righe) valori << valore(r, colonna);
    }
    return valori;
}

QVariant KvaRowSetModel::somma(int colonna, const std::vector<int>& righe) const {
    const TipoSomma tipo = colonne_.at(size_t(colonna)).somma;
    if (tipo == TipoSomma::Nessuna) return {};
    return aggregati::calcola(tipo, valoriColonna(colonna, righe));
}

QVariant KvaRowSetModel::sommaTutte(int colonna) const {
    auto& cache = somme_.at(size_t(colonna));
    // The optional tells "not yet computed" from a computed but invalid result, so a column
    // without a sum is not evaluated again either.
    if (!cache) cache = somma(colonna);
    return *cache;
}

QString KvaRowSetModel::testoSomma(int colonna, const QVariant& s) const {
    const ColonnaGriglia& col = colonne_.at(size_t(colonna));
    if (col.somma == TipoSomma::Nessuna || !s.isValid()) return {};
    if (!col.mascheraPiede.isEmpty()) {
        // The mask needs a number; a sum that does not convert, such as the minimum of a text
        // column, falls through to the ordinary format.
        Decimal d;
        if (formati::comeDecimal(s, d)) return formati::formattaMaschera(d, col.mascheraPiede);
    }
    // A count is a plain integer whatever the column holds. A minimum or maximum is one of the
    // column's values and keeps its type, so the earliest date prints as a date; other sums print
    // as decimals.
    const QString testo = col.somma == TipoSomma::Conteggio
                              ? QString::number(s.toInt())
                              : formati::formatta(s, col.somma == TipoSomma::Minimo || col.somma == TipoSomma::Massimo
                                                          ? tipoColonna(colonna)
                                                          : TipoDato::Decimale,
                                                  col.formato);
    return aggregati::etichetta(col.somma) + testo;
}

void KvaRowSetModel::impostaAnteprima(const QString& campo, int righeMassime) {
    campoAnteprima_ = campo;
    righeAnteprima_ = righeMassime;
    rigaCambiata();
}

QString KvaRowSetModel::anteprima(int riga) const {
    if (campoAnteprima_.isEmpty() || !rs_ || riga < 0 || riga >= rs_->rowCount()) return {};
    // Looked up in the row set, not among the columns, so the preview field need not be shown in
    // the grid.
    const int c = rs_->indexOf(campoAnteprima_);
    if (c < 0) return {};
    const QString testo = rs_->value(riga, c).toString().trimmed();
    if (testo.isEmpty()) return {};
    QStringList righe = testo.split(QLatin1Char('\n'));
    // With a limit of 3, a text of five lines gives its first three, the third ending in the
    // ellipsis; a text of exactly three is left whole.
    if (righe.size() > righeAnteprima_) {
        righe = righe.mid(0, righeAnteprima_);
        righe.last() += QStringLiteral(" …");
    }
    return righe.join(QLatin1Char('\n'));
}

// ---- QAbstractItemModel ----------------------------------------------------

int KvaRowSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rs_ ? 0 : rs_->rowCount();
}

int KvaRowSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(colonne_.size());
}

void KvaRowSetModel::impostaIconaColonna(const QString& campo, std::function<int(int riga)> icona, bool soloIcona) {
    const int c = colonnaDi(campo);
    if (c < 0) return;
    // An unknown field has already been ignored above. The wrapper only adapts the signature,
    // since column image functions also receive the row set.
    modificaColonna(c, [&](ColonnaGriglia& colonna) {
        colonna.immagine = [icona](const RowSet&, int riga) { return icona(riga); };
        colonna.soloImmagine = soloIcona;
    });
}

namespace {

// The first of the cell's styles that sets the role.
QVariant ruoloStili(const std::array<const StileCella*, 4>& stili, int quanti, int role) {
    for (int i = 0; i < quanti; ++i) {
        QVariant v = Stili::ruolo(*stili[size_t(i)], role);
        if (v.isValid()) return v;
    }
    return {};
}

}  // namespace

QVariant KvaRowSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rs_ || index.row() >= rs_->rowCount() || index.column() >= columnCount()) return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // These cells have no text: the check box comes from CheckStateRole, the picture from
        // DecorationRole.
        if (casella(c) || colonne_[size_t(c)].soloImmagine) return {};
        return formati::formatta(valore(r, c), tipoColonna(c), colonne_[size_t(c)].formato);
    case Qt::EditRole: {
        // Editors work on text: an empty cell stays empty (NULL) unless
        // something is typed, which a date or number spin box cannot offer.
        const QVariant v = valore(r, c);
        if (tipoColonna(c) == TipoDato::Booleano) return v;
        return formati::testoModifica(v, tipoColonna(c));
    }
    case Qt::CheckStateRole:
        if (!casella(c)) return {};
        return Campo(valore(r, c)).asBoolean() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const TipoDato t = tipoColonna(c);
        if (formati::numerico(t)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (t == TipoDato::Booleano) return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        const StiliRisolti s = stiliRisolti(r, c);
        return ruoloStili(s.stili, s.quanti, role);
    }
    case RuoloValore:
        return valore(r, c);
    case RuoloRigaSorgente:
        return r;
    // The value of KvaModelloGruppi::Dato: in the flat table each row is a data row, so a delegate
    // can ask either model the same question.
    case RuoloTipoRiga:
        return 0;
    case RuoloStili:
        return stiliCella(r, c);
    case RuoloTipoDato:
        return int(tipoColonna(c));
    case RuoloMaschera:
        return colonne_[size_t(c)].maschera;
    case RuoloLookup:
        return QVariant::fromValue(colonne_[size_t(c)].lookup.get());
    case RuoloAnteprima:
        return anteprima(r);
    case RuoloImmagine:
        return colonne_[size_t(c)].immagine ? colonne_[size_t(c)].immagine(*rs_, r) : -1;
    case RuoloCampo:
        return colonne_[size_t(c)].campo;
    case Qt::DecorationRole: {
        const int immagine = colonne_[size_t(c)].immagine ? colonne_[size_t(c)].immagine(*rs_, r) : -1;
        return immagine < 0 ? QVariant() : QVariant(immagini::Condivisa(immagine));
    }
    case Qt::ToolTipRole:
        return colonne_[size_t(c)].suggerimento ? QVariant(colonne_[size_t(c)].suggerimento(r)) : QVariant();
    default:
        return {};
    }
}

void KvaRowSetModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    const bool valido = index.isValid() && rs_ && index.row() < rs_->rowCount() && index.column() < columnCount();
    std::optional<StiliRisolti> stili;
    for (QModelRoleData& d : roleDataSpan) {
        const int ruolo = d.role();
        if (valido && (ruolo == Qt::BackgroundRole || ruolo == Qt::ForegroundRole || ruolo == Qt::FontRole)) {
            // A view asks for background, foreground and font together; the styles are resolved at
            // the first of the three and reused, so the style callbacks run once per cell instead
            // of three times.
            if (!stili) stili = stiliRisolti(index.row(), index.column());
            d.setData(ruoloStili(stili->stili, stili->quanti, ruolo));
        } else {
            d.setData(data(index, ruolo));
        }
    }
}

bool KvaRowSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    if (role == Qt::CheckStateRole) {
        if (!casella(index.column())) return false;
        // Only Checked becomes true; the result passes the same checks as typed input.
        return impostaValore(index.row(), index.column(), value.toInt() == Qt::Checked);
    }
    if (role != Qt::EditRole) return false;
    return impostaValore(index.row(), index.column(), value);
}

Qt::ItemFlags KvaRowSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (const std::optional<Qt::ItemFlags> f = flagsColonna(index.column())) return *f;
    Qt::ItemFlags f = flagsDiBase();
    if (cellaModificabile(index.row(), index.column()))
        f |= casella(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

Qt::ItemFlags KvaRowSetModel::flagsDiBase() const {
    // A flat table: the tree view lays out a long list without asking each
    // row for children.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (trascinabile_) f |= Qt::ItemIsDragEnabled;
    return f;
}

// Answers for a whole column when the row makes no difference, which spares flags() a check per
// cell. An empty result means the per-cell callback has to decide, or the column does not exist.
std::optional<Qt::ItemFlags> KvaRowSetModel::flagsColonna(int colonna) const {
    if (colonna < 0 || colonna >= columnCount()) return std::nullopt;
    const bool mai = solaLettura_ || !rs_ || colonnaRowSet(colonna) < 0 || !colonne_[size_t(colonna)].modificabile ||
                     tipoColonna(colonna) == TipoDato::Binario;
    if (mai) return flagsDiBase();
    if (modificabilita_) return std::nullopt;
    return flagsDiBase() | (casella(colonna) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant KvaRowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    const ColonnaGriglia& col = colonne_[size_t(section)];
    if (col.didascalia.isEmpty() && nomiCampi_) return col.campo;
    // A caption that is only the field's name ("id_lavorazione") is no caption to read.
    const bool senza = col.didascalia.isEmpty() ||
                       (col.didascalia.contains(u'_') && col.didascalia.compare(col.campo, Qt::CaseInsensitive) == 0);
    // The caption "id_lavorazione" on the field of that name is replaced by a derived one, while
    // "Note" on the field "note" has no underscore and stays.
    return senza ? formati::didascaliaDaCampo(col.campo) : col.didascalia;
}

bool KvaRowSetModel::insertRows(int row, int count, const QModelIndex& parent) {
    // A row set only grows at its end.
    if (parent.isValid() || !rs_ || row != rowCount() || count < 1) return false;
    // Each row is announced on its own and gets its initial values from aggiungiRiga(), so no
    // begin/end pair belongs here.
    for (int i = 0; i < count; ++i) aggiungiRiga();
    return true;
}

bool KvaRowSetModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || !rs_ || row < 0 || count < 1 || row + count > rowCount()) return false;
    // From the last row back, because each removal shifts the rows after it: removing 3 rows from
    // 5 deletes 7, 6 and 5, whereas going forward would hit the wrong ones.
    for (int i = count - 1; i >= 0; --i) eliminaRiga(row + i);
    return true;
}
