/*
 * Holds the operators' week in memory as a Qt table and hands it to the view as text, colours and
 * drag payloads. A load goes through carica, which borrows the row reader of
 * ModelloSettimanaRisorse and decodes each day text once, so painting never parses JSON. Every day
 * lookup subtracts PrimaColonnaGiorno from the table column to reach slot 0 to 6 of a row. The
 * accessors taking a row and a column check their range first, while data relies on an index made
 * by this model.
 */
#include "planning/scheduling/ModelloOperatoriSettimana.h"
#include "core/Stili.h"
#include "core/grid/MimeRegistro.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "db/RowSet.h"
#include <QApplication>
#include <QLocale>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>
#include <set>

ModelloOperatoriSettimana::ModelloOperatoriSettimana(QObject* parent) : QAbstractTableModel(parent) {}

void ModelloOperatoriSettimana::carica(const RowSet& rs, const QDate& lunedi) {
    beginResetModel();
    lunedi_ = lunedi;
    // PrimaColonnaGiorno serves both as the first day column of the table and as that of the row
    // set, so the four fields read here must stay in columns 0 to 3. leggiRighe empties righe_
    // before filling it, which is why it has to run between the begin and end of the reset.
    ModelloSettimanaRisorse::leggiRighe(righe_, rs, PrimaColonnaGiorno, [&rs](Riga& r, int i) {
        r.id = rs.value(i, 0).toInt();
        r.codice = rs.value(i, 1).toString();
        r.cognome = rs.value(i, 2).toString();
        r.nome = rs.value(i, 3).toString();
    });
    endResetModel();
}

QDate ModelloOperatoriSettimana::giorno(int colonna) const {
    // Columns 4 to 10 are days: with a Monday of 2 March, column 6 gives 4 March. Before the first
    // load lunedi_ is invalid and so is the result, which testoGiorno and datiGiorno take as "not
    // a day cell".
    if (colonna < PrimaColonnaGiorno || colonna > PrimaColonnaGiorno + 6) return {};
    return lunedi_.addDays(colonna - PrimaColonnaGiorno);
}

int ModelloOperatoriSettimana::idOperatore(int riga) const {
    return riga >= 0 && riga < int(righe_.size()) ? righe_[size_t(riga)].id : 0;
}
QString ModelloOperatoriSettimana::cognome(int riga) const {
    return riga >= 0 && riga < int(righe_.size()) ? righe_[size_t(riga)].cognome : QString();
}
QString ModelloOperatoriSettimana::nome(int riga) const {
    return riga >= 0 && riga < int(righe_.size()) ? righe_[size_t(riga)].nome : QString();
}

QString ModelloOperatoriSettimana::testoGiorno(int riga, int colonna) const {
    if (riga < 0 || riga >= int(righe_.size()) || !giorno(colonna).isValid()) return {};
    return righe_[size_t(riga)].testi[size_t(colonna - PrimaColonnaGiorno)];
}

const TDatiAssegnazioneOperatore* ModelloOperatoriSettimana::datiGiorno(int riga, int colonna) const {
    if (riga < 0 || riga >= int(righe_.size()) || !giorno(colonna).isValid()) return nullptr;
    // The pointer goes into righe_, so it must not be kept across the next carica.
    return &righe_[size_t(riga)].dati[size_t(colonna - PrimaColonnaGiorno)];
}

int ModelloOperatoriSettimana::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(righe_.size());
}

int ModelloOperatoriSettimana::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PrimaColonnaGiorno + 7;
}

QVariant ModelloOperatoriSettimana::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() >= int(righe_.size())) return {};
    const Riga& r = righe_[size_t(indice.row())];
    const int c = indice.column();
    if (c < PrimaColonnaGiorno) {
        if (ruolo == Qt::BackgroundRole) return Stili::Colori::Crema;
        if (ruolo == Qt::ForegroundRole) return Stili::Colori::BluNavy;
        if (ruolo != Qt::DisplayRole) return {};
        switch (c) {
        case 0: return r.id;
        case 1: return r.codice;
        case 2: return r.cognome;
        default: return r.nome;
        }
    }
    const TDatiAssegnazioneOperatore& d = r.dati[size_t(c - PrimaColonnaGiorno)];
    if (ruolo == Qt::BackgroundRole) {
        // ColoreTurno counts from 0, the data from 1. A turno of 0 (no allocation) or above 3
        // takes the window colour instead.
        if (d.turno >= 1 && d.turno <= 3) return ColoreTurno(d.turno - 1);
        return QApplication::palette().color(QPalette::Window);
    }
    if (ruolo == Qt::DisplayRole && d.turno > 0) {
        // "0.##h": up to two decimals, none when whole.
        return QLocale().toString(d.secondi_allocati / 3600.0, 'f', 2)
                   .remove(QRegularExpression("[,.]?0+$")) + "h";
    }
    return {};
}

QVariant ModelloOperatoriSettimana::headerData(int sezione, Qt::Orientation orientamento, int ruolo) const {
    if (orientamento != Qt::Horizontal || ruolo != Qt::DisplayRole) return QAbstractTableModel::headerData(sezione, orientamento, ruolo);
    static const char* const nomi[] = {"ID", "Cod.", "Cognome", "Nome", "Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};
    return sezione >= 0 && sezione < 11 ? QString(nomi[sezione]) : QVariant();
}

Qt::ItemFlags ModelloOperatoriSettimana::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ModelloOperatoriSettimana::mimeTypes() const { return {mimeRegistro::Tipo}; }

QMimeData* ModelloOperatoriSettimana::mimeData(const QModelIndexList& indici) const {
    PayloadRegistro p;
    p.registro = RegistroOperatori;
    p.campiChiave = {"id_operatore"};
    std::set<int> righe;
    // A selection holds one index per cell, so the set reduces several cells of a row to one
    // payload entry and puts the rows in ascending order.
    for (const QModelIndex& i : indici) righe.insert(i.row());
    for (int riga : righe) {
        const Riga& r = righe_[size_t(riga)];
        p.righe.append({{r.id}, {{"id_operatore", r.id}, {"codice_operatore", r.codice},
                                 {"cognome_operatore", r.cognome}, {"nome_operatore", r.nome}}});
    }
    return mimeRegistro::creaMimeData(p);
}
