// The start dialog: the monitor's pre-fill, the operator list without
// duplicates, the ticket's area and causes, and the start that closes it.
#include "../AvanzamentoTestComune.h"
#include "core/ControlliEdit.h"
#include "core/Dialoghi.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixture with a start dialog opened for area A1, over one cause tied to that area, terminal 4 and
// operators who belong to it.
class DialogoAvvio : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                   " VALUES ('Produzione') RETURNING id_causale_lavorazione");
        db().exec("INSERT INTO causali_lavorazione_per_area (codice_area, id_causale_lavorazione) VALUES ('A1', :c)",
                  {{"c", causale}});
        db().exec("INSERT INTO terminali (numero_terminale, descrizione_terminale) VALUES (4, 'Reparto')");
        db().exec("UPDATE operatori SET codice_area = 'A1'");
        risposte().azzera();
        // Built last, because the lists are filled without further calls: ValoriIniziali finds
        // terminal 4 already selected. Rows added after this point might not be offered.
        d = new TformAvvioLavorazioniInCorso(nullptr, "A1");
    }
    void TearDown() override {
        delete d.data();
        AvanzamentoDbTest::TearDown();
    }
    // The monitor's pre-fill of a start with both operators.
    void compila() {
        d->AggiungiOperatore(1);
        d->AggiungiOperatore(2);
        d->ImpostaBolla(bolla("C1", 20));
        d->ImpostaCausale(QString::number(causale));
        d->ImpostaArea("TUTTE");
        // The machine is looked up by its code, not its position. If it were missing, findData
        // would return -1 and the field would stay empty.
        d->cbRisorsa->setCurrentIndex(d->cbRisorsa->findData("M1"));
        d->cbTerminale->setCurrentIndex(0);
        // A minute in the past, so the start is immediate; a future time would make it a scheduled
        // one.
        d->editDataOraAvvio->setDateTime(QDateTime::currentDateTime().addSecs(-60));
    }
    QStringList messaggi() {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    QPointer<TformAvvioLavorazioniInCorso> d;
    int causale = 0;
};

}  // namespace

TEST_F(DialogoAvvio, ValoriIniziali) {
    EXPECT_EQ(d->cbTerminale->currentText(), "4");
    EXPECT_EQ(d->cbRisorsa->currentIndex(), 0);
    EXPECT_EQ(d->cbRisorsa->currentData().toString(), "BANCO01");
    // Up to five seconds of difference are allowed, for the time that passes between building the
    // dialog and this check.
    EXPECT_LE(qAbs(d->editDataOraAvvio->dateTime().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(d->lkArea->itemText(0), "TUTTE");
}

TEST_F(DialogoAvvio, OperatoriSenzaDoppioniNeSconosciuti) {
    d->AggiungiOperatore(1);
    d->AggiungiOperatore(1);
    // No operator has id 99, so nothing is added; the repeated 1 is ignored in the same way.
    d->AggiungiOperatore(99);
    ASSERT_EQ(d->Operatori().rowCount(), 1);
    EXPECT_EQ(d->Operatori().value(0, "cognome_operatore").toString(), "Rossi");
    PayloadRegistro p;
    p.registro = "FrameRegistroOperatori";
    p.campiChiave = {"id_operatore"};
    // The drop carries one operator already listed and one new. It is accepted as a whole, and
    // only the second adds a row.
    p.righe << RigaRegistro{{1}, {{"id_operatore", 1}}} << RigaRegistro{{2}, {{"id_operatore", 2}}};
    EXPECT_TRUE(d->gridOperatori->rilascia(p));
    EXPECT_EQ(d->Operatori().rowCount(), 2);
}

TEST_F(DialogoAvvio, BollaSenzaAreaPrendeLAreaDellOperatore) {
    d->AggiungiOperatore(1);
    // The operator is made current before the ticket is given, because the area is settled when
    // the ticket arrives.
    d->gridOperatori->impostaRigaCorrente(0);
    d->ImpostaBolla(bolla("C1", 20));
    EXPECT_EQ(d->editArea->text(), "A1");
    // Only causes linked to the area in causali_lavorazione_per_area are offered, and SetUp links
    // just one to A1.
    ASSERT_EQ(d->cbCausale->count(), 1);
    EXPECT_EQ(d->cbCausale->itemText(0), "Produzione");
    d->ImpostaCausale(QString::number(causale));
    EXPECT_EQ(d->cbCausale->currentIndex(), 0);
}

TEST_F(DialogoAvvio, ModalitaCambioEProgrammazione) {
    d->ImpostaModalitaCambio();
    EXPECT_EQ(d->windowTitle(), "Cambio Lavorazione");
    EXPECT_EQ(d->btnAvvia->text(), "Cambia Attivita");
    // Ten minutes ahead shows the scheduling notice, and going back to the present hides it again.
    d->editDataOraAvvio->setDateTime(QDateTime::currentDateTime().addSecs(600));
    EXPECT_FALSE(d->lblProgrammazione->isHidden());
    d->editDataOraAvvio->setDateTime(QDateTime::currentDateTime());
    EXPECT_TRUE(d->lblProgrammazione->isHidden());
}

TEST_F(DialogoAvvio, AvviaPerTuttiGliOperatoriEChiude) {
    compila();
    d->show();
    QSignalSpy avviate(d.data(), &TformAvvioLavorazioniInCorso::lavorazioniAvviate);
    EXPECT_TRUE(d->Avvia());
    // One signal for the whole start, not one per operator, although two works are written.
    EXPECT_EQ(avviate.count(), 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(conta("SELECT count(*) FROM vista_lavorazioni_in_corso WHERE numero_terminale = 4"
                    " AND codice_risorsa_tecnologica = 'M1'"), 2);
}

TEST_F(DialogoAvvio, SenzaCausaleNonAvvia) {
    compila();
    // An index of -1 leaves the combo with no choice, which counts as an empty field.
    d->cbCausale->setCurrentIndex(-1);
    EXPECT_FALSE(d->Avvia());
    EXPECT_EQ(messaggi(), QStringList{"Non tutti i campi sono stati compilati"});
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

// Beside "Non tutti i campi sono stati compilati" the empty fields are marked;
// a field given since loses its mark as soon as it is given.
TEST_F(DialogoAvvio, CampiMancantiSegnatiAccantoAlMessaggio) {
    compila();
    d->show();
    d->cbCausale->setCurrentIndex(-1);
    d->cbTerminale->setCurrentIndex(-1);
    d->btnAvvia->click();
    EXPECT_EQ(messaggi(), QStringList{"Non tutti i campi sono stati compilati"});
    // Returns the marked fields in this fixed order, not in the order they were marked, so the
    // lists compared below are predictable.
    const auto segnati = [this] {
        QStringList nomi;
        for (QWidget* w : {static_cast<QWidget*>(d->editBolla), static_cast<QWidget*>(d->cbRisorsa),
                           static_cast<QWidget*>(d->editDataOraAvvio), static_cast<QWidget*>(d->cbTerminale),
                           static_cast<QWidget*>(d->cbCausale), static_cast<QWidget*>(d->gridOperatori->vista())})
            if (KvaDBUtils::SegnatoMancante(w)) nomi << w->objectName();
        return nomi;
    };
    EXPECT_EQ(segnati(), QStringList({d->cbTerminale->objectName(), d->cbCausale->objectName()}));
    EXPECT_EQ(d->cbCausale->toolTip(), "Campo da compilare");
    // Giving the cause removes its mark at once, with no new click on the start button; the
    // terminal, still empty, keeps its own.
    d->ImpostaCausale(QString::number(causale));
    EXPECT_EQ(segnati(), QStringList{d->cbTerminale->objectName()});
    EXPECT_EQ(d->cbCausale->toolTip(), "");
    d->btnAvvia->click();
    EXPECT_EQ(segnati(), QStringList{d->cbTerminale->objectName()});
    const QString bolla = d->editBolla->text();
    d->editBolla->clear();
    d->btnAvvia->click();
    EXPECT_EQ(segnati(), QStringList({d->editBolla->objectName(), d->cbTerminale->objectName()}));
    // setText emits textChanged but not textEdited, so the mark must also go when the ticket is
    // filled in by code and not typed.
    d->editBolla->setText(bolla);
    EXPECT_EQ(segnati(), QStringList{d->cbTerminale->objectName()});
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(DialogoAvvio, UnErroreLasciaIlDialogoApertoESenzaLavorazioni) {
    compila();
    d->show();
    // Not empty, so it passes the check for missing fields, and the start fails later because no
    // such ticket exists.
    d->editBolla->setText("NESSUNA");
    QSignalSpy avviate(d.data(), &TformAvvioLavorazioniInCorso::lavorazioniAvviate);
    EXPECT_FALSE(d->Avvia());
    EXPECT_EQ(avviate.count(), 0);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messaggi().size(), 1);
    // Two operators were listed and neither may be left with a work: a failed start writes
    // nothing.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(DialogoAvvio, SvuotaTieneCausaleEModalita) {
    compila();
    d->ImpostaModalitaCambio();
    // Operators and ticket are emptied for the next entry, while the cause and the change mode
    // stay as they were.
    d->SvuotaCampi();
    EXPECT_EQ(d->Operatori().rowCount(), 0);
    EXPECT_TRUE(d->editBolla->text().isEmpty());
    EXPECT_EQ(d->cbCausale->currentIndex(), 0);
    EXPECT_TRUE(d->ModalitaCambio());
}

// A way out of the window with no title bar to close it from: Escape or "Esci".
TEST_F(DialogoAvvio, EscEEsciLaChiudono) {
    // The same dialog is shown again on the second pass, so closing it must hide it and not
    // destroy it.
    for (bool conEsc : {true, false}) {
        d->show();
        // The key press is sent only once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        if (conEsc) QTest::keyClick(d, Qt::Key_Escape);
        else d->btnEsci->click();
        EXPECT_FALSE(d->isVisible()) << (conEsc ? "Esc" : "Esci");
    }
}
