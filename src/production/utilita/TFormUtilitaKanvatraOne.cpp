/*
 * Builds the wizard window and moves between its pages. The introduction sits at index 0 of the
 * stack and the utility pages follow, each inside a wrapper that adds titles and navigation
 * buttons. The row chosen in lbOperazioni, plus one, is the stack index to open. VaiAPagina
 * carries out each move: it calls Lascia on the page being left, shows the new one and then calls
 * Entra on it.
 */
#include "production/utilita/TFormUtilitaKanvatraOne.h"
#include "core/TMDPrincipale.h"
#include "production/utilita/PaginaUtilita.h"
#include "production/utilita/TFramePaginaArticoliDistinta.h"
#include "production/utilita/TFramePaginaArticoliObsoleti.h"
#include "production/utilita/TFramePaginaAttivitaDistinta.h"
#include "production/utilita/TFramePaginaChiusuraCommesse.h"
#include "production/utilita/TFramePaginaSerializzazione.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel* titoloUtilita(const QString& testo, QWidget* parent, bool grande) {
    auto* l = new QLabel(testo, parent);
    QFont f = l->font();
    f.setBold(grande);
    if (grande) f.setPointSize(f.pointSize() + 3);
    l->setFont(f);
    return l;
}

}  // namespace

TFormUtilitaKanvatraOne::TFormUtilitaKanvatraOne(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("TFormUtilitaKanvatraOne");
    setWindowTitle("Utility Kanvatra One");
    // The window deletes itself when closed, so it must be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    pagine_ = new QStackedWidget(this);
    pagine_->setObjectName("wzUtilita");
    pagine_->addWidget(creaIntroduzione());
    // The order must match both the Pagina enum and the items of lbOperazioni, because pages are
    // found by position alone. The pages start without a parent; avvolgi gives them one.
    pagineUtilita_ = {new TFramePaginaArticoliDistinta, new TFramePaginaAttivitaDistinta,
                      new TFramePaginaArticoliObsoleti, new TFramePaginaChiusuraCommesse,
                      new TFramePaginaSerializzazione};
    for (PaginaUtilita* p : pagineUtilita_) pagine_->addWidget(avvolgi(p));
    setCentralWidget(pagine_);
    resize(1000, 700);
}

QWidget* TFormUtilitaKanvatraOne::creaIntroduzione() {
    auto* w = new QWidget(this);
    w->setObjectName("PaginaIntroduzione");
    auto* v = new QVBoxLayout(w);
    v->addWidget(titoloUtilita("Pagina di utilità di Kanvatra One", w, true));
    v->addWidget(titoloUtilita("Scegli l'operazione che vuoi effettuare", w, false));
    lbOperazioni = new QListWidget(w);
    lbOperazioni->setObjectName("lbOperazioni");
    lbOperazioni->addItems({"Modifica Articolo su Distinte", "Modifica Attivita su Distinte (*)",
                            "Gestione Articoli Obsoleti", "Gestione Chiusura Commesse",
                            "Da NON Tracciabile a Tracciabile"});
    v->addWidget(lbOperazioni, 1);
    auto* pulsanti = new QHBoxLayout;
    btnEsegui = PaginaUtilita::pulsante(w, "btnEsegui", "&Esegui >");
    auto* esci = PaginaUtilita::pulsante(w, "btnEsci", "&Esci");
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnEsegui);
    pulsanti->addWidget(esci);
    v->addLayout(pulsanti);
    connect(btnEsegui, &QPushButton::clicked, this, [this] { PaginaIntroduzioneNextButtonClick(); });
    connect(esci, &QPushButton::clicked, this, &QWidget::close);
    return w;
}

// The stack holds the wrapper and not the page itself, so the page behind an index has to be
// looked up through pagina().
QWidget* TFormUtilitaKanvatraOne::avvolgi(PaginaUtilita* pagina) {
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->addWidget(titoloUtilita(pagina->Titolo(), w, true));
    if (!pagina->Sottotitolo().isEmpty()) v->addWidget(titoloUtilita(pagina->Sottotitolo(), w, false));
    pagina->setParent(w);
    v->addWidget(pagina, 1);
    auto* pulsanti = new QHBoxLayout;
    auto* iniziale = PaginaUtilita::pulsante(w, "btnPaginaIniziale", "Vai &Pagina Iniziale");
    auto* esci = PaginaUtilita::pulsante(w, "btnEsci", "&Esci");
    pulsanti->addStretch(1);
    pulsanti->addWidget(iniziale);
    pulsanti->addWidget(esci);
    v->addLayout(pulsanti);
    connect(iniziale, &QPushButton::clicked, this, [this] { VaiAPagina(PaginaIntroduzione); });
    connect(esci, &QPushButton::clicked, this, &QWidget::close);
    return w;
}

int TFormUtilitaKanvatraOne::PaginaCorrente() const { return pagine_->currentIndex(); }

PaginaUtilita* TFormUtilitaKanvatraOne::pagina(int indice) const {
    // The introduction has no PaginaUtilita, so index 0 gives null and the others shift by one:
    // index 1 is pagineUtilita_[0] and index 5 is pagineUtilita_[4].
    return indice > 0 && indice <= pagineUtilita_.size() ? pagineUtilita_[indice - 1] : nullptr;
}

void TFormUtilitaKanvatraOne::VaiAPagina(int indice) {
    // Asking for the page already shown does nothing, so its Entra is not run a second time.
    if (indice < 0 || indice >= pagine_->count() || indice == PaginaCorrente()) return;
    if (PaginaUtilita* uscente = pagina(PaginaCorrente())) uscente->Lascia();
    pagine_->setCurrentIndex(indice);
    PaginaUtilita* entrante = pagina(indice);
    if (!entrante) return;
    try {
        // The page is already visible when Entra runs, so an error while it loads leaves the user
        // on that page. This call does not pass through esegui, so a validation error also goes to
        // the application's handler.
        entrante->Entra();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

void TFormUtilitaKanvatraOne::PaginaIntroduzioneNextButtonClick() {
    const int scelta = lbOperazioni->currentRow();
    // currentRow is -1 while no operation is selected.
    if (scelta < 0) return;
    VaiAPagina(scelta + 1);
}
