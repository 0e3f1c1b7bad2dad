/*
 * Reads and saves the working week and the holidays, and prepares the monthly calendar for
 * painting. carica fills DatiOrari, the page edits its row sets, and parteOrari writes them back
 * through the two UpdateSql sets. The calendar takes a separate path: the database computes the
 * days of a month, giorniDaRighe turns them into paintable values, and the position functions
 * place each month on the tab.
 */
#include "masterdata/azienda/OrariAziendali.h"
#include "core/controlli/Calendari.h"
#include <QLocale>

namespace orari {

UpdateSql sqlSettimana() {
    // The row is found by the id_giorno it was read with, so the day number itself can be edited.
    return {"INSERT INTO tipical_week (id_giorno, id_categoria, nome_giorno, ore_lavorative)"
            " VALUES (:id_giorno, :id_categoria, :nome_giorno, :ore_lavorative)",
            "UPDATE tipical_week SET id_giorno = :id_giorno, id_categoria = :id_categoria,"
            " nome_giorno = :nome_giorno, ore_lavorative = :ore_lavorative"
            " WHERE id_giorno = :OLD_id_giorno",
            "DELETE FROM tipical_week WHERE id_giorno = :OLD_id_giorno"};
}

UpdateSql sqlFestivita() {
    // The insert names no id_festivita, so the database has to supply it.
    return {"INSERT INTO festivita (nome_festivita, giorno, mese, id_categoria, ore_lavorative)"
            " VALUES (:nome_festivita, :giorno, :mese, :id_categoria, :ore_lavorative)",
            "UPDATE festivita SET nome_festivita = :nome_festivita, giorno = :giorno, mese = :mese,"
            " id_categoria = :id_categoria, ore_lavorative = :ore_lavorative"
            " WHERE id_festivita = :OLD_id_festivita",
            "DELETE FROM festivita WHERE id_festivita = :OLD_id_festivita"};
}

RowSet leggiSettimana(Connection& db) { return db.query("SELECT * FROM tipical_week ORDER BY id_giorno"); }

RowSet leggiFestivita(Connection& db) {
    // id_festivita settles the order of holidays that fall on the same day.
    return db.query("SELECT * FROM festivita ORDER BY mese, giorno, id_festivita");
}

RowSet leggiCategorie(Connection& db) { return db.query("SELECT * FROM categorie_giorni ORDER BY id_categoria"); }

void carica(Connection& db, DatiOrari& d) {
    d.settimana = leggiSettimana(db);
    d.festivita = leggiFestivita(db);
    d.categorie = leggiCategorie(db);
}

gestione::ParteSalvataggio parteOrari(DatiOrari& d) {
    // One part, so the host keeps the order week-then-holidays whatever it
    // does with the other pages' parts.
    const gestione::ParteSalvataggio settimana = gestione::parteRowSet("settimana", &d.settimana, sqlSettimana());
    const gestione::ParteSalvataggio festivita = gestione::parteRowSet("festivita", &d.festivita, sqlFestivita());
    gestione::ParteSalvataggio p;
    p.nome = "orari";
    // The two parts are captured by copy, but they work on the row sets inside `d`, which must
    // therefore outlive the returned part. If writing the week throws, the holidays are not
    // attempted.
    p.scrivi = [settimana, festivita](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        settimana.scrivi(uow, chiavi);
        festivita.scrivi(uow, chiavi);
    };
    p.conferma = [settimana, festivita] {
        settimana.conferma();
        festivita.conferma();
    };
    p.annulla = [settimana, festivita] {
        settimana.annulla();
        festivita.annulla();
    };
    p.modificata = [settimana, festivita] { return settimana.modificata() || festivita.modificata(); };
    return p;
}

std::vector<GiornoCalendario> giorniDaRighe(const RowSet& righe) {
    std::vector<GiornoCalendario> giorni;
    if (righe.columnCount() < 3) return giorni;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QDate data = Campo(righe.value(i, 0)).asDate();
        const QVariant stato = righe.value(i, 1);
        const QVariant colore = righe.value(i, 2);
        // A skipped row leaves no entry for its day, so the result can be shorter than the month
        // and must be searched by `giorno`, not by index.
        if (!data.isValid() || stato.isNull() || colore.isNull()) continue;
        giorni.push_back({data.day(), Campo(stato).asInteger(), calendari::ColoreDaValore(colore)});
    }
    return giorni;
}

std::vector<GiornoCalendario> giorniDelMese(Connection& db, int mese, int anno) {
    return giorniDaRighe(
        db.query("SELECT * FROM get_calendario_mese(:mese, :anno)", {{"mese", mese}, {"anno", anno}}));
}

QRect posizioneMese(int mese, const QSize& area) {
    // On an area of 1210 x 645 a month is 300 wide and 150 high. June has i = 5, so column 1 and
    // row 1: x = 300, y = 45 + 165 = 210, and its label starts at y = 195.
    const int i = mese - 1;
    const int larghezza = (area.width() - 10) / 4;
    const int altezza = (area.height() - 45) / 4;
    return QRect(larghezza * (i % 4), 45 + (i / 4) * (altezza + 15), larghezza, altezza);
}

QRect posizioneEtichettaMese(int mese, const QSize& area) {
    const QRect griglia = posizioneMese(mese, area);
    return QRect(griglia.left(), griglia.top() - 15, griglia.width(), 15);
}

QString nomeMese(int mese) {
    // Qt gives an empty name for a month outside 1-12, hence the check before the first letter is
    // touched. Italian month names come in lower case.
    QString nome = QLocale(QLocale::Italian, QLocale::Italy).standaloneMonthName(mese, QLocale::LongFormat);
    if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
    return nome;
}

}  // namespace orari
