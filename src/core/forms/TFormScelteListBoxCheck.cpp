/*
 * Lets the user tick entries of a list loaded by a query and gives the ticked codes back. The list
 * widget is the only store of the choice: loading fills it, ticking changes it and the final read
 * takes the codes from it. Before the window opens, the dialog seam may answer in the user's
 * place, and a scripted list of codes changes the same ticks, so the caller reads the result in
 * one way. A file-level pointer remembers the first window built, and the accessor returns that
 * one or builds it.
 */
#include "core/forms/TFormScelteListBoxCheck.h"
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Set by the constructor when no other window holds the place and cleared by that window's
// destructor. Further windows built meanwhile leave it alone.
TFormScelteListBoxCheck* istanzaScelte = nullptr;
QPointer<TFormScelteListBoxCheck> sceltePerUso;   // made by FormScelteListBoxCheck()
}  // namespace

TFormScelteListBoxCheck::TFormScelteListBoxCheck(QWidget* owner, Connection* db) : QDialog(owner), db_(db) {
    setObjectName("FormScelteListBoxCheck");
    setWindowTitle(QStringLiteral("Scegli Elementi"));
    resize(457, 433);
    if (const QScreen* schermo = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }

    lvScelte = new TcxKvaCustomListView(this);
    lvScelte->setObjectName("lvScelte");

    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName("btnAnnulla");
    annulla->setFixedSize(121, 41);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("btnOK");
    ok->setFixedSize(121, 41);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(annulla);
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(lvScelte, 1);
    colonna->addLayout(pulsanti);
    if (!istanzaScelte) istanzaScelte = this;
}

TFormScelteListBoxCheck::~TFormScelteListBoxCheck() {
    if (istanzaScelte == this) istanzaScelte = nullptr;
}

// Looked up at each call, so with no connection given the data module has to exist when the query
// runs, not when the window is built.
Connection& TFormScelteListBoxCheck::db() const { return db_ ? *db_ : MDPrincipale->DB2; }

void TFormScelteListBoxCheck::CaricaScelte(const TestoSql& sql, bool SelezionaTutto, const Params& parametri) {
    RowSet righe = db().query(sql, parametri);
    lvScelte->CaricaDaDataSet(righe, 0, 1, QStringLiteral("Fase"), QStringLiteral("Attivita - Descrizione"),
                              QStringLiteral("fase"));
    if (SelezionaTutto) lvScelte->SelezionaTutto();
}

QStringList TFormScelteListBoxCheck::ScelteSelezionate() const { return lvScelte->ElementiSelezionati(); }

void TFormScelteListBoxCheck::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Applied again at each show, so a width the user dragged does not last to the next use of a
    // reused window.
    lvScelte->setColumnWidth(0, 100);
    lvScelte->setColumnWidth(1, 300);
}

int TFormScelteListBoxCheck::MostraModale() {
    RichiestaDialogo r;
    r.genere = QStringLiteral("scelte_lista");
    r.titolo = windowTitle();
    QStringList codici, descrizioni;
    // Both lists are filled in step: position i is the same row in codes and descriptions.
    for (int i = 0; i < lvScelte->topLevelItemCount(); ++i) {
        codici << lvScelte->Codice(i).toString();
        descrizioni << lvScelte->topLevelItem(i)->text(1);
    }
    r.valori = {{QStringLiteral("codici"), codici},
                {QStringLiteral("descrizioni"), descrizioni},
                {QStringLiteral("selezionati"), ScelteSelezionate()}};
    // An empty optional means nobody answered and the window opens; an answer holding a null
    // QVariant is already a cancel.
    if (const auto risposta = risposte().rispondi(r, QVariant())) return rispostaScriptata(*risposta);
    return exec();
}

int TFormScelteListBoxCheck::rispostaScriptata(const QVariant& risposta) {
    if (risposta.isNull()) return QDialog::Rejected;
    // The list replaces the ticks instead of adding to them. With rows 10, 20 and 30 and the
    // answer [20], rows 10 and 30 are unticked; a code that is in no row has no effect.
    if (risposta.typeId() == QMetaType::QStringList) {
        const QStringList scelti = risposta.toStringList();
        for (int i = 0; i < lvScelte->topLevelItemCount(); ++i)
            lvScelte->ImpostaSelezionato(i, scelti.contains(lvScelte->Codice(i).toString()));
        return QDialog::Accepted;
    }
    return risposta.toInt() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

TFormScelteListBoxCheck* FormScelteListBoxCheck() {
    if (!istanzaScelte) {
        // The constructor sets istanzaScelte itself, so the return below has a window to give.
        sceltePerUso = new TFormScelteListBoxCheck();
        // Freed before the application object, as every window must be.
        qAddPostRoutine([] { delete sceltePerUso.data(); });
    }
    return istanzaScelte;
}
