/*
 * Exercises the detail panel of a bill-of-materials tree, from the queries and texts behind it to
 * the fields edited in the frame. Most frame tests follow one path: the frame is created through
 * the window registry and loaded, a row is focused, and events are processed until the detail text
 * arrives; the panel is read or changed after that. Edits take two routes: the raw-material costs
 * go to the database at once, while phase and component fields change the tree's rows and wait for
 * the BOM's save. Row styles, icons and cell editors are checked on the same tree data.
 */
#include "DistintaFixture.h"
#include "production/ModelloDistinta.h"
#include "production/RegistrazioniProduzione.h"
#include "production/TFrameDistintaBase.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// MONT allows two machine classes (one with a default machine) and two
// profiles: SALD held by Rossi (current) and Bianchi (ended), COLL by nobody.
// VITE has costs for revision -1 and three movements.
class DettaglioDistintaTest : public DistintaDbTest {
protected:
    // Some rows are there to be left out: class ALT and profile MAG belong to activity TAGL, the
    // costs of 9 to VITE's revision 3, and the 7 pieces to DADO. A query that loses its filter on
    // activity, revision or article would pick them up and fail a test.
    void SetUp() override {
        DistintaDbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  tempo_battuta) VALUES ('PRESSA1', 'Pressa 1', 12.5);"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa,"
            "  codice_risorsa_default) VALUES ('PRE', 'Presse', 'PRESSA1'), ('BAN', 'Banchi', NULL),"
            "  ('ALT', 'Altro', NULL);"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche (codice_attivita, codice_classe_risorsa) VALUES"
            "  ('MONT', 'PRE'), ('MONT', 'BAN'), ('TAGL', 'ALT');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES"
            "  ('SALD', 'Saldatore'), ('COLL', 'Collaudatore'), ('MAG', 'Magazziniere');"
            "INSERT INTO attivita_x_profili_professionali (codice_attivita, codice_profilo_professionale) VALUES"
            "  ('MONT', 'SALD'), ('MONT', 'COLL'), ('TAGL', 'MAG');"
            "INSERT INTO operatori (id_operatore, codice_operatore, cognome_operatore, nome_operatore) VALUES"
            "  (1, 'OP1', 'Rossi', 'Mario'), (2, 'OP2', 'Bianchi', 'Luca');"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale,"
            "  data_inizio, data_termine) VALUES (1, 'SALD', '2020-01-01', NULL),"
            "  (2, 'SALD', '2020-01-01', '2021-01-01');"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp,"
            "  costo_standard_mo) VALUES ('VITE', -1, 0.25, 0.05), ('VITE', 3, 9, 9);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento) VALUES"
            "  ('VITE', 'AI00', 100), ('VITE', 'AI00', -30), ('DADO', 'AI00', 7);");
    }
    // The frames are destroyed first, while the registry and the database they were built on still
    // exist.
    void TearDown() override {
        frames_.clear();
        registroFinestre().azzera();
        DistintaDbTest::TearDown();
    }
    // A frame over the article's revision 0, through the window registry.
    TFrameDistintaBase* frameDi(const QString& articolo, bool esploso) {
        // Registration is repeated for each frame, so a test that asks for two frames registers
        // twice.
        registraFinestreProduzione();
        // The frame belongs to frames_. Callers get a plain pointer that stays valid until
        // TearDown and must not be deleted.
        frames_.emplace_back(registroFinestre().creaFrame("TFrameDistintaBase", nullptr));
        auto* f = qobject_cast<TFrameDistintaBase*>(frames_.back().get());
        if (!f) return nullptr;
        // The first argument picks the kind of BOM: 0 for an article, 1 for a job order. It is set
        // before the load, which works on that kind.
        f->ImpostaDistinta(0, articolo, 0);
        f->CaricaDistinta(articolo, 0, esploso);
        return f;
    }
    TFrameDistintaBase* frame(const QString& articolo, bool esploso = false) { return frameDi(articolo, esploso); }
    // The detail's text once the settled focus has loaded it.
    static QString attendi(TFrameDistintaBase& f, const QString& atteso) {
        // The detail is loaded some time after the focus moves, so events are processed until the
        // expected text shows up. After 3 seconds the current text is returned as it is, and the
        // caller's check fails showing it instead of hanging. The awaited text must not occur in
        // the previous row's detail, or the wait ends before the new one is loaded.
        QElapsedTimer t;
        t.start();
        while (!f.labelDettaglio->text().contains(atteso) && t.elapsed() < 3000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return f.labelDettaglio->text();
    }
    // "code description" of the profiles, "profile/code name" of their operators.
    static QStringList profili(const TFrameDistintaBase& f) {
        // Flattens the two-level tree in display order. A profile without operators gives a single
        // entry, one with operators an entry for itself and one for each of them.
        QStringList voci;
        for (int i = 0; i < f.tlProfiliProfessionali->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* p = f.tlProfiliProfessionali->topLevelItem(i);
            voci << p->text(0) + " " + p->text(1);
            for (int k = 0; k < p->childCount(); ++k)
                voci << p->text(0) + "/" + p->child(k)->text(0) + " " + p->child(k)->text(1);
        }
        return voci;
    }

private:
    std::vector<std::unique_ptr<QWidget>> frames_;
};

TEST_F(DettaglioDistintaTest, ClassiEProfiliAmmessiDellAttivita) {
    const RowSet classi = distinta::classiAmmesse(db(), "MONT");
    // The classes come sorted by code, BAN before PRE.
    ASSERT_EQ(classi.rowCount(), 2);
    EXPECT_EQ(classi.at(0, "codice_classe_risorsa").asString(), "BAN");
    // BAN has no default machine and is still listed, with a null cycle time. An inner join on the
    // machines would lose it.
    EXPECT_TRUE(classi.at(0, "tempo_battuta").isNull());
    EXPECT_EQ(classi.at(1, "codice_risorsa_default").asString(), "PRESSA1");
    // The time is that of the class's default machine, PRESSA1, as the class row has none of its
    // own.
    EXPECT_DOUBLE_EQ(classi.at(1, "tempo_battuta").asFloat(), 12.5);

    // Only current holders; a profile nobody holds is still listed.
    const RowSet profili = distinta::profiliAmmessi(db(), "MONT");
    // There is one row for each profile and current holder: COLL with empty operator columns and
    // SALD with Rossi. Counting Bianchi, whose term ended in 2021, would make three.
    ASSERT_EQ(profili.rowCount(), 2);
    EXPECT_EQ(profili.at(0, "codice_profilo_professionale").asString(), "COLL");
    EXPECT_TRUE(profili.at(0, "codice_operatore").isNull());
    EXPECT_EQ(profili.at(1, "cognome_operatore").asString(), "Rossi");

    EXPECT_FALSE(profili.at(1, "cognome_operatore").asString() == "Bianchi");

    // The text is built from the rows already read, without another query.
    const QString testo = distinta::testoDettaglioFase(classi);
    EXPECT_TRUE(testo.contains("PRE - Presse (Risorsa Default: PRESSA1, Tempo Battuta: 12.5)")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("ALT")) << testo.toStdString();
    // The profiles have a group of their own.
    EXPECT_FALSE(testo.contains("Profili")) << testo.toStdString();
}

TEST_F(DettaglioDistintaTest, ArticoloCostiDellaRevisioneEGiacenzaTotale) {
    const RowSet vite = distinta::dettaglioArticolo(db(), "VITE", -1);
    ASSERT_EQ(vite.rowCount(), 1);
    EXPECT_EQ(vite.at(0, "codice_classe_articolo").asString(), "MP");
    EXPECT_DOUBLE_EQ(vite.at(0, "costo_standard_mp").asFloat(), 0.25);
    // The stock is the sum of the article's movements, 100 - 30 = 70; an outgoing movement is
    // stored as a negative quantity.
    EXPECT_DOUBLE_EQ(vite.at(0, "giacenza").asFloat(), 70);
    const QString testo = distinta::testoDettaglioArticolo(vite);
    EXPECT_TRUE(testo.contains("Giacenza Totale: 70")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Costo Std MO: 0.05")) << testo.toStdString();
    // The raw-material costs are edited beside the text, not repeated in it.
    EXPECT_FALSE(testo.contains("Costo Std MP") || testo.contains("Prev")) << testo.toStdString();

    // No movements and no costs: stock 0, cost fields empty; unknown article: nothing.
    const RowSet sub = distinta::dettaglioArticolo(db(), "SUB", 0);
    ASSERT_EQ(sub.rowCount(), 1);
    EXPECT_DOUBLE_EQ(sub.at(0, "giacenza").asFloat(), 0);
    EXPECT_TRUE(sub.at(0, "costo_standard_mp").isNull());
    // An unknown article gives an empty row set, which the text function has to accept and turn
    // into an empty text.
    EXPECT_TRUE(distinta::testoDettaglioArticolo(distinta::dettaglioArticolo(db(), "NESSUNO", 0)).isEmpty());
}

TEST_F(DettaglioDistintaTest, IlPannelloSegueIlNodoFocalizzato) {
    auto f = frame("PADRE");
    // riga() finds the row from its phase number and its code.
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "MONT"));
    QString testo = attendi(*f, "PRESSA1");
    EXPECT_TRUE(testo.contains("PRESSA1")) << testo.toStdString();
    // The phase's assembly: its components counted by quantity and by rows, time in the phase's unit.
    EXPECT_TRUE(testo.contains("Costi Montaggio Complessivi: 0 - Tempo:  ORE - N Art: 4 - N Righe: 1"))
        << testo.toStdString();
    // Profiles and their current operators in their own group.
    EXPECT_EQ(profili(*f), (QStringList{"COLL Collaudatore", "SALD Saldatore", "SALD/OP1 Rossi Mario"}));
    // The frame is not shown in these tests, so isVisible() would be false whatever the panel
    // does. isVisibleTo(f) tells whether the group would appear once the frame is shown.
    EXPECT_FALSE(f->gbCostiMateriePrime->isVisibleTo(f));
    EXPECT_FALSE(f->gbDatiMagazzino->isVisibleTo(f));
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "VITE"));
    testo = attendi(*f, "Giacenza Totale");
    EXPECT_TRUE(testo.contains("Giacenza Totale: 70")) << testo.toStdString();
    // Moving from the phase to a component must also empty the profile list, or the panel would
    // show the operators of the phase left behind.
    EXPECT_TRUE(profili(*f).isEmpty());
    EXPECT_TRUE(f->gbCostiMateriePrime->isVisibleTo(f));
    // An article's label print sits in its group "Dati Magazzino".
    EXPECT_TRUE(f->gbDatiMagazzino->isVisibleTo(f));
    EXPECT_EQ(f->gbDatiMagazzino->title(), "Dati Magazzino");
    EXPECT_TRUE(f->gbDatiMagazzino->isAncestorOf(f->btnStampaEtichetta));
    EXPECT_TRUE(f->btnStampaEtichetta->isVisibleTo(f));
}

// "Salva" of the raw-material costs writes at once the article revision's row
// (updated, or inserted with lotto_economico 1), outside the BOM: the frame
// stays clean. A text that is not a number writes nothing.
TEST_F(DettaglioDistintaTest, SalvaCostiMateriePrimeDelDettaglio) {
    // DADO has no row of costs in the fixture, so it covers the insert while VITE covers the
    // update.
    db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
              "  quantita, id_sequenza_articolo) VALUES (100, 10, 'DADO', -1, 2, 1)");
    auto f = frame("PADRE");
    // Reads the stored row again on each call. A missing row gives "nessuna riga" and a null
    // column an empty text, so the two cases can be told apart.
    auto costo = [&](const char* articolo, const char* colonna) {
        const RowSet r = db().query("SELECT * FROM costi_x_articolo"
                                    " WHERE codice_articolo = :a AND revisione_articolo = -1",
                                    {{"a", articolo}});
        return r.isEmpty() ? QString("nessuna riga") : r.at(0, colonna).asString();
    };
    // Selecting everything first makes the typed text replace the loaded value instead of being
    // added to it.
    auto scrivi = [&](QLineEdit* e, const QString& testo) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, testo);
    };
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "VITE"));
    attendi(*f, "Vite M6");
    EXPECT_TRUE(f->btnSalvaCostiMP->isEnabled());
    EXPECT_FALSE(f->editCostoStdMP->isReadOnly());
    EXPECT_EQ(f->editCostoStdMP->property(Stili::ProprietaStile).toString(), "StileControlli");
    // The number is typed with a decimal comma and stored as 1.5.
    scrivi(f->editCostoPrevMP, "1,5");
    f->btnSalvaCostiMP->click();
    EXPECT_EQ(costo("VITE", "costo_previsionale_standard_mp"), "1.5");
    // The save leaves the row's other costs as they were, including the labour cost, which has no
    // field in this group.
    EXPECT_EQ(costo("VITE", "costo_standard_mp"), "0.25");
    EXPECT_EQ(costo("VITE", "costo_standard_mo"), "0.05");
    EXPECT_FALSE(f->DistintaModificata());

    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "DADO"));
    attendi(*f, "Dado M6");
    scrivi(f->editCostoStdMP, "abc");
    // The refused text must not leave behind a row with empty costs, so the row is looked for and
    // not just its value.
    f->btnSalvaCostiMP->click();
    EXPECT_EQ(costo("DADO", "lotto_economico"), "nessuna riga");
    // The same field now holds a valid number, and the row missing a moment ago is inserted.
    scrivi(f->editCostoStdMP, "2,75");
    f->btnSalvaCostiMP->click();
    EXPECT_EQ(costo("DADO", "costo_standard_mp"), "2.75");
    EXPECT_EQ(costo("DADO", "lotto_economico"), "1");
    // The planned cost was left blank and stays empty in the new row; it does not become 0.
    EXPECT_EQ(costo("DADO", "costo_previsionale_standard_mp"), "");
}

// A component whose class generates a BOM shows its raw-material costs read
// only (they come from its own BOM); so does the read-only exploded view.
TEST_F(DettaglioDistintaTest, CostiMateriePrimeDiClasseConDistintaInSolaLettura) {
    auto f = frame("SUB");
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "PADRE"));
    // The wait is for a piece of PADRE's own detail, so the checks below don't read the panel
    // before it is filled.
    attendi(*f, "Assieme");
    EXPECT_TRUE(f->gbCostiMateriePrime->isVisibleTo(f));
    // The read-only state and the style are checked together, since the style is what tells the
    // user that a field can't be edited.
    for (QLineEdit* e : {f->editCostoStdMP, f->editCostoPrevMP}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->property(Stili::ProprietaStile).toString(), "StileControlliReadOnly");
    }
    EXPECT_FALSE(f->btnSalvaCostiMP->isEnabled());

    // VITE's costs can be edited in the plain view, as the previous test shows. Here the exploded
    // view alone makes them read only.
    auto g = frame("PADRE", true);
    g->ImpostaRigaCorrente(riga(g->Righe(), 10, "VITE"));
    attendi(*g, "Vite M6");
    EXPECT_TRUE(g->editCostoPrevMP->isReadOnly());
    EXPECT_FALSE(g->btnSalvaCostiMP->isEnabled());
}

// The rows take the named styles: root, phases, components of the BOM, and the
// deeper rows of an exploded tree as disabled.
TEST_F(DettaglioDistintaTest, StiliDelleRigheDellAlbero) {
    auto f = frame("SUB", true);
    const ModelloDistinta* m = f->Modello();
    const RowSet& a = f->Righe();
    QStringList stili;
    for (int r = 0; r < a.rowCount(); ++r)
        stili << QString::number(m->profondita(r)) + ":" + a.at(r, "codice").asString() + ":" + m->stileRiga(r);
    // Sorting makes the comparison independent of the order of the rows. Each entry starts with
    // the depth, so the list still reads from the root down.
    stili.sort();
    // The nesting is SUB, TAGL, PADRE, MONT, VITE. PADRE, at depth 2, is a component of the BOM
    // itself; VITE, at depth 4, belongs to PADRE's BOM and is disabled. MONT is just as nested at
    // depth 3 but keeps the style of a phase.
    EXPECT_EQ(stili, (QStringList{"0:SUB:cxStyleDistintaRoot", "1:TAGL:cxStyleDistintaAttivita",
                                  "2:PADRE:cxStyleDistintaArticoliFigli", "3:MONT:cxStyleDistintaAttivita",
                                  "4:VITE:cxStyleRigaDisabilitata"}))
        << stili.join(" | ").toStdString();
    const int fase = riga(a, 10, "TAGL");
    EXPECT_TRUE(m->data(m->indiceDi(fase), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->data(m->indiceDi(riga(a, 10, "PADRE")), Qt::FontRole).value<QFont>().bold());
    // VITE is looked up by code alone, as it sits in the nested BOM and not in SUB's own phase.
    int vite = -1;
    for (int r = 0; r < a.rowCount(); ++r)
        if (a.at(r, "codice").asString() == "VITE") vite = r;
    ASSERT_GE(vite, 0);
    // The expected colour is asked of the named style, so a change of palette does not break the
    // test.
    EXPECT_EQ(m->data(m->indiceDi(vite), Qt::BackgroundRole),
              Stili::ruolo("cxStyleRigaDisabilitata", Qt::BackgroundRole));
}

TEST_F(DettaglioDistintaTest, CelleLookupMagazzinoEClasseRisorse) {
    // Each warehouse tries one combination of flags. ZWIP is work in progress and is the one
    // expected; ZCQ and ZFR are storage with a control or free-zone flag, and ZNO has no flag set.
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio,"
                    "  magazzino_working_progress, magazzino_attesa_controllo, magazzino_zona_franca) VALUES"
                    "  ('ZWIP', 'Linea', false, true, false, false), ('ZCQ', 'Controllo', true, false, true, false),"
                    "  ('ZFR', 'Franca', true, false, false, true), ('ZNO', 'Altro', false, false, false, false);");
    QStringList codici;
    const RowSet m = distinta::magazziniDiLinea(db());
    for (int i = 0; i < m.rowCount(); ++i) codici << m.at(i, "codice_magazzino").asString();
    EXPECT_TRUE(codici.contains("ZWIP"));
    for (const char* escluso : {"ZCQ", "ZFR", "ZNO", "AI00"}) EXPECT_FALSE(codici.contains(escluso)) << escluso;
    // A sorted copy equal to the list shows that the query already returns the codes in order.
    EXPECT_EQ(codici, [&] { auto c = codici; c.sort(); return c; }());

    registraFinestreProduzione();
    // This frame is owned by the test and not by frames_, so the test itself has to destroy it
    // before it empties the registry.
    std::unique_ptr<QWidget> w(registroFinestre().creaFrame("TFrameDistintaBase", nullptr));
    auto* f = qobject_cast<TFrameDistintaBase*>(w.get());
    ASSERT_TRUE(f);
    f->ImpostaDistinta(0, "PADRE", 0);
    f->CaricaDistinta("PADRE", 0, false);
    ModelloDistinta* mod = f->Modello();
    QAbstractItemDelegate* d = f->tlDistintaBase->itemDelegate();
    const int fase = riga(f->Righe(), 10, "MONT");
    // Goes through the delegate as an in-place edit does: create the editor, load it from the
    // cell, choose by the code held in the item's data, write back to the model. It returns the
    // texts on offer, or a marker entry when the cell has no combo, so that the comparison fails
    // with a readable reason.
    auto scegli = [&](const QString& campo, const QString& codice) {
        const QModelIndex i = mod->indiceDi(fase, mod->colonnaDi(campo));
        std::unique_ptr<QWidget> e(d->createEditor(f->tlDistintaBase->viewport(), {}, i));
        auto* combo = qobject_cast<QComboBox*>(e.get());
        if (!combo) return QStringList{"nessun combo"};
        d->setEditorData(combo, i);
        QStringList voci;
        for (int k = 0; k < combo->count(); ++k) voci << combo->itemText(k);
        combo->setCurrentIndex(combo->findData(codice));
        d->setModelData(combo, mod, i);
        return voci;
    };
    const QStringList classi = scegli("classe_risorse", "PRE");
    // An empty choice comes first so that the class can be cleared. PRE shows its default machine
    // as a third part; BAN has none and stops at two.
    EXPECT_EQ(classi, (QStringList{"", "BAN - Banchi", "PRE - Presse - PRESSA1"}));
    EXPECT_EQ(f->Righe().at(fase, "classe_risorse").asString(), "PRE");
    EXPECT_TRUE(scegli("magazzino", "ZWIP").contains("ZWIP - Linea"));
    EXPECT_EQ(f->Righe().at(fase, "magazzino").asString(), "ZWIP");
    // A choice made in a cell counts as a change to the BOM.
    EXPECT_TRUE(f->DistintaModificata());
    w.reset();
    registroFinestre().azzera();
}

TEST_F(DettaglioDistintaTest, IconaDelNodo) {
    // The icon depends on the row's values alone, so the test uses the fixture's rows without a
    // frame.
    RowSet a = albero();
    const int fase = riga(a, 10, "MONT");
    const int vite = riga(a, 10, "VITE");
    for (int r = 0; r < a.rowCount(); ++r) {
        // The root is the article the BOM belongs to and has no icon, which is reported as -1.
        if (a.at(r, "livello").asInteger() == 0) {
            EXPECT_EQ(distinta::iconaNodo(a, r), -1);
        }
    }
    EXPECT_EQ(distinta::iconaNodo(a, vite), distinta::IconaAcquistato);
    // Nothing but the revision changes here, and the icon goes from bought to produced: the
    // revision decides between the two.
    a.setValue(vite, "revisione", 0);
    EXPECT_EQ(distinta::iconaNodo(a, vite), distinta::IconaProdotto);
    // Flags set one after the other: the first in the order wins.
    EXPECT_EQ(distinta::iconaNodo(a, fase), distinta::IconaFase);
    // The flags are not cleared between steps, so each check also proves which one prevails: not
    // recorded over skippable, skippable over outside work, and that over the plain phase.
    a.setValue(fase, "flag_attivita_conto_lavoro", true);
    EXPECT_EQ(distinta::iconaNodo(a, fase), distinta::IconaContoLavoro);
    a.setValue(fase, "flag_campionatura", true);
    EXPECT_EQ(distinta::iconaNodo(a, fase), distinta::IconaSaltabile);
    a.setValue(fase, "flag_attivita_non_rilevabile", true);
    EXPECT_EQ(distinta::iconaNodo(a, fase), distinta::IconaNonRilevabile);
}

}  // namespace

// The side-panel fields of a phase and of a component change the focused row
// through the frame's change path and the BOM's save writes them; a text that
// is not a number is refused with a message and leaves the row as it was.
TEST_F(DettaglioDistintaTest, CampiModificabiliDelPannelloSalvati) {
    auto f = frame("PADRE");
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "MONT"));
    attendi(*f, "PRESSA1");
    EXPECT_TRUE(f->gbCampiFase->isVisibleTo(f));
    EXPECT_FALSE(f->gbCampiArticolo->isVisibleTo(f));
    auto* classe = f->findChild<QComboBox*>("cbClasseAllestimento");
    ASSERT_NE(classe, nullptr);
    // Any machine class, by code, after the empty choice.
    ASSERT_EQ(classe->count(), 4);
    // ALT is on offer although it is not among the classes allowed for MONT: this list is not
    // filtered by activity, unlike the one of the tree's cell.
    EXPECT_EQ(classe->itemData(1).toString(), "ALT");
    EXPECT_EQ(classe->itemData(3).toString(), "PRE");

    // Typed in a field: taken when the editing finishes.
    auto* minima = f->findChild<QLineEdit*>("editQtaMinLavorabile");
    ASSERT_NE(minima, nullptr);
    minima->setFocus();
    minima->selectAll();
    QTest::keyClicks(minima, "2,5");
    // Return ends the editing, and that is when the value is taken; the keystrokes alone do not
    // change the row.
    QTest::keyClick(minima, Qt::Key_Return);
    EXPECT_TRUE(f->DistintaModificata());
    const int fase = riga(f->Righe(), 10, "MONT");
    EXPECT_EQ(f->Righe().at(fase, "quantita_minima_lavorabile").asString(), "2.5");
    f->findChild<QCheckBox*>("cbFaseSaltabile")->click();
    classe->setCurrentIndex(classe->findData("BAN"));
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is emitted by hand.
    emit classe->activated(classe->currentIndex());
    // The result tells whether the row was changed. Values are compared as numbers, which is why
    // "80,0" after "80" counts as no change.
    EXPECT_TRUE(f->ModificaCampoDettaglio("carico_massimo_rt_default", "80"));
    EXPECT_TRUE(f->ModificaCampoDettaglio("percentuale_uomo_setup", "50"));
    EXPECT_TRUE(f->ModificaCampoDettaglio("quantita_minima_fase_successiva", "3"));
    // Nothing changed: nothing to do.
    EXPECT_FALSE(f->ModificaCampoDettaglio("carico_massimo_rt_default", "80,0"));

    // Earlier messages are cleared so that the count below covers the refused text alone.
    risposte().azzera();
    EXPECT_FALSE(f->ModificaCampoDettaglio("quantita_minima_lavorabile", "due"));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "'due' non è un valore numerico valido");
    EXPECT_EQ(f->Righe().at(fase, "quantita_minima_lavorabile").asString(), "2.5");
    // A phase field is not a component's, and the reverse.
    EXPECT_FALSE(f->ModificaCampoDettaglio("quantita_sfrido", "1"));

    // From here the focused row is a component. The phase's changes are not saved yet and must
    // survive the move, as the checks after the save show.
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "VITE"));
    attendi(*f, "Vite M6");
    EXPECT_TRUE(f->gbCampiArticolo->isVisibleTo(f));
    EXPECT_FALSE(f->gbCampiFase->isVisibleTo(f));
    // The focused row decides which fields are accepted: this one was taken on the phase and is
    // refused here.
    EXPECT_FALSE(f->ModificaCampoDettaglio("carico_massimo_rt_default", "1"));
    EXPECT_TRUE(f->ModificaCampoDettaglio("quantita_sfrido", "0,5"));
    // A decimal point is accepted as well as a comma.
    EXPECT_TRUE(f->ModificaCampoDettaglio("costo_manipolazione_articolo", "1.25"));
    // A change made through the method also reaches the widget, shown with the decimal comma.
    EXPECT_EQ(f->findChild<QLineEdit*>("editQtaSfrido")->text(), "0,5");

    // One save writes both kinds of row, the phase and its component, and leaves the frame clean.
    f->SalvaDistinta();
    EXPECT_FALSE(f->DistintaModificata());
    const RowSet fasi = db().query("SELECT * FROM attivita_x_distinta_base WHERE id_distinta = 100 AND fase = 10");
    ASSERT_EQ(fasi.rowCount(), 1);
    EXPECT_EQ(fasi.at(0, "quantita_minima_lavorabile").asString(), "2.5");
    // The skippable-phase box is stored in flag_campionatura, the same flag that gives a phase its
    // skippable icon.
    EXPECT_TRUE(fasi.at(0, "flag_campionatura").asBoolean());
    EXPECT_EQ(fasi.at(0, "codice_classe_risorsa_allestimento").asString(), "BAN");
    EXPECT_EQ(fasi.at(0, "carico_massimo_rt_default").asString(), "80");
    EXPECT_EQ(fasi.at(0, "percentuale_uomo_setup").asInteger(), 50);
    EXPECT_EQ(fasi.at(0, "quantita_minima_fase_successiva").asString(), "3");
    const RowSet vite = db().query("SELECT * FROM articoli_x_distinta_base WHERE id_distinta = 100"
                                   " AND codice_articolo = 'VITE'");
    ASSERT_EQ(vite.rowCount(), 1);
    EXPECT_EQ(vite.at(0, "quantita_sfrido").asString(), "0.5");
    EXPECT_EQ(vite.at(0, "costo_manipolazione_articolo").asString(), "1.25");
}

// The fields are read only in the exploded view, and a job order's components
// have no assembly cost to edit.
TEST_F(DettaglioDistintaTest, CampiDelPannelloInSolaLettura) {
    auto f = frame("PADRE", true);
    f->ImpostaRigaCorrente(riga(f->Righe(), 10, "MONT"));
    attendi(*f, "PRESSA1");
    EXPECT_TRUE(f->findChild<QLineEdit*>("editTempoSetup")->isReadOnly());
    EXPECT_FALSE(f->findChild<QCheckBox*>("cbPrevedeAllestimento")->isEnabled());
    // The method refuses the change by itself, so a caller that bypasses the disabled widgets
    // can't alter the exploded view.
    EXPECT_FALSE(f->ModificaCampoDettaglio("tempo_di_setup", "5"));
    EXPECT_FALSE(f->DistintaModificata());

    // Makes job order C1's own copy of PADRE's BOM at revision 0.
    db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
    auto c = frame("PADRE");
    // frame() has loaded the article's BOM. The same frame is now turned to the job order and
    // loaded again, so the field states must follow the new kind of BOM.
    c->ImpostaDistinta(1, "C1", 0);
    c->CaricaDistinta("C1", 0, false);
    c->ImpostaRigaCorrente(riga(c->Righe(), 10, "VITE"));
    attendi(*c, "Vite M6");
    EXPECT_TRUE(c->findChild<QLineEdit*>("editCostoMontaggio")->isReadOnly());
    // The scrap quantity stays editable, which shows that the job order locks the assembly cost
    // and not the whole group.
    EXPECT_FALSE(c->findChild<QLineEdit*>("editQtaSfrido")->isReadOnly());
    EXPECT_FALSE(c->ModificaCampoDettaglio("costo_manipolazione_articolo", "2"));
}
