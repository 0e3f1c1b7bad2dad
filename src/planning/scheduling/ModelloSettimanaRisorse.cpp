/*
 * Keeps one week of machine rows and gives the view their codes, descriptions and dated day
 * headings. carica and svuota both replace the week and the rows inside a model reset, then
 * announce the headings again because these carry the dates of the week. Day cells return nothing
 * through data: their content is reached by row and column through testoGiorno and datiGiorno.
 */
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "db/RowSet.h"

ModelloSettimanaRisorse::ModelloSettimanaRisorse(QObject* parent) : QAbstractTableModel(parent) {}

void ModelloSettimanaRisorse::carica(const RowSet& rs, const QDate& lunedi) {
    beginResetModel();
    lunedi_ = lunedi;
    // Row set columns 0 and 1 fill the row's own fields and the days start at PrimaColonnaGiorno,
    // the same position as in the table.
    leggiRighe(righe_, rs, PrimaColonnaGiorno, [&rs](Riga& r, int i) {
        r.codice = rs.value(i, 0).toString();
        r.descrizione = rs.value(i, 1).toString();
    });
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, NumeroColonne - 1);
}

void ModelloSettimanaRisorse::svuota(const QDate& lunedi) {
    beginResetModel();
    // The week is set even though no rows remain, so the headings of an empty board still show its
    // dates.
    lunedi_ = lunedi;
    righe_.clear();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, NumeroColonne - 1);
}

QDate ModelloSettimanaRisorse::giorno(int colonna) const {
    if (!colonnaGiorno(colonna) || !lunedi_.isValid()) return {};
    return lunedi_.addDays(colonna - PrimaColonnaGiorno);
}

QString ModelloSettimanaRisorse::risorsa(int riga) const {
    return riga >= 0 && riga < righe() ? righe_[size_t(riga)].codice : QString();
}

QStringList ModelloSettimanaRisorse::risorse() const {
    QStringList codici;
    for (const Riga& r : righe_) codici << r.codice;
    return codici;
}

QString ModelloSettimanaRisorse::testoGiorno(int riga, int colonna) const {
    if (riga < 0 || riga >= righe() || !colonnaGiorno(colonna)) return {};
    return righe_[size_t(riga)].testi[size_t(colonna - PrimaColonnaGiorno)];
}

const TResourceDayData* ModelloSettimanaRisorse::datiGiorno(int riga, int colonna) const {
    if (riga < 0 || riga >= righe() || !colonnaGiorno(colonna)) return nullptr;
    // Points into righe_, so carica and svuota both make it invalid.
    return &righe_[size_t(riga)].dati[size_t(colonna - PrimaColonnaGiorno)];
}

QString ModelloSettimanaRisorse::didascaliaGiorno(int indice, const QDate& giorno) {
    static const char* const nomi[] = {"Lunedì ", "Martedì ", "Mercoledì ", "Giovedì ",
                                       "Venerdì ", "Sabato ", "Domenica "};
    // fromUtf8 is needed for the accented ì. The index counts from Monday as 0 and must not be
    // negative, since % would keep the sign; 7 wraps to Monday again. An invalid date adds no
    // text, leaving the name with its trailing space.
    return QString::fromUtf8(nomi[indice % 7]) + giorno.toString("dd/MM");
}

int ModelloSettimanaRisorse::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : righe();
}

int ModelloSettimanaRisorse::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumeroColonne;
}

QVariant ModelloSettimanaRisorse::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() >= righe()) return {};
    const Riga& r = righe_[size_t(indice.row())];
    // The tooltip repeats the cell's text. For a day column neither test below matches and the
    // result is empty.
    if (ruolo == Qt::DisplayRole || ruolo == Qt::ToolTipRole) {
        if (indice.column() == ColonnaRisorsa) return r.codice;
        if (indice.column() == ColonnaDescrizione) return r.descrizione;
    }
    return {};
}

QVariant ModelloSettimanaRisorse::headerData(int sezione, Qt::Orientation orientamento, int ruolo) const {
    if (orientamento != Qt::Horizontal || ruolo != Qt::DisplayRole) return QAbstractTableModel::headerData(sezione, orientamento, ruolo);
    if (sezione == ColonnaRisorsa) return QStringLiteral("Risorsa");
    if (sezione == ColonnaDescrizione) return QStringLiteral("Descrizione");
    // Without a valid Monday the heading is the bare day name, and trimmed removes the space meant
    // to precede the date.
    if (colonnaGiorno(sezione))
        return lunedi_.isValid() ? didascaliaGiorno(sezione - PrimaColonnaGiorno, giorno(sezione))
                                 : didascaliaGiorno(sezione - PrimaColonnaGiorno, {}).trimmed();
    return {};
}

Qt::ItemFlags ModelloSettimanaRisorse::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}
