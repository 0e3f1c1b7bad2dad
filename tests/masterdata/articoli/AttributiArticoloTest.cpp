/*
 * Checks that an article's attribute rows are loaded, completed from its category, edited, saved
 * and restored correctly, first through free functions on a RowSet and then through the frame and
 * its grid. Data goes from the catalogue and category tables into an in-memory RowSet, and reaches
 * attributi_x_articolo when a UnitOfWork is committed. A modified flag decides whether a save
 * touches the database, and duplicate codes must be refused before the stored rows change. The
 * last two tests drive the same rules through the grid's model, the cell editor and the bar's
 * actions, so the row order and the flag matter there too.
 */
#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/articoli/AttributiArticolo.h"
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

namespace attributi_articolo_test {

using namespace attributiArticolo;

// Codes of the table's rows, in order.
QStringList codici(const RowSet& rs) {
    QStringList c;
    for (int r = 0; r < rs.rowCount(); ++r) c << rs.at(r, "codice_attributo").asString();
    return c;
}

// SetUp stores article VITE01 without attributes, so a test that needs saved rows inserts them
// itself. The helpers salva and salvati both work on that one article.
class AttributiArticoloTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        // Two categories sharing COL; VIT has two mandatory attributes and one optional.
        db().execScript(
            "INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura) VALUES ('MM', 'Millimetri');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo, numerico, codice_unita_misura)"
            " VALUES ('DIA', 'Diametro', true, 'MM'), ('LUN', 'Lunghezza', true, 'MM'),"
            "        ('COL', 'Colore', false, NULL), ('MAT', 'Materiale', false, NULL);"
            "INSERT INTO categorie_merceologiche (codice_categoria_articolo) VALUES ('VIT'), ('VER');"
            "INSERT INTO attributi_x_categorie_articoli (codice_categoria_articolo, codice_attributo, obbligatorio)"
            " VALUES ('VIT', 'DIA', true), ('VIT', 'LUN', true), ('VIT', 'COL', false),"
            "        ('VER', 'COL', true), ('VER', 'MAT', false);"
            "INSERT INTO articoli (codice_articolo) VALUES ('VITE01');");
    }

    // Commit is reached when SalvaAttributi returns; if it throws, the unit of work goes out of
    // scope uncommitted, which the duplicate test relies on.
    void salva(const RowSet& attributi, bool modificati = true) {
        UnitOfWork uow(db());
        SalvaAttributi(uow, "VITE01", attributi, modificati);
        uow.commit();
    }
    RowSet salvati() {
        // Sorted by code, so expected lists are alphabetical whatever the order of saving: rows
        // saved as LUN, DIA come back as DIA, LUN.
        return db().query("SELECT codice_attributo, valore FROM attributi_x_articolo"
                          " WHERE codice_articolo = 'VITE01' ORDER BY codice_attributo");
    }
    // A table of (code, value) rows as the grid would hold them.
    static RowSet tabella(std::initializer_list<std::pair<QVariant, QVariant>> righe) {
        // Codes are QVariant so that a row can hold a null code as well as an empty string. The
        // codice_articolo column is not filled, so a save must take the article from its argument.
        RowSet rs = tabellaVuota();
        for (const auto& [codice, valore] : righe) {
            const int r = rs.appendRow();
            rs.setValue(r, "codice_attributo", codice);
            rs.setValue(r, "valore", valore);
        }
        return rs;
    }
};

TEST_F(AttributiArticoloTest, CategoriaDiNuovoArticoloPortaGliObbligatoriVuoti) {
    // MAT does not belong to VIT, so its disappearance shows that the old rows were replaced and
    // not added to.
    RowSet attributi = tabella({{"MAT", "Ottone"}});
    caricaObbligatori(db(), attributi, "VIT", "999999999");
    ASSERT_EQ(codici(attributi), QStringList({"DIA", "LUN"})) << "the table is replaced, optional ones left out";
    for (int r = 0; r < attributi.rowCount(); ++r) {
        EXPECT_TRUE(attributi.value(r, "valore").isNull());
        EXPECT_EQ(attributi.at(r, "codice_unita_misura").asString(), "MM");
        EXPECT_TRUE(attributi.at(r, "numerico").asBoolean());
        EXPECT_EQ(attributi.at(r, "codice_articolo").asString(), "999999999");
    }
    EXPECT_EQ(attributi.at(0, "descrizione_attributo").asString(), "Diametro");

    caricaObbligatori(db(), attributi, "VER", "999999999");
    EXPECT_EQ(codici(attributi), QStringList({"COL"}));
    // COL has no unit of measure in the catalogue; it must still be loaded, with a null unit.
    EXPECT_TRUE(attributi.value(0, "codice_unita_misura").isNull());

    caricaObbligatori(db(), attributi, "", "999999999");
    EXPECT_EQ(codici(attributi), QStringList({"COL"})) << "an empty category changes nothing";
}

TEST_F(AttributiArticoloTest, CaricaAttributiCategoriaAggiungeSoloIMancantiRispettoAiSalvati) {
    // There is no column list, so the values depend on the table's column order: article,
    // attribute, value.
    db().exec("INSERT INTO attributi_x_articolo VALUES ('VITE01', 'LUN', '40')");
    RowSet attributi = leggi(db(), "VITE01");
    ASSERT_EQ(codici(attributi), QStringList({"LUN"}));
    EXPECT_EQ(attributi.at(0, "descrizione_attributo").asString(), "Lunghezza");

    // Optional attributes count here, unlike in caricaObbligatori: VIT has DIA, LUN and COL, LUN
    // is saved, so two rows are added and 2 is returned.
    EXPECT_EQ(aggiungiMancantiCategoria(db(), attributi, "VIT", "VITE01"), 2);
    EXPECT_EQ(codici(attributi), QStringList({"LUN", "COL", "DIA"})) << "appended after the rows shown";
    EXPECT_EQ(attributi.at(0, "valore").asString(), "40");
    EXPECT_EQ(attributi.at(2, "descrizione_attributo").asString(), "Diametro");
    EXPECT_EQ(attributi.at(2, "codice_articolo").asString(), "VITE01");

    // Against the saved rows, not the screen: the unsaved ones come again.
    EXPECT_EQ(aggiungiMancantiCategoria(db(), attributi, "VIT", "VITE01"), 2);
    EXPECT_EQ(aggiungiMancantiCategoria(db(), attributi, "", "VITE01"), 0);
}

TEST_F(AttributiArticoloTest, SalvaAttributiRiscriveTutto) {
    db().exec("INSERT INTO attributi_x_articolo VALUES ('VITE01', 'COL', 'Rosso'), ('VITE01', 'MAT', 'Ferro')");
    // Both forms of a missing code, null and empty string, are skipped even though their rows
    // carry a value. That leaves LUN and DIA out of four rows.
    salva(tabella({{"LUN", "40"}, {QVariant(), "senza attributo"}, {"", "vuoto"}, {"DIA", "6"}}));
    RowSet s = salvati();
    EXPECT_EQ(codici(s), QStringList({"DIA", "LUN"})) << "old rows gone, rows without code skipped";
    EXPECT_EQ(s.at(0, "valore").asString(), "6");
    EXPECT_EQ(s.at(1, "valore").asString(), "40");

    // Not modified: nothing touched, whatever the table holds.
    salva(tabellaVuota(), false);
    // An empty table with the flag off must not be taken as a request to delete; the same table
    // with the flag on removes both rows.
    EXPECT_EQ(salvati().rowCount(), 2);
    salva(tabellaVuota(), true);
    EXPECT_EQ(salvati().rowCount(), 0);
}

TEST_F(AttributiArticoloTest, AttributoDuplicatoRifiutatoSenzaScrivere) {
    db().exec("INSERT INTO attributi_x_articolo VALUES ('VITE01', 'COL', 'Rosso')");
    // The two DIA rows are not adjacent, so comparing a row with just the one before it would miss
    // them.
    const RowSet doppio = tabella({{"DIA", "6"}, {"LUN", "40"}, {"DIA", "8"}});
    try {
        salva(doppio);
        FAIL() << "duplicate accepted";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Attenzione: l'attributo DIA è inserito più volte");
    }
    // COL still being there shows that the refused save did not leave the old rows deleted.
    EXPECT_EQ(codici(salvati()), QStringList({"COL"}));
}

TEST_F(AttributiArticoloTest, ParteAttributiScriveSoloSeModificataEPoiConferma) {
    RowSet attributi = tabella({{"DIA", "6"}});
    bool modificati = false;
    // The part works on this same table and reads the flag through the first function, so edits
    // made after this line are seen by it. The second function lets conferma clear the flag.
    auto parte = parteAttributi(attributi, [&] { return modificati; }, [&] { modificati = false; });
    EXPECT_EQ(parte.nome, "attributi");
    gestione::ChiaviRecord chiavi{{"codice_articolo", "VITE01"}};
    {
        UnitOfWork uow(db());
        // The table holds DIA but the flag is off, so nothing is written.
        parte.scrivi(uow, chiavi);
        uow.commit();
    }
    EXPECT_EQ(salvati().rowCount(), 0);

    modificati = true;
    EXPECT_TRUE(parte.modificata());
    attributi.setValue(attributi.appendRow(), "codice_attributo", "DIA");
    EXPECT_THROW(parte.valida(), EKvaValidation);
    attributi.deleteRow(1);
    parte.valida();
    {
        UnitOfWork uow(db());
        parte.scrivi(uow, chiavi);
        uow.commit();
    }
    // Confirmation comes after the commit: clearing the flag earlier would make rows look saved
    // when the write could still fail.
    parte.conferma();
    EXPECT_EQ(codici(salvati()), QStringList({"DIA"}));
    EXPECT_FALSE(modificati);

    UnitOfWork uow(db());
    // The flag is already false here, so deletion does not depend on it.
    parte.elimina(uow, chiavi);
    uow.commit();
    EXPECT_EQ(salvati().rowCount(), 0);
}

TEST_F(AttributiArticoloTest, ImpostaAttributoDalCatalogo) {
    const RowSet cat = catalogo(db());
    ASSERT_EQ(codici(cat), QStringList({"COL", "DIA", "LUN", "MAT"}));
    RowSet attributi = tabella({{QVariant(), QVariant()}});
    impostaAttributo(attributi, 0, cat, "LUN");
    EXPECT_EQ(attributi.at(0, "descrizione_attributo").asString(), "Lunghezza");
    EXPECT_EQ(attributi.at(0, "codice_unita_misura").asString(), "MM");
    EXPECT_TRUE(allineato(attributi, 0, cat));
    // An unknown code must clear what LUN had filled in, otherwise the row would keep the
    // description and unit of another attribute.
    impostaAttributo(attributi, 0, cat, "XXX");
    EXPECT_TRUE(attributi.value(0, "descrizione_attributo").isNull()) << "unknown code: left empty";
    EXPECT_TRUE(attributi.value(0, "codice_unita_misura").isNull());
    EXPECT_FALSE(attributi.at(0, "numerico").asBoolean());
}

// The frame as the window uses it: a row added from the bar, an attribute
// chosen in the cell's combo, the catalogue's columns following.
TEST_F(AttributiArticoloTest, FrameAggiungiRigaEScegliAttributo) {
    TFrameAttributiArticolo frame;
    frame.impostaCodiceArticolo([] { return QStringLiteral("VITE01"); });
    frame.impostaCategoria([] { return QStringLiteral("VIT"); });
    db().exec("INSERT INTO attributi_x_articolo VALUES ('VITE01', 'COL', 'Rosso')");
    frame.carica(db(), "VITE01");
    ASSERT_EQ(frame.attributi().rowCount(), 1);
    EXPECT_FALSE(frame.modificati());
    // Created after carica, so the count covers the edits below and not the loading.
    QSignalSpy modifiche(&frame, &TFrameAttributiArticolo::modificato);

    frame.navBarAttributi->nbiAggiungi->trigger();
    ASSERT_EQ(frame.attributi().rowCount(), 2);
    EXPECT_EQ(frame.gridAttributi->rigaCorrente(), 1) << "appended at the end";
    EXPECT_TRUE(frame.modificati());

    // Choose "LUN" through the cell's editor, as the user does.
    KvaRowSetModel* m = frame.gridAttributi->modello();
    QTreeView* vista = frame.gridAttributi->vista();
    // The index must belong to the view's own model, since that is the model handed to
    // setModelData.
    const QModelIndex cella = frame.gridAttributi->indiceVista(1, m->colonnaDi("codice_attributo"));
    QAbstractItemDelegate* delegato = vista->itemDelegateForIndex(cella);
    QWidget* editor = delegato->createEditor(vista->viewport(), {}, cella);
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_TRUE(combo);
    // Four catalogue codes plus the empty line. MAT is among them though VIT lacks it, so the
    // choice is not limited to the category.
    EXPECT_EQ(combo->count(), 5) << "an empty line and the catalogue";
    // findData searches the item data, so the entry is found by its code, whatever text it shows.
    combo->setCurrentIndex(combo->findData("LUN"));
    delegato->setModelData(editor, vista->model(), cella);
    delete editor;

    // A reference to the frame's own table, so the later checks through it see the rows after
    // loading, saving and cancelling.
    RowSet& a = frame.attributi();
    EXPECT_EQ(a.at(1, "codice_attributo").asString(), "LUN");
    EXPECT_EQ(m->valore(1, m->colonnaDi("descrizione_attributo")).toString(), "Lunghezza");
    EXPECT_EQ(m->valore(1, m->colonnaDi("codice_unita_misura")).toString(), "MM");
    EXPECT_TRUE(a.at(1, "numerico").asBoolean());
    EXPECT_EQ(a.at(1, "codice_articolo").asString(), "VITE01");
    EXPECT_FALSE(m->impostaValore(1, m->colonnaDi("descrizione_attributo"), "altro")) << "read only";
    ASSERT_TRUE(m->impostaValore(1, m->colonnaDi("valore"), "40"));
    // At least three edits must be announced: the added row, the chosen attribute and the typed
    // value. The bound is a minimum because one edit may signal more than once.
    EXPECT_GE(modifiche.count(), 3);

    // "Carica Attributi Categoria" from the bar adds DIA and LUN (not saved yet).
    frame.actCaricaAttributiCategoria->trigger();
    // The comparison is with the saved rows, which hold just COL, so LUN comes again although row
    // 1 already shows it.
    EXPECT_EQ(codici(a), QStringList({"COL", "LUN", "DIA", "LUN"}));

    // The save part refuses the duplicate; without it the rows are written.
    gestione::SalvataggioGestione s;
    s.aggiungi(frame.parteSalvataggio());
    s.impostaChiave("codice_articolo", [] { return QVariant("VITE01"); }, [](UnitOfWork&) { return QVariant(); });
    EXPECT_THROW(s.salva(db()), EKvaValidation);
    // Row 3 is the LUN just loaded, without a value; removing row 1 instead would lose the 40
    // checked below.
    m->eliminaRiga(3);
    s.salva(db());
    EXPECT_FALSE(frame.modificati());
    EXPECT_EQ(codici(salvati()), QStringList({"COL", "DIA", "LUN"}));
    EXPECT_EQ(salvati().at(2, "valore").asString(), "40");

    // "Annulla" puts the saved values back.
    ASSERT_TRUE(m->impostaValore(2, m->colonnaDi("valore"), "50"));
    // A changed value and a removed row are both pending, so cancelling has to undo two kinds of
    // edit and bring the grid's row count back to 3.
    m->eliminaRiga(0);
    s.annulla();
    EXPECT_FALSE(frame.modificati());
    EXPECT_EQ(codici(a), QStringList({"COL", "DIA", "LUN"}));
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(a.at(2, "valore").asString(), "40");
}

TEST_F(AttributiArticoloTest, FrameCategoriaDiNuovoArticolo) {
    TFrameAttributiArticolo frame;
    QString categoria;
    // Captured by reference: the frame asks for the category when it needs it, so assigning VIT
    // later is enough for the next call to see it.
    frame.impostaCategoria([&] { return categoria; });
    frame.svuota();
    EXPECT_FALSE(frame.caricato());
    frame.categoriaCambiata(db());
    EXPECT_FALSE(frame.modificati()) << "no category, nothing changes";
    categoria = "VIT";
    frame.categoriaCambiata(db());
    EXPECT_EQ(codici(frame.attributi()), QStringList({"DIA", "LUN"}));
    // The grid's model must follow when the table is refilled from outside it, or the view would
    // show stale rows.
    EXPECT_EQ(frame.gridAttributi->modello()->rowCount(), 2);
    EXPECT_TRUE(frame.modificati());
    EXPECT_TRUE(frame.caricato()) << "the page must not read the saved rows over these";
}

}  // namespace attributi_articolo_test
