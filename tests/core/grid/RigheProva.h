#pragma once
#include "core/Dialoghi.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

namespace prova {

// Server types of the columns of the in-memory row sets below.
inline constexpr unsigned Int4 = 23, Numeric = 1700, Text = 25, Date = 1082, Bool = 16;

inline QVariant dec(const char* testo) { return QVariant::fromValue(Decimal(testo)); }

// A row set as if read from the server: its rows are plain rows, not pending.
inline RowSet righeLette(std::vector<RowSet::Colonna> colonne, const std::vector<QVariantList>& righe) {
    RowSet rs(std::move(colonne));
    for (const QVariantList& valori : righe) {
        const int r = rs.appendRow();
        for (int c = 0; c < valori.size(); ++c) rs.setValue(r, c, valori[c]);
    }
    rs.commitUpdates();
    return rs;
}

// Order lines: codice (text), articolo (text), quantita (int), importo (numeric),
// data (date), evasa (bool).
inline RowSet righeOrdine() {
    return righeLette({{"codice", Text}, {"articolo", Text}, {"quantita", Int4}, {"importo", Numeric},
                       {"data", Date}, {"evasa", Bool}},
                      {
                          {"R1", "Vite", 10, dec("0.10"), QDate(2024, 3, 1), true},
                          {"R2", "Dado", 5, dec("0.20"), QDate(2024, 3, 2), false},
                          {"R3", "Vite", 7, dec("1234.505"), QDate(2024, 2, 28), false},
                          {"R4", "Rondella", 1, QVariant(), QVariant(), false},
                      });
}

// Every test that may ask a dialog answers from the script.
class ConDialoghi : public ::testing::Test {
protected:
    void SetUp() override {
        risposte().attiva(true);
        risposte().azzera();
    }
    void TearDown() override {
        risposte().azzera();
        risposte().attiva(false);
    }
};

}  // namespace prova
