/*
 * Gives the status windows their common parts: the detail pages with chart and timings, the code
 * combo, and button columns for grids. The derived window creates pcDettagli before calling
 * creaPagineDettagli, and sets up its own grids. Button clicks run inside eseguiProtetto, so the
 * handlers passed in need no wrapper of their own.
 */
#include "shopfloor/stato/TFormStatoBase.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "shopfloor/grafici/TFrameGraficoAvanzamentoCommessa.h"
#include "shopfloor/stato/ApriSuRecord.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

TFormStatoBase::TFormStatoBase(QWidget* owner, const QString& nome, const QString& titolo) : TFormGestione(owner) {
    setObjectName(nome);
    setWindowTitle(titolo);
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
}

void TFormStatoBase::staccaGriglie(std::initializer_list<KvaGriglia*> griglie) {
    // Covers every grid below the form, nested ones included, whereas only the grids passed in are
    // detached from their row sets.
    for (KvaGriglia* g : findChildren<KvaGriglia*>()) disconnect(g, nullptr, this, nullptr);
    for (KvaGriglia* g : griglie) g->impostaRowSet(nullptr);
}

void TFormStatoBase::creaPagineDettagli(const std::vector<const char*>& titoli, bool nomina) {
    for (const char* t : titoli) {
        auto* pagina = new QWidget(pcDettagli);
        if (nomina) pagina->setObjectName(QString("ts") + QString(t).remove(' '));
        new QVBoxLayout(pagina);
        pcDettagli->addTab(pagina, t);
    }
    // Pages 0 and 1 are taken for granted here, so the caller must pass at least two titles.
    frameAvanzamento = new TFrameGraficoAvanzamentoCommessa(pcDettagli->widget(0));
    pcDettagli->widget(0)->layout()->addWidget(frameAvanzamento);
    frameTempistiche = new TFrameTempistiche(pcDettagli->widget(1));
    pcDettagli->widget(1)->layout()->addWidget(frameTempistiche);
}

QComboBox* TFormStatoBase::creaComboCodici(QWidget* parent, QLabel* etichetta, const QString& nome, int larghezza) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(larghezza);
    etichetta->setBuddy(combo);
    // The combo's line edit is a child widget and holds the focus while typing, hence a shortcut
    // that also covers children.
    auto* cancella =
        new QShortcut(QKeySequence(Qt::Key_Delete), combo, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Entry 0 has to be the blank one, or Delete would select a real code.
    connect(cancella, &QShortcut::activated, this, [combo] { combo->setCurrentIndex(0); });
    return combo;
}

void TFormStatoBase::colonnaCarica(KvaGriglia* griglia, std::function<void(int riga)> carica) {
    pulsanteCella::ImpostaColonna(griglia, "carica",
                                  [this, carica](int r) { eseguiProtetto([&carica, r] { carica(r); }); });
}

void TFormStatoBase::colonnaApertura(KvaGriglia* griglia, const QString& campo, const QString& finestra,
                                     const QString& chiave, int indice) {
    pulsanteCella::ImpostaColonna(
        griglia, campo,
        [this, griglia, finestra, chiave, indice](int r) {
            eseguiProtetto([this, griglia, finestra, chiave, indice, r] {
                // The record is found by chiave, not by the clicked cell: a button on codice_bolla
                // can open by id_ddt_uscita, so the row set must contain that field.
                statoProduzione::apriSuRecord(this, finestra, chiave, griglia->rowSet()->value(r, chiave), indice);
            });
        },
        true);
}

void statoProduzione::colonneSolaLettura(KvaGriglia* griglia, std::vector<ColonnaGriglia> colonne) {
    griglia->modello()->impostaColonne(std::move(colonne));
    griglia->modello()->impostaSolaLettura(true);
    griglia->impostaTestoVuoto("<Nessun dato da mostrare>");
}
