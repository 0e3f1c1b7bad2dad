// Typing as a user types: keys and clicks made by the X server (a private
// Xvfb without window manager) into the program's windows on the
// demonstration data, so that the first key of a cell travels the road a
// real key travels.
#include "FinestreDimostrative.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/CellaGriglia.h"
#include "support/ProcessoFiglio.h"
#include "support/TastieraReale.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

class Digitazione : public FinestreDimostrative {
protected:
    static PayloadRegistro cliente(TFormOrdiniCliente* f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f->FrameRegistroSpallaClienti->objectName();
        p.campiChiave = {"codice_soggetto"};
        p.righe << RigaRegistro{{codice}, {{"codice_soggetto", codice}}};
        return p;
    }
    static QWidget* pulsante(QAction* a) {
        for (QObject* o : a->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible()) return b;
        return nullptr;
    }
    // The middle of a grid cell on the screen.
    static QPoint cella(KvaGriglia* g, int riga, const QString& campo) {
        QTreeView* v = g->vista();
        const QModelIndex i = g->indiceVista(riga, g->modello()->colonnaDi(campo));
        v->scrollTo(i);
        return v->viewport()->mapToGlobal(v->visualRect(i).center());
    }
};

// Real keys and clicks: only under an X server (DigitazioneReale runs them).
class DigitazioneSuServerX : public Digitazione {
protected:
    void SetUp() override {
        if (!tastieraReale::disponibile()) GTEST_SKIP() << "solo sotto un server X (DigitazioneReale)";
        Digitazione::SetUp();
    }
    void TearDown() override {
        if (tastieraReale::disponibile()) Digitazione::TearDown();
    }
};

}  // namespace

// A new customer order: "+" of the rows' bar, a click on the first row's
// article cell and the code typed at once, as fast as a user types: the
// whole code is the line's.
TEST_F(DigitazioneSuServerX, PrimoTastoNellaPrimaRigaDiUnNuovoOrdine) {
    auto* f = apri<TFormOrdiniCliente>("TFormOrdiniCliente");
    ASSERT_TRUE(f);
    tastieraReale::attendi();
    f->actNuovo->trigger();
    risposte().push(Dlg::Ok);   // the exposure warning, if any
    ASSERT_TRUE(f->rilascioCliente(cliente(f, "CL0001"))) << messaggi().toStdString();
    QWidget* piu = pulsante(f->FrameNavBarGrigliaRighe->nbiAggiungi);
    ASSERT_TRUE(piu);
    tastieraReale::clic(piu);
    ASSERT_EQ(f->Dati().righe.rowCount(), 1) << messaggi().toStdString();
    tastieraReale::clic(cella(f->gridRighe, 0, "codice_articolo"));
    tastieraReale::digita("VS-DN20");
    tastieraReale::tasto("Tab");
    EXPECT_EQ(f->Dati().righe.at(0, "codice_articolo").asString(), "VS-DN20") << messaggi().toStdString();
    EXPECT_FALSE(f->Dati().righe.at(0, "descrizione_riga").asString().isEmpty());
}

// An article code typed into the lines of a customer order and of a supplier
// order: a known code, capitals aside, is the article's; an unknown one is
// refused with a message that names it, and the cell stays empty.
TEST_F(Digitazione, CodiceArticoloSconosciutoRifiutatoNelleRigheDegliOrdini) {
    const QString rifiuto = "Il codice articolo \"x100\" non esiste in anagrafica articoli";
    auto* c = apri<TFormOrdiniCliente>("TFormOrdiniCliente");
    ASSERT_TRUE(c);
    c->actNuovo->trigger();
    risposte().push(Dlg::Ok);
    ASSERT_TRUE(c->rilascioCliente(cliente(c, "CL0001")));
    c->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    risposte().azzera();
    ASSERT_TRUE(cellaGriglia::digita(c->gridRighe, 0, "codice_articolo", "x100"));
    QCoreApplication::processEvents();
    EXPECT_EQ(messaggi(), rifiuto);
    EXPECT_TRUE(c->Dati().righe.value(0, "codice_articolo").isNull());
    ASSERT_TRUE(cellaGriglia::digita(c->gridRighe, 0, "codice_articolo", "vs-dn20"));
    EXPECT_EQ(c->Dati().righe.at(0, "codice_articolo").asString(), "VS-DN20");
    EXPECT_FALSE(c->Dati().righe.at(0, "descrizione_riga").asString().isEmpty());

    auto* f = apri<TFormOrdiniFornitore>("TFormOrdiniFornitore");
    ASSERT_TRUE(f);
    f->actNuovo->trigger();
    f->ImpostaFornitore("FO0002");
    f->Dati().testata.setValue(0, "data_consegna_prevista", QDate::currentDate().addDays(15));
    f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    risposte().azzera();
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, 0, "codice_articolo", "x100"));
    QCoreApplication::processEvents();
    EXPECT_EQ(messaggi(), rifiuto);
    EXPECT_TRUE(f->Dati().righe.value(0, "codice_articolo").isNull());
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, 0, "codice_articolo", "SFERA-DN20"));
    EXPECT_EQ(f->Dati().righe.at(0, "codice_articolo").asString(), "SFERA-DN20");
}

// "Carico Effettuato da" of a new incoming note lists each operator with the
// name its look-up's "Descrizione Operatore" gives, not the bare id.
TEST_F(Digitazione, CaricoEffettuatoDaElencaGliOperatoriConIlNome) {
    auto* f = apri<TFormIngressoDDT>("TFormIngressoDDT");
    ASSERT_TRUE(f);
    f->actNuovo->trigger();
    const int id = db().scalar<int>("SELECT id_operatore FROM operatori WHERE codice_operatore = '001'");
    const int i = f->editResponsabile->findData(id);
    ASSERT_GE(i, 0);
    EXPECT_EQ(f->editResponsabile->itemText(i), QString::number(id) + " - Rossi Marco");
    for (int j = 0; j < f->editResponsabile->count(); ++j)
        EXPECT_NE(f->editResponsabile->itemText(j), f->editResponsabile->itemData(j).toString());
}

TEST(DigitazioneReale, SottoXvfbSenzaGestoreDiFinestre) {
    const EsitoProcessoFiglio esito = eseguiTestSuXvfb("DigitazioneSuServerX.*", 1366, 768);
    if (esito.codice < 0 && esito.uscita.startsWith("Xvfb non avviato")) GTEST_SKIP() << esito.uscita.toStdString();
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
