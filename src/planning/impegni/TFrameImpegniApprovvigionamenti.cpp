/*
 * Shows the netting rows of one article in a read-only grid, below a panel with the article and a
 * term. Setting the article only empties the grid; the button or a new term then queries the
 * server. The grid, its row style and the double click all work on the same row set, so a row
 * number from the grid must be a source row before it is used there.
 */
#include "planning/impegni/TFrameImpegniApprovvigionamenti.h"
#include "core/KvaEditData.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TFrameImpegniApprovvigionamenti::TFrameImpegniApprovvigionamenti(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameImpegniApprovvigionamenti");
    auto* layout = new QVBoxLayout(this);
    // The panel adds itself to the layout created just above, so that layout must exist first; the
    // grid is added last and takes the spare height.
    creaPannello();
    creaGriglia();
    layout->addWidget(gridIA, 1);
}

TFrameImpegniApprovvigionamenti::~TFrameImpegniApprovvigionamenti() {
    // The grid lets go of the rows before they are destroyed.
    gridIA->impostaRowSet(nullptr);
}

void TFrameImpegniApprovvigionamenti::creaPannello() {
    // Two lines of fields: in one the frame is too wide for a side panel.
    auto* pannello = new QGridLayout;
    static_cast<QVBoxLayout*>(layout())->addLayout(pannello);
    int posto = 0;
    auto campo = [this, pannello, &posto](const char* nome, const QString& etichetta, QWidget* editor) {
        editor->setObjectName(nome);
        auto* l = new QLabel(etichetta, this);
        l->setBuddy(editor);
        pannello->addWidget(l, posto / 2, (posto % 2) * 2);
        pannello->addWidget(editor, posto / 2, (posto % 2) * 2 + 1);
        ++posto;
    };
    auto soloLettura = [this] {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };
    edCodArticolo = soloLettura();
    campo("edCodArticolo", "Cod. Articolo", edCodArticolo);
    edRevArticolo = soloLettura();
    edRevArticolo->setMaximumWidth(50);
    campo("edRevArticolo", "Rev.", edRevArticolo);
    edDescrArticolo = soloLettura();
    campo("edDescrArticolo", "Descrizione Articolo", edDescrArticolo);
    edTermine = new KvaEditData(this);
    campo("edTermine", "Termine", edTermine);
    btnAggiorna = new QToolButton(this);
    btnAggiorna->setObjectName("btnAggiorna");
    btnAggiorna->setText("Aggiorna");
    btnAggiorna->setToolTip("Aggiorna");
    pannello->addWidget(btnAggiorna, posto / 2, 4);

    connect(btnAggiorna, &QToolButton::clicked, this, [this] { CaricaImpegni(); });
    connect(edTermine, &KvaEditData::dataScelta, this, [this] { termineCambiato(); });
    // Both signals can report the same date; termineCambiato ignores the second, which spares a
    // query.
    connect(edTermine, &KvaEditData::editingFinished, this, [this] { termineCambiato(); });
}

void TFrameImpegniApprovvigionamenti::creaGriglia() {
    gridIA = new KvaGriglia(this, "gridIA");
    // The grid is given the member's address, not a copy, so the destructor has to detach it.
    gridIA->impostaRowSet(&impegni_);
    KvaRowSetModel* m = gridIA->modello();
    m->impostaSolaLettura(true);
    m->impostaColonne({
        colonnaGriglia("data", "Data", 110),
        colonnaGriglia("quantita", "Q.tà", 80),
        colonnaGriglia("saldo", "Saldo", 80),
        colonnaGriglia("causale", "Causale", 60),
        colonnaGriglia("riferimento", "Riferimento", 110),
    });
    m->impostaStileRiga([this](int riga) { return impegniApprovvigionamenti::stileRiga(impegni_, riga); });
    // The view's index is translated to a source row because ApriRiga indexes the row set
    // directly.
    connect(gridIA->vista(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex& indice) { ApriRiga(gridIA->rigaSorgente(indice)); });
}

void TFrameImpegniApprovvigionamenti::ImpostaArticolo(const QString& CodiceArticolo, const QString& Revisione) {
    articolo_ = impegniApprovvigionamenti::articoloImpostato(articolo_, CodiceArticolo, Revisione);
    // With an empty code the article is kept, so its field is left alone; the revision is
    // rewritten either way.
    if (!CodiceArticolo.isEmpty()) edCodArticolo->setText(articolo_.codice);
    edRevArticolo->setText(impegniApprovvigionamenti::testoRevisione(articolo_));
    edDescrArticolo->setText(impegniApprovvigionamenti::descrizioneArticolo(ConnessionePrincipale(), CodiceArticolo));
    chiudiLista();
}

void TFrameImpegniApprovvigionamenti::chiudiLista() {
    gridIA->modello()->sostituisci(RowSet());
    aperta_ = false;
}

void TFrameImpegniApprovvigionamenti::CaricaImpegni() {
    // Closing first means that a query that throws leaves an empty, closed list and not the rows
    // of the former article or term.
    chiudiLista();
    gridIA->modello()->sostituisci(
        impegniApprovvigionamenti::leggiImpegni(ConnessionePrincipale(), articolo_, termine_));
    aperta_ = true;
}

void TFrameImpegniApprovvigionamenti::termineCambiato() {
    const QDate data = edTermine->data();
    // A cleared field, or the term already set, changes nothing.
    if (!data.isValid() || QDateTime(data, QTime(0, 0)) == termine_) return;
    // The term is the midnight at which the chosen day begins, the same form the comparison above
    // uses.
    termine_ = QDateTime(data, QTime(0, 0));
    CaricaImpegni();
}

void TFrameImpegniApprovvigionamenti::ApriRiga(int riga) {
    // A closed list or an index outside the rows, such as -1, opens nothing.
    if (!aperta_ || riga < 0 || riga >= impegni_.rowCount()) return;
    const std::optional<impegniApprovvigionamenti::Documento> d = impegniApprovvigionamenti::documento(
        impegni_.at(riga, "causale").asString(), impegni_.at(riga, "riferimento").asString());
    if (!d || !registroFinestre().haFinestra(d->classe)) return;
    auto* finestra = qobject_cast<TFormGestione*>(registroFinestre().apri(d->classe, this, Apertura::S));
    // The cast gives null when the window is not a TFormGestione, and then there is nothing to
    // load the key into.
    if (!finestra) return;
    ParametriGestione parametri(10);
    parametri[0] = d->chiave;
    finestra->ApriPerModifica(parametri);
}
