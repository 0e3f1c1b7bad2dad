/*
 * Builds one filter row and turns what the user does in it into signals. Typing or picking from
 * the history sets modificato_ and emits testoModificato. Enter, or losing the focus while
 * modificato_ is set, goes through convalida, which clears the flag and emits testoConvalidato.
 * Texts join the history when the box loses the focus, whether or not they changed. The three
 * buttons only forward their clicks.
 */
#include "core/TframeFiltroRegistroSpalla.h"
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

TframeFiltroRegistroSpalla::TframeFiltroRegistroSpalla(QWidget* parent, const QString& nome) : QFrame(parent) {
    setObjectName(nome);
    auto* griglia = new QGridLayout(this);
    griglia->setContentsMargins(4, 2, 4, 2);
    griglia->setHorizontalSpacing(4);
    griglia->setVerticalSpacing(1);

    btnMenu = new QToolButton(this);
    btnMenu->setObjectName("cxButton1");
    btnMenu->setArrowType(Qt::DownArrow);
    labelFiltro = new QLabel(QStringLiteral("Codice o Descrizione"), this);
    labelFiltro->setObjectName("cxLabel1");
    edFiltro = new QComboBox(this);
    edFiltro->setObjectName("edFiltroFrame");
    edFiltro->setEditable(true);
    // With another policy Enter would add the typed text to the list by itself; ricorda must stay
    // the one place that adds, so that the list and mdFiltroEseguito_ match.
    edFiltro->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is searched: the history is offered, never filled in.
    edFiltro->setCompleter(nullptr);
    edFiltro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The history drops down as a list of its own, headed "Ricerche".
    auto* storico = new QTreeView(edFiltro);
    storico->setObjectName("edFiltroStorico");
    storico->setRootIsDecorated(false);
    storico->setMinimumWidth(250);
    edFiltro->setView(storico);
    if (auto* modello = qobject_cast<QStandardItemModel*>(edFiltro->model()))
        modello->setHorizontalHeaderLabels({QStringLiteral("Ricerche")});
    btnAggiungi = new QToolButton(this);
    btnAggiungi->setObjectName("btnAggiungiFiltro");
    btnAggiungi->setText(QStringLiteral("+"));
    // Starts disabled, and nothing in this class enables it: that is left to the owner of the row.
    btnAggiungi->setEnabled(false);
    btnRimuovi = new QToolButton(this);
    btnRimuovi->setObjectName("btnRimuoviFiltro");
    btnRimuovi->setText(QStringLiteral("-"));

    griglia->addWidget(labelFiltro, 0, 1);
    griglia->addWidget(btnMenu, 1, 0);
    griglia->addWidget(edFiltro, 1, 1);
    griglia->addWidget(btnAggiungi, 1, 2);
    griglia->addWidget(btnRimuovi, 1, 3);
    griglia->setColumnStretch(1, 1);

    // The box holds the focus for its line: it is the box that loses it.
    edFiltro->installEventFilter(this);
    connect(btnMenu, &QToolButton::clicked, this, &TframeFiltroRegistroSpalla::menuRichiesto);
    connect(btnAggiungi, &QToolButton::clicked, this, &TframeFiltroRegistroSpalla::aggiungiRichiesto);
    connect(btnRimuovi, &QToolButton::clicked, this, &TframeFiltroRegistroSpalla::rimuoviRichiesto);
    auto cambiato = [this] {
        modificato_ = true;
        emit testoModificato();
    };
    // textEdited and activated fire for user actions only, so the addItem and setEditText calls in
    // ricorda do not mark the row as changed.
    connect(edFiltro->lineEdit(), &QLineEdit::textEdited, this, cambiato);
    connect(edFiltro, qOverload<int>(&QComboBox::activated), this, cambiato);
    connect(edFiltro->lineEdit(), &QLineEdit::returnPressed, this, &TframeFiltroRegistroSpalla::convalida);
}

void TframeFiltroRegistroSpalla::impostaFiltro(int indice, const QString& didascalia) {
    indiceFiltro_ = indice;
    labelFiltro->setText(didascalia);
}

QString TframeFiltroRegistroSpalla::testo() const { return edFiltro->currentText(); }

void TframeFiltroRegistroSpalla::convalida() {
    // Cleared before the signal: if a slot moves the focus away, eventFilter finds the flag down
    // and does not ask for the same search again.
    modificato_ = false;
    emit testoConvalidato();
}

void TframeFiltroRegistroSpalla::ricorda() {
    const QString t = testo();
    // The comparison is case-sensitive: "Vite" and "vite" are two entries.
    if (t.isEmpty() || mdFiltroEseguito_.contains(t)) return;
    mdFiltroEseguito_ << t;
    edFiltro->addItem(t);
    // Adding the first item selects it; the text typed stays as it is.
    edFiltro->setEditText(t);
}

bool TframeFiltroRegistroSpalla::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == edFiltro && evento->type() == QEvent::FocusOut) {
        // The history comes first, so whoever receives testoConvalidato already finds the text in
        // Storico().
        ricorda();
        if (modificato_) convalida();
    }
    return QFrame::eventFilter(oggetto, evento);
}
