/*
 * Exercises KvaRowSetModel, the Qt table model that shows a RowSet and writes edits back into it,
 * mostly on the four order rows of prova::righeOrdine(). Each test binds a RowSet with
 * impostaRowSet, acts through the standard model calls such as setData, flags and removeRows, then
 * checks both the model and the RowSet underneath, since edits stay there as pending changes.
 * Styles, edit permissions, added and removed rows, column options and header captions are covered
 * in turn. One test goes through a real database and follows an edit, an insert and a delete from
 * the grid to the saved table, and the last one reads headers through the view of a KvaGriglia.
 */
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "RigheProva.h"
#include "support/DbTest.h"
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

using prova::dec;

namespace {

// With no background set, value<QBrush>() yields a default brush, whose colour is black. Tests for
// a missing style therefore check isValid() on the variant instead of calling this helper.
QColor sfondo(const QAbstractItemModel& m, int r, int c) {
    return m.data(m.index(r, c), Qt::BackgroundRole).value<QBrush>().color();
}
QColor testo(const QAbstractItemModel& m, int r, int c) {
    return m.data(m.index(r, c), Qt::ForegroundRole).value<QBrush>().color();
}
QString mostra(const QAbstractItemModel& m, int r, int c) { return m.data(m.index(r, c)).toString(); }

}  // namespace

TEST(ModelloRowSet, MostraEModificaLeRighe) {
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    QSignalSpy modifiche(&m, &KvaRowSetModel::datiModificati);
    ASSERT_EQ(m.rowCount(), 4);
    ASSERT_EQ(m.columnCount(), 6);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "Importo");
    // Display text uses a decimal comma and no thousands separator, and a null amount, as in row
    // 3, shows as empty text.
    EXPECT_EQ(mostra(m, 2, 3), "1234,505");
    EXPECT_EQ(mostra(m, 0, 4), "01/03/2024");
    EXPECT_EQ(mostra(m, 3, 3), "");
    // The boolean column has no display text; its value is visible only through the check state.
    EXPECT_EQ(mostra(m, 0, 5), "");
    EXPECT_EQ(m.data(m.index(0, 5), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(2, 3), Qt::EditRole).toString(), "1234,505");
    // RuoloValore hands out the typed Decimal, so its text has a point where the display and edit
    // roles give a comma.
    EXPECT_EQ(m.data(m.index(2, 3), KvaRowSetModel::RuoloValore).value<Decimal>().toString(), "1234.505");
    EXPECT_TRUE(m.flags(m.index(0, 5)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable);

    // Confirming a cell with the value it has leaves the row as read.
    EXPECT_TRUE(m.setData(m.index(0, 2), "10"));
    // Confirming an equal value returns true like a real edit, so the return value alone does not
    // tell whether anything changed. Empty text on the null amount in row 3 counts as unchanged
    // too.
    EXPECT_TRUE(m.setData(m.index(3, 0), "R4"));
    EXPECT_TRUE(m.setData(m.index(3, 3), ""));
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_EQ(modifiche.count(), 0);

    // An edit is a pending update of the row set.
    EXPECT_TRUE(m.setData(m.index(1, 3), "1.002,5"));
    EXPECT_EQ(rs.value(1, "importo").value<Decimal>().toString(), "1002.5");
    EXPECT_EQ(rs.oldValue(1, "importo").value<Decimal>().toString(), "0.20");
    EXPECT_EQ(rs.stato(1), RowSet::Stato::Modificata);
    EXPECT_TRUE(m.setData(m.index(1, 5), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rs.value(1, "evasa").toBool(), true);
    EXPECT_TRUE(m.setData(m.index(3, 4), QDate(2024, 5, 6)));
    EXPECT_EQ(rs.value(3, "data").toDate(), QDate(2024, 5, 6));
    // Pending changes are counted by row and the signal by edit: two edits in row 1 and one in row
    // 3 make 2 pending rows but 3 signals.
    EXPECT_EQ(rs.pendingCount(), 2);
    EXPECT_EQ(modifiche.count(), 3);

    // Text that is not a number of the column changes nothing.
    EXPECT_FALSE(m.setData(m.index(0, 3), "dieci"));
    // The quantity column accepted "10" above but refuses a fraction, while the amount column
    // takes decimals.
    EXPECT_FALSE(m.setData(m.index(0, 2), "1,5"));
    EXPECT_EQ(rs.stato(0), RowSet::Stato::Invariata);
}

TEST(ModelloRowSet, CellaNonModificabileRifiutaLaModifica) {
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    // A ColonnaGriglia written directly is editable unless modificabile is false. The new list
    // also renumbers the columns: index 1 is now quantita and index 2 is evasa.
    m.impostaColonne({{.campo = "codice", .modificabile = false}, {.campo = "quantita"}, {.campo = "evasa"}});
    // Shipped rows are closed to edits.
    m.impostaModificabilita([&](int riga, int) { return !rs.value(riga, "evasa").toBool(); });

    // Either the column or the row rule is enough to close a cell: row 1 is open but codice is
    // not, while row 0 is shipped, so its quantity and its check box are both closed. setData has
    // to refuse as well, because code can call it without looking at flags.
    EXPECT_FALSE(m.flags(m.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(1, 0), "X"));
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "99"));
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.setData(m.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_EQ(rs.value(0, "quantita").toInt(), 10);

    EXPECT_TRUE(m.setData(m.index(1, 1), "99"));
    m.impostaSolaLettura(true);
    // Row 2 is not shipped and quantita is editable, so only the read-only switch can cause this
    // refusal. The edit already made in row 1 stays pending.
    EXPECT_FALSE(m.setData(m.index(2, 1), "98"));
    EXPECT_EQ(rs.pendingCount(), 1);
}

TEST(ModelloRowSet, StiliPerNome) {
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    m.modificaColonna(2, [](ColonnaGriglia& c) { c.stile = "cxStyleColonnaEditabile"; });
    m.impostaStileRiga([&](int r) {
        // Both branches have to be QString, as must all the returns of the cell lambda below, or
        // the lambda's return type could not be deduced. An empty name means no style.
        return rs.value(r, "evasa").toBool() ? QString() : QStringLiteral("cxStyleRigaDaEvadere");
    });
    m.impostaStileCella([&](int r, int c) {
        if (c == 3 && Campo(rs.value(r, "importo")).asDecimal() > Decimal(1000))
            return QStringLiteral("cxStyleRigaWarning");
        // An unknown style name is harmless: column 0 simply gets nothing from it and the other
        // levels still apply.
        if (c == 0) return QStringLiteral("cxStileCheNonEsiste");
        return QString();
    });

    // Shipped row, no style of its own: the view decides.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::FontRole).isValid());
    // Row style gives the text colour, the column style the background.
    EXPECT_EQ(testo(m, 1, 2), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(sfondo(m, 1, 2), QColor(0xEC, 0xFF, 0xFF));
    // The cell style wins where it sets something, the row style fills the rest.
    EXPECT_EQ(sfondo(m, 2, 3), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(testo(m, 2, 3), QColor(0x00, 0x80, 0x00));
    EXPECT_TRUE(m.data(m.index(2, 3), Qt::FontRole).value<QFont>().bold());
    // The names are listed from the strongest to the weakest: cell first, then row.
    EXPECT_EQ(m.data(m.index(2, 3), KvaRowSetModel::RuoloStili).toStringList(),
              (QStringList{"cxStyleRigaWarning", "cxStyleRigaDaEvadere"}));

    m.impostaRigheAlternate(true);
    // Alternating colours rank below the named styles. They fill column 0, where no style sets a
    // background, but cell (1, 2) keeps the one from its column style.
    EXPECT_EQ(sfondo(m, 0, 0), QColor(0x9D, 0xB9, 0xC8));
    EXPECT_EQ(sfondo(m, 1, 0), QColor(0xCE, 0xDC, 0xE3));
    EXPECT_EQ(sfondo(m, 1, 2), QColor(0xEC, 0xFF, 0xFF));
}

TEST(ModelloRowSet, AggiungeEdEliminaRighe) {
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    // The callback fills in a row added through aggiungiRiga, so its starting value is already
    // visible in the model when the call returns.
    m.impostaNuovaRiga([](RowSet& righe, int r) { righe.setValue(r, "codice", "999999999"); });
    QSignalSpy inserite(&m, &QAbstractItemModel::rowsInserted);

    const int nuova = m.aggiungiRiga();
    EXPECT_EQ(nuova, 4);
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(inserite.count(), 1);
    EXPECT_EQ(rs.stato(nuova), RowSet::Stato::Inserita);
    EXPECT_EQ(mostra(m, nuova, 0), "999999999");
    // A row never saved just disappears.
    m.eliminaRiga(nuova);
    EXPECT_EQ(rs.rowCount(), 4);
    EXPECT_FALSE(rs.hasPendingUpdates());
    // A row read from the server becomes a pending deletion.
    EXPECT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(m.rowCount(), 3);
    // Deleting shifts the later rows up, so R2 now answers at index 0 even though the deletion is
    // still pending.
    EXPECT_EQ(mostra(m, 0, 0), "R2");
    EXPECT_EQ(rs.pendingCount(), 1);
    // Generic insertion is refused; rows are added with aggiungiRiga, which also returns the new
    // row's index.
    EXPECT_FALSE(m.insertRows(0, 1));
}

TEST(ModelloRowSet, SiAggiornaQuandoIlRowSetCambia) {
    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    m.impostaDidascalia("articolo", "Articolo");
    // The spy is created after the first binding, so the single reset it counts belongs to
    // sostituisci.
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.sostituisci(prova::righeLette({{"codice", prova::Text}, {"articolo", prova::Text}}, {{"Z1", "Perno"}}));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Articolo");
    EXPECT_EQ(mostra(m, 0, 1), "Perno");

    // A column added in memory takes the type of its values.
    RowSet aggiunta({{"prezzo", 0}});
    // appendRow returns the index of the new row, which setValue uses at once. The column was
    // declared with type 0, so only this Decimal can tell the model what it holds.
    aggiunta.setValue(aggiunta.appendRow(), 0, dec("2.5"));
    m.impostaRowSet(&aggiunta);
    EXPECT_EQ(m.tipoColonna(0), TipoDato::Decimale);
    EXPECT_EQ(mostra(m, 0, 0), "2,5");
}

TEST_F(DbTest, GrigliaModificaRigheLetteDalServer) {
    // A temporary table is visible only to the session that created it, so every statement here
    // has to run on the same connection.
    db().exec("CREATE TEMP TABLE righe_prova (id int PRIMARY KEY, nome text, importo numeric(12,3), consegna date)");
    db().exec("INSERT INTO righe_prova VALUES (1, 'Rossi', 10.5, '2024-03-01'), (2, 'Verdi', 0.1, NULL)");
    RowSet rs = db().query("SELECT id, nome, importo, consegna FROM righe_prova ORDER BY id");
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    EXPECT_EQ(m.tipoColonna(2), TipoDato::Decimale);
    EXPECT_EQ(m.tipoColonna(3), TipoDato::Data);
    EXPECT_EQ(mostra(m, 0, 2), "10,500");

    // The quote, backslash and percent sign would show up any mistake in passing text to the
    // server; the value is compared again after saving.
    ASSERT_TRUE(m.setData(m.index(1, 1), "O'Brien \\ 50%"));
    ASSERT_TRUE(m.setData(m.index(1, 2), "0,2"));
    ASSERT_TRUE(m.setData(m.index(1, 3), "15/04/2024"));
    const int nuova = m.aggiungiRiga();
    ASSERT_TRUE(m.setData(m.index(nuova, 0), "3"));
    ASSERT_TRUE(m.setData(m.index(nuova, 2), "1.000,125"));
    m.eliminaRiga(0);
    // One updated row, one inserted and one deleted make 3. The three cells edited in the row with
    // id 2 count once.
    EXPECT_EQ(rs.pendingCount(), 3);
    // Nothing reaches the server until the form saves.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM righe_prova"), 2);

    {
        UnitOfWork uow(db());
        // The update and the delete find their row by :OLD_id rather than by the current :id.
        rs.applyUpdates(
            db(), {"INSERT INTO righe_prova (id, nome, importo, consegna) VALUES (:id, :nome, :importo, :consegna)",
                   "UPDATE righe_prova SET nome = :nome, importo = :importo, consegna = :consegna WHERE id = :OLD_id",
                   "DELETE FROM righe_prova WHERE id = :OLD_id"});
        uow.commit();
    }
    // Runs after the transaction has been committed, so an exception during the save would skip
    // it.
    rs.commitUpdates();
    const RowSet letto = db().query("SELECT id, nome, importo::text AS importo, consegna FROM righe_prova ORDER BY id");
    ASSERT_EQ(letto.rowCount(), 2);
    EXPECT_EQ(letto.value(0, "id").toInt(), 2);
    EXPECT_EQ(letto.value(0, "nome").toString(), "O'Brien \\ 50%");
    // The numeric(12,3) column pads the typed "0,2" to three decimals, and the cast to text lets
    // the test see exactly that.
    EXPECT_EQ(letto.value(0, "importo").toString(), "0.200");
    EXPECT_EQ(letto.value(0, "consegna").toDate(), QDate(2024, 4, 15));
    EXPECT_EQ(letto.value(1, "id").toInt(), 3);
    EXPECT_EQ(letto.value(1, "importo").toString(), "1000.125");
}

TEST(ModelloRowSet, ColonnaGrigliaDiSolaLetturaSalvoOpzioni) {
    // Unlike a ColonnaGriglia written by hand, one built by colonnaGriglia is read-only until its
    // options say otherwise. A width left out becomes -1.
    const ColonnaGriglia base = colonnaGriglia("importo", "Importo", 90);
    EXPECT_EQ(base.campo, "importo");
    EXPECT_EQ(base.didascalia, "Importo");
    EXPECT_EQ(base.larghezza, 90);
    EXPECT_FALSE(base.modificabile);
    EXPECT_TRUE(base.visibile);
    EXPECT_FALSE(base.tipo.has_value());
    EXPECT_EQ(base.somma, TipoSomma::Nessuna);
    EXPECT_EQ(colonnaGriglia("importo", "Importo").larghezza, -1);

    const ColonnaGriglia scelta = colonnaGriglia(
        "importo", "Importo", 90,
        {.modificabile = true, .visibile = false, .tipo = TipoDato::Decimale, .formato = {.decimali = 2},
         .somma = TipoSomma::Somma});
    EXPECT_TRUE(scelta.modificabile);
    EXPECT_FALSE(scelta.visibile);
    EXPECT_EQ(scelta.tipo, TipoDato::Decimale);
    EXPECT_EQ(scelta.formato.decimali, 2);
    EXPECT_EQ(scelta.somma, TipoSomma::Somma);

    RowSet rs = prova::righeOrdine();
    KvaRowSetModel m;
    m.impostaRowSet(&rs);
    // The same field appears twice with different options, which shows that editability belongs to
    // the column and not to the field.
    m.impostaColonne({base, colonnaGriglia("importo", "Importo", 90, {.modificabile = true})});
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

// A column without a caption of its own reads as one in the header, from its
// field's name; a caption given stays exactly as written.
TEST(ModelloRowSet, DidascalieLeggibiliPerLeColonneSenza) {
    RowSet rs = prova::righeLette({{"codice_articolo", prova::Text},
                                   {"qta_ordinata", prova::Numeric},
                                   {"id_lavorazione", prova::Int4},
                                   {"COL", prova::Text},
                                   {"descrizione", prova::Text},
                                   {"codice_unita_misura", prova::Text}},
                                  {});
    KvaGriglia g;
    g.impostaRowSet(&rs);
    g.modello()->impostaColonne({{.campo = "codice_articolo"},
                                 {.campo = "qta_ordinata"},
                                 {.campo = "id_lavorazione", .didascalia = "id_lavorazione"},
                                 {.campo = "COL", .didascalia = "COL"},
                                 {.campo = "descrizione", .didascalia = "Desc.Articolo"},
                                 {.campo = "codice_unita_misura"}});
    const QStringList attese{"Codice Articolo", "Q.tà Ordinata", "ID Lavorazione", "COL", "Desc.Articolo",
                             "Codice Unità Misura"};
    // Headers are read from the view's own model, so the check covers what the grid displays.
    const QAbstractItemModel* vista = g.vista()->model();
    for (int c = 0; c < attese.size(); ++c)
        EXPECT_EQ(vista->headerData(c, Qt::Horizontal).toString(), attese[c]) << c;
    // The grids of the user's own SQL show the names as they are.
    g.modello()->impostaNomiCampi(true);
    // The switch takes effect on columns already set, while a caption of its own, such as
    // "Desc.Articolo", still wins over the field name.
    EXPECT_EQ(vista->headerData(0, Qt::Horizontal).toString(), "codice_articolo");
    EXPECT_EQ(vista->headerData(4, Qt::Horizontal).toString(), "Desc.Articolo");
}
