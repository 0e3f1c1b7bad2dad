#pragma once
#include "db/RowSet.h"
#include "planning/scheduling/JSONResourceData.h"
#include <QAbstractTableModel>
#include <QDate>
#include <QStringList>
#include <array>
#include <vector>

// The rows of a weekly machine board: one per machine, columns "Risorsa",
// "Descrizione" and the seven days of the week (Monday first). Each day
// cell's text is read once per load into a TResourceDayData, which the
// delegate draws (DelegatoSettimanaRisorse); a board whose cells carry other
// texts reads them through testoGiorno.
//
// Embedding: put it under a VistaSettimanaRisorse with a
// DelegatoSettimanaRisorse; load it with carica(rowSet, monday), where the
// row set has codice_risorsa_tecnologica, descrizione_risorsa_tecnologica
// and the seven day columns (lunedi ... domenica) in that order.
class ModelloSettimanaRisorse : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColonnaRisorsa = 0;
    static constexpr int ColonnaDescrizione = 1;
    static constexpr int PrimaColonnaGiorno = 2;
    static constexpr int NumeroColonne = 9;

    explicit ModelloSettimanaRisorse(QObject* parent = nullptr);

    void carica(const RowSet& rs, const QDate& lunedi);
    void svuota(const QDate& lunedi);

    QDate lunedi() const { return lunedi_; }
    // The day of a column (invalid outside the day columns).
    QDate giorno(int colonna) const;
    static bool colonnaGiorno(int colonna) { return colonna >= PrimaColonnaGiorno && colonna < NumeroColonne; }

    QString risorsa(int riga) const;
    QStringList risorse() const;
    QString testoGiorno(int riga, int colonna) const;
    // nullptr outside the day cells.
    const TResourceDayData* datiGiorno(int riga, int colonna) const;
    int righe() const { return int(righe_.size()); }

    // "Lunedì 02/03", ...
    static QString didascaliaGiorno(int indice, const QDate& giorno);

    // The rows of a weekly board read from `rs`: `testata` fills a row's own
    // fields from row i, then the seven day cells follow from column `prima`
    // on, each text kept with the data it decodes to (as many days as the
    // row set has columns for). Shared with the operators' board.
    template <class RigaSettimana, class Testata>
    static void leggiRighe(std::vector<RigaSettimana>& righe, const RowSet& rs, int prima, Testata testata);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation orientamento, int ruolo = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    struct Riga {
        QString codice;
        QString descrizione;
        std::array<QString, 7> testi;
        std::array<TResourceDayData, 7> dati;
    };
    std::vector<Riga> righe_;
    QDate lunedi_;
};

template <class RigaSettimana, class Testata>
void ModelloSettimanaRisorse::leggiRighe(std::vector<RigaSettimana>& righe, const RowSet& rs, int prima,
                                         Testata testata) {
    using Dati = typename decltype(RigaSettimana::dati)::value_type;
    righe.clear();
    righe.reserve(size_t(rs.rowCount()));
    for (int i = 0; i < rs.rowCount(); ++i) {
        RigaSettimana r;
        testata(r, i);
        for (int g = 0; g < 7 && g + prima < rs.columnCount(); ++g) {
            r.testi[size_t(g)] = rs.value(i, g + prima).toString();
            r.dati[size_t(g)] = Dati(r.testi[size_t(g)]);
        }
        righe.push_back(std::move(r));
    }
}
