// What every management form carries besides its record protocol: the
// stored-query menu, the context-help mode and the rich-text formatting bar.
#include "core/BarraTesto.h"
#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/RegistroFinestre.h"
#include "core/forms/THelpTopicWindow.h"
#include "FormProva.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace gestione;

TEST(LegamiFiltri, ComponenteEParametroPerRiga) {
    const QList<LegameFiltro> attesi = {
        {"editCliente", "cliente"},
        {"editData", "data_da"},
        {"", "senzaDuePunti"},        // no component: the parameter gets an empty value
        {"lblNota", "nota:estesa"},   // only the first ":" separates
    };
    EXPECT_EQ(legamiFiltri("editCliente:cliente\r\neditData: data_da \r\n\r\nsenzaDuePunti\nlblNota:nota:estesa\r\n"),
              attesi);
    EXPECT_TRUE(legamiFiltri("").isEmpty());
    EXPECT_TRUE(legamiFiltri("  \r\n").isEmpty());
}

namespace {

// TFormProva (registry over prova_gestione, editDescrizione) with the
// controls the tools work on.
class TFormStrumenti : public TFormProva {
public:
    TFormStrumenti() {
        setObjectName("TFormStrumenti");
        auto* l = AreaGestione()->layout();
        lblCodice = new QLabel("A1", AreaGestione());
        lblCodice->setObjectName("lblCodice");
        comboTipo = new QComboBox(AreaGestione());
        comboTipo->setObjectName("comboTipo");
        comboTipo->addItem("Tipo uno", "T1");
        comboTipo->addItem("Tipo due", "T2");
        btnProva = new QPushButton("Prova", AreaGestione());
        btnProva->setObjectName("btnProva");
        btnAltro = new QPushButton("Altro", AreaGestione());
        btnAltro->setObjectName("btnAltro");
        editNote = new QTextEdit(AreaGestione());
        editNote->setObjectName("editNote");
        for (QWidget* w : std::initializer_list<QWidget*>{lblCodice, comboTipo, btnProva, btnAltro, editNote})
            l->addWidget(w);
        connect(btnProva, &QPushButton::clicked, this, [this] { ++clickProva; });
        connect(btnAltro, &QPushButton::clicked, this, [this] { ++clickAltro; });
    }
    QLabel* lblCodice;
    QComboBox* comboTipo;
    QPushButton* btnProva;
    QPushButton* btnAltro;
    QTextEdit* editNote;
    int clickProva = 0;
    int clickAltro = 0;
};

QList<THelpTopicWindow*> finestreAiuto() {
    QList<THelpTopicWindow*> trovate;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<THelpTopicWindow*>(w); h && h->isVisible()) trovate << h;
    return trovate;
}

}  // namespace

class StrumentiGestioneTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Primo");
    }
    void TearDown() override {
        delete f.data();
        registroFinestre().rimuovi(TFormGestione::ServizioInterrogazione);
        GestioneDbTest::TearDown();
    }
    void apri() {
        f = new TFormStrumenti;
        f->ApriDaRegistro();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    }
    void collega(const QString& form, const QString& query, const QString& caption, const QString& filtri) {
        db().exec("INSERT INTO querybuilder_links (querybuilder_name, form_name, caption, filters_form_link)"
                  " VALUES (:q, :f, :c, :l)",
                  {{"q", query}, {"f", form}, {"c", caption}, {"l", filtri}});
    }
    QPointer<TFormStrumenti> f;
};

// ---- the "Interrogazioni" menu -------------------------------------------------------------

TEST_F(StrumentiGestioneTest, SenzaCollegamentiNessunMenuInterrogazioni) {
    collega("TFormAltra", "Q_ALTRA", "D'altri", "");
    apri();
    EXPECT_FALSE(f->btnInterrogazioni->isVisible());
    EXPECT_TRUE(f->menuInterrogazioni->actions().isEmpty());
}

TEST_F(StrumentiGestioneTest, InterrogazioneConIValoriDeiComponenti) {
    collega("TFormStrumenti", "Q_CLIENTI", "Clienti per codice",
            "editDescrizione:descrizione\r\nlblCodice: codice\r\neditCheNonCe:assente\r\ncomboTipo:tipo\r\nbtnProva:pulsante");
    struct Chiamata {
        QWidget* owner;
        QString query;
        ParametriInterrogazione parametri;
    };
    QList<Chiamata> chiamate;
    registroFinestre().registraServizio<TFormGestione::FirmaInterrogazione>(
        TFormGestione::ServizioInterrogazione,
        [&](QWidget* owner, const QString& query, const ParametriInterrogazione& p) { chiamate.append({owner, query, p}); });
    apri();
    f->comboTipo->setCurrentIndex(1);

    ASSERT_TRUE(f->btnInterrogazioni->isVisible());
    ASSERT_EQ(f->menuInterrogazioni->actions().size(), 1);
    QAction* voce = f->menuInterrogazioni->actions().constFirst();
    EXPECT_EQ(voce->text(), "Clienti per codice");
    voce->trigger();

    ASSERT_EQ(chiamate.size(), 1);
    EXPECT_EQ(chiamate[0].owner, f.data());
    EXPECT_EQ(chiamate[0].query, "Q_CLIENTI");
    const ParametriInterrogazione attesi = {
        {"descrizione", "Primo"}, {"codice", "A1"}, {"assente", ""}, {"tipo", "T2"}, {"pulsante", ""}};
    EXPECT_EQ(chiamate[0].parametri, attesi);
}

TEST_F(StrumentiGestioneTest, InterrogazioneSenzaServizioNonFaNienteConErroreLoMostra) {
    collega("TFormStrumenti", "Q_CLIENTI", "Clienti", "");
    apri();
    QAction* voce = f->menuInterrogazioni->actions().value(0);
    ASSERT_NE(voce, nullptr);
    voce->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty());

    registroFinestre().registraServizio<TFormGestione::FirmaInterrogazione>(
        TFormGestione::ServizioInterrogazione,
        [](QWidget*, const QString&, const ParametriInterrogazione&) { throw EKvaError("Interrogazione non valida"); });
    voce->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Interrogazione non valida");
}

// ---- context help -------------------------------------------------------------------------------

TEST_F(StrumentiGestioneTest, ModalitaAiutoApreLAiutoInveceDellAzione) {
    db().exec("INSERT INTO messaggi (key_class, key_id, tipo, it)"
              " VALUES ('TFormStrumenti', 'btnProva', 'H', '<p>Prova il record</p>')");
    apri();
    f->RegistraControlliAiuto({f->btnProva, f->btnStampa});
    QSignalSpy stampe(f->actStampa, &QAction::triggered);

    f->KvaHelpButton->trigger();
    ASSERT_TRUE(f->ModalitaAiuto());
    QTest::mouseClick(f->btnProva, Qt::LeftButton);
    EXPECT_EQ(f->clickProva, 0) << "the button's action does not run";
    EXPECT_FALSE(f->ModalitaAiuto()) << "help mode ends";
    ASSERT_EQ(finestreAiuto().size(), 1);
    THelpTopicWindow* aiuto = finestreAiuto().constFirst();
    EXPECT_EQ(aiuto->Classe(), "TFormStrumenti");
    EXPECT_EQ(aiuto->IdComponente(), "btnProva");
    EXPECT_TRUE(aiuto->TestoHtml().contains("<p>Prova il record</p>"));
    aiuto->close();

    // Out of help mode the button acts again.
    QTest::mouseClick(f->btnProva, Qt::LeftButton);
    EXPECT_EQ(f->clickProva, 1);
    EXPECT_TRUE(finestreAiuto().isEmpty());

    // A toolbar button: help without a text of its own, no print.
    f->KvaHelpButton->trigger();
    QTest::mouseClick(f->btnStampa, Qt::LeftButton);
    EXPECT_EQ(stampe.count(), 0);
    ASSERT_EQ(finestreAiuto().size(), 1);
    EXPECT_EQ(finestreAiuto().constFirst()->IdComponente(), "btnStampa");
    EXPECT_FALSE(f->ModalitaAiuto());
}

TEST_F(StrumentiGestioneTest, ControlloNonRegistratoNonApreAiuto) {
    apri();
    f->RegistraControlliAiuto({f->btnProva});
    f->KvaHelpButton->trigger();
    QTest::mouseClick(f->btnAltro, Qt::LeftButton);
    EXPECT_TRUE(finestreAiuto().isEmpty());
    EXPECT_EQ(f->clickAltro, 1) << "an unregistered control acts as always";
    EXPECT_TRUE(f->ModalitaAiuto());
}

// ---- formatting bar -------------------------------------------------------------------------------

class BarraTestoTest : public StrumentiGestioneTest {
protected:
    void SetUp() override {
        StrumentiGestioneTest::SetUp();
        apri();
        f->CollegaRichEditComponenti(f->AreaGestione());
        b = f->BarraFormattazione();
        // "normale " then "grassetto" in bold, 14 points.
        QTextCursor c(f->editNote->document());
        c.insertText("normale ");
        QTextCharFormat grassetto;
        grassetto.setFontWeight(QFont::Bold);
        grassetto.setFontPointSize(14);
        c.insertText("grassetto", grassetto);
    }
    // Selects the characters [da, a) of the editor.
    void seleziona(int da, int a) {
        QTextCursor c(f->editNote->document());
        c.setPosition(da);
        c.setPosition(a, QTextCursor::KeepAnchor);
        f->editNote->setTextCursor(c);
    }
    bool mostrata() const { return f->barraFormattazione->isVisible() && b->btnGrassetto->isVisible(); }
    BarraTesto* b = nullptr;
};

TEST_F(BarraTestoTest, MostrataColFocusSeguendoLaSelezioneNascostaAllUscita) {
    EXPECT_FALSE(mostrata());
    f->editNote->setFocus();
    ASSERT_TRUE(mostrata());
    EXPECT_EQ(b->EditCollegato(), f->editNote);

    seleziona(8, 17);
    EXPECT_TRUE(b->btnGrassetto->isChecked());
    EXPECT_EQ(b->dxBarCombo1->currentText(), "14");
    seleziona(0, 7);
    EXPECT_FALSE(b->btnGrassetto->isChecked());

    f->editNote->setAlignment(Qt::AlignRight);
    EXPECT_TRUE(b->btnAlignRigth->isChecked());
    EXPECT_FALSE(b->btnAlignLeft->isChecked());

    // The bar's own combo keeps it; any other control hides it.
    b->dxBarCombo1->setFocus();
    EXPECT_TRUE(mostrata());
    f->editDescrizione->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), f->editDescrizione) << "leaving the size combo applies nothing";
    EXPECT_FALSE(mostrata());
    EXPECT_FALSE(f->barraFormattazione->isVisible());
}

TEST_F(BarraTestoTest, LeVociFormattanoLaSelezione) {
    f->editNote->setFocus();
    seleziona(0, 7);
    b->btnCorsivo->trigger();
    b->btnGrassetto->trigger();
    b->dxBarCombo1->setCurrentText("20");
    emit b->dxBarCombo1->textActivated("20");
    const int rosso = b->dxBarColorCombo->findText("Rosso");
    b->dxBarColorCombo->setCurrentIndex(rosso);
    emit b->dxBarColorCombo->activated(rosso);

    seleziona(3, 4);
    const QTextCharFormat formato = f->editNote->currentCharFormat();
    EXPECT_TRUE(formato.fontItalic());
    EXPECT_EQ(formato.fontWeight(), QFont::Bold);
    EXPECT_EQ(formato.fontPointSize(), 20);
    EXPECT_EQ(formato.foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(b->btnCorsivo->isChecked());

    b->btnElencoNum->trigger();
    EXPECT_NE(f->editNote->textCursor().currentList(), nullptr);
    b->btnElencoNum->trigger();
    EXPECT_EQ(f->editNote->textCursor().currentList(), nullptr);

    b->btnAlignCenter->trigger();
    EXPECT_EQ(f->editNote->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // A size that is not a number is refused, and shown.
    emit b->dxBarCombo1->textActivated("grande");
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_TRUE(risposte().richieste().constLast().testo.contains("'grande' non è un valore intero valido"));
    EXPECT_EQ(f->editNote->currentCharFormat().fontPointSize(), 20);
}

TEST_F(BarraTestoTest, DialogoCarattereSullaSelezione) {
    f->editNote->setFocus();
    seleziona(0, 7);
    QFont scelto("Courier New", 16);
    scelto.setUnderline(true);
    risposte().push(QVariant::fromValue(scelto));
    b->actFontDialog->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "carattere");
    seleziona(2, 3);
    EXPECT_EQ(f->editNote->currentCharFormat().fontPointSize(), 16);
    EXPECT_TRUE(f->editNote->currentCharFormat().fontUnderline());
    EXPECT_TRUE(b->btnSottolineato->isChecked());
}
