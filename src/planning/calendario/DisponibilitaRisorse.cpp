/*
 * Reads the working-time tables into RowSets and writes their pending rows back with the insert,
 * update and delete statements defined here. A caller edits the RowSet it was given and hands it
 * to one of the post functions together with the matching UpdateSql. Each post opens a unit of
 * work, applies the rows, commits, and only then confirms the rows in memory. Holidays, day
 * categories and hour types go through the variant that also rebuilds a calendar year; shifts,
 * groups and shift rules do not touch the calendar.
 */
#include "planning/calendario/DisponibilitaRisorse.h"
#include "masterdata/azienda/TabelleAzienda.h"

namespace disponibilitaRisorse {

RowSet leggiFestivita(Connection& db) {
    // The left join keeps a holiday whose category is missing or not set; its nome_categoria is
    // then null.
    return db.query("SELECT f.*, c.nome_categoria FROM festivita f"
                    " LEFT JOIN categorie_giorni c USING (id_categoria)"
                    " ORDER BY f.mese, f.giorno, f.id_festivita");
}

RowSet leggiCategorie(Connection& db) { return db.query("SELECT * FROM categorie_giorni ORDER BY id_categoria"); }

RowSet leggiTipoOre(Connection& db) { return db.query("SELECT * FROM tipo_ore ORDER BY id_tipo_ora"); }

RowSet leggiTurni(Connection& db) { return db.query("SELECT * FROM turni ORDER BY id_turno"); }

RowSet leggiGruppi(Connection& db) { return db.query("SELECT * FROM gruppi_lavoro ORDER BY codice_gruppo"); }

RowSet leggiOperatoriGruppo(Connection& db, const QString& codiceGruppo) {
    return db.query("SELECT id_operatore, nome_operatore, cognome_operatore, codice_gruppo FROM operatori"
                    " WHERE codice_gruppo = :codice_gruppo ORDER BY cognome_operatore, nome_operatore, id_operatore",
                    {{"codice_gruppo", codiceGruppo}});
}

UpdateSql sqlCategorie() {
    const auto& tabelle = tabelle_azienda::tabelle();
    // The statements are looked up by the title of the lookup table, so this string has to stay
    // equal to the title used there.
    return tabelle[size_t(tabelle_azienda::indiceDi("Categoria Giorni"))].sql;
}

UpdateSql sqlTipoOre() {
    // Columns a new row leaves empty arrive as explicit nulls, which would bypass a column
    // default, hence the COALESCE on the flags and the priority. The update writes just three
    // columns, so colour, report priority and the other flags keep their stored values.
    return {"INSERT INTO tipo_ore (id_tipo_ora, nome_tipo, colore_tipo, determina_ore_turno, id_tipo_ora_osra,"
            " no_recupero, priorita_report, flag_recuperabile, flag_non_sommare_nel_totale)"
            " VALUES (:id_tipo_ora, :nome_tipo, :colore_tipo, COALESCE(:determina_ore_turno, false), :id_tipo_ora_osra,"
            " COALESCE(:no_recupero, false), COALESCE(:priorita_report, 0), COALESCE(:flag_recuperabile, false),"
            " COALESCE(:flag_non_sommare_nel_totale, false))",
            "UPDATE tipo_ore SET id_tipo_ora = :id_tipo_ora, nome_tipo = :nome_tipo,"
            " determina_ore_turno = :determina_ore_turno WHERE id_tipo_ora = :OLD_id_tipo_ora",
            "DELETE FROM tipo_ore WHERE id_tipo_ora = :OLD_id_tipo_ora"};
}

UpdateSql sqlTurni() {
    // An empty id_turno takes the next value of the column's own sequence, while a typed one is
    // stored as it is.
    return {"INSERT INTO turni (id_turno, nome_turno, colore_turno, nome_nel_report)"
            " VALUES (COALESCE(:id_turno, nextval(pg_get_serial_sequence('turni', 'id_turno'))),"
            " :nome_turno, :colore_turno, :nome_nel_report)",
            "UPDATE turni SET id_turno = :id_turno, nome_turno = :nome_turno, colore_turno = :colore_turno,"
            " nome_nel_report = :nome_nel_report WHERE id_turno = :OLD_id_turno",
            "DELETE FROM turni WHERE id_turno = :OLD_id_turno"};
}

UpdateSql sqlGruppi() {
    // The code is an editable key: the row is found through its old value and receives the new one
    // in the same update.
    return {"INSERT INTO gruppi_lavoro (codice_gruppo, nome_gruppo, gestione_semplificata)"
            " VALUES (:codice_gruppo, :nome_gruppo, true)",
            "UPDATE gruppi_lavoro SET codice_gruppo = :codice_gruppo, nome_gruppo = :nome_gruppo,"
            " gestione_semplificata = true WHERE codice_gruppo = :OLD_codice_gruppo",
            "DELETE FROM gruppi_lavoro WHERE codice_gruppo = :OLD_codice_gruppo"};
}

// Opens no unit of work itself, because the delete and the generation have to succeed or fail
// together with whatever else the caller is writing.
void rigeneraAnno(Connection& db, int anno) {
    db.exec("DELETE FROM calendario WHERE anno = :anno", {{"anno", anno}});
    // Called for its effect on the tables; the rows it returns are dropped.
    db.query("SELECT * FROM genera_calendario_annuale(:anno)", {{"anno", anno}});
}

void postaTabellaCalendario(Connection& db, RowSet& righe, const UpdateSql& sql, int anno) {
    UnitOfWork uow(db);
    righe.applyUpdates(db, sql);
    // Runs after the rows are applied and in the same transaction, so the server function builds
    // the year from the tables as just changed.
    rigeneraAnno(db, anno);
    uow.commit();
    righe.commitUpdates();
}

void postaTabella(Connection& db, RowSet& righe, const UpdateSql& sql) {
    UnitOfWork uow(db);
    righe.applyUpdates(db, sql);
    uow.commit();
    righe.commitUpdates();
}

void generaCalendarioAnnuale(Connection& db, int anno) {
    UnitOfWork uow(db);
    rigeneraAnno(db, anno);
    uow.commit();
}

RowSet leggiRegole(Connection& db, const QString& codiceGruppo) {
    // The lateral subquery yields at most one timetable per rule, so a shift with several
    // timetables does not multiply its rules. True sorts after false, hence DESC puts the group's
    // own timetable first: if shift 2 has timetables for groups A and B, a rule of A shows A's
    // times. A shift without a timetable keeps its rule, with null ingresso and uscita.
    return db.query(
        "SELECT R.codice_gruppo, G.nome_gruppo, R.dal_giorno, R.dal_mese, R.al_giorno, R.al_mese, R.id_turno,"
        " T.nome_turno, T.colore_turno, R.lun, R.mar, R.mer, R.gio, R.ven, R.sab, R.dom, O.ingresso, O.uscita"
        " FROM regole_turni_x_gruppo R"
        " INNER JOIN gruppi_lavoro G ON G.codice_gruppo = R.codice_gruppo"
        " INNER JOIN turni T ON T.id_turno = R.id_turno"
        " LEFT JOIN LATERAL ("
        "   SELECT ot.ingresso, ot.uscita FROM orario_turni ot WHERE ot.id_turno = R.id_turno"
        "   ORDER BY (ot.codice_gruppo = R.codice_gruppo) DESC, ot.id_categoria, ot.ingresso LIMIT 1"
        " ) O ON true"
        " WHERE R.codice_gruppo = :codice_gruppo"
        " ORDER BY R.dal_mese, R.dal_giorno, R.al_mese, R.al_giorno, R.id_turno",
        {{"codice_gruppo", codiceGruppo}});
}

UpdateSql sqlRegole() {
    return {"INSERT INTO regole_turni_x_gruppo (codice_gruppo, dal_giorno, dal_mese, al_giorno, al_mese, id_turno,"
            " lun, mar, mer, gio, ven, sab, dom)"
            " VALUES (:codice_gruppo, :dal_giorno, :dal_mese, :al_giorno, :al_mese, :id_turno,"
            " :lun, :mar, :mer, :gio, :ven, :sab, :dom)",
            "UPDATE regole_turni_x_gruppo SET codice_gruppo = :codice_gruppo, dal_giorno = :dal_giorno,"
            " dal_mese = :dal_mese, al_giorno = :al_giorno, al_mese = :al_mese, id_turno = :id_turno,"
            " lun = :lun, mar = :mar, mer = :mer, gio = :gio, ven = :ven, sab = :sab, dom = :dom"
            " WHERE codice_gruppo = :OLD_codice_gruppo AND dal_giorno = :OLD_dal_giorno"
            " AND dal_mese = :OLD_dal_mese AND al_giorno = :OLD_al_giorno AND al_mese = :OLD_al_mese"
            " AND id_turno = :OLD_id_turno AND lun = :OLD_lun AND mar = :OLD_mar AND mer = :OLD_mer"
            " AND gio = :OLD_gio AND ven = :OLD_ven AND sab = :OLD_sab AND dom = :OLD_dom",
            "DELETE FROM regole_turni_x_gruppo"
            " WHERE codice_gruppo = :OLD_codice_gruppo AND dal_giorno = :OLD_dal_giorno"
            " AND dal_mese = :OLD_dal_mese AND al_giorno = :OLD_al_giorno AND al_mese = :OLD_al_mese"
            " AND id_turno = :OLD_id_turno AND lun = :OLD_lun AND mar = :OLD_mar AND mer = :OLD_mer"
            " AND gio = :OLD_gio AND ven = :OLD_ven AND sab = :OLD_sab AND dom = :OLD_dom"};
}

int nuovaRegola(RowSet& regole, const QString& codiceGruppo, const QString& nomeGruppo) {
    const int riga = regole.appendRow();
    regole.setValue(riga, "codice_gruppo", codiceGruppo);
    regole.setValue(riga, "nome_gruppo", nomeGruppo);
    // The days start at false, not null: sqlRegole finds a stored rule by comparing every old
    // value with =, which a null never satisfies. The period and the shift stay empty for the user
    // to fill in, and nome_gruppo is for display only, since no statement writes it.
    for (const char* giorno : {"lun", "mar", "mer", "gio", "ven", "sab", "dom"}) regole.setValue(riga, giorno, false);
    return riga;
}

void confermaRegole(Connection& db, RowSet& regole) { postaTabella(db, regole, sqlRegole()); }

}  // namespace disponibilitaRisorse
