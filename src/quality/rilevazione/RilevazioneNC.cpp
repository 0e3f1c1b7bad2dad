/*
 * Builds one dock per panel, fills it with side registries and keeps the lists of a panel in step.
 * Focus entering a list switches its flag on in tipoRicerca_; a row change in that list then
 * writes the siblings' filters and starts their timers, and when a sibling has loaded,
 * listaCaricata focuses the value it was filtered on. A drop takes the opposite road: ListaDi
 * finds the list from the payload, and ValoriRilascio combines the dragged row with a sibling's
 * focused row. registri_, daPosizionare_ and cercata_ are all indexed by Lista, so Nessuna must
 * never be used as an index.
 */
#include "quality/rilevazione/RilevazioneNC.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "quality/rilevazione/ListeRilevazione.h"
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace lrn = listeRilevazione;

namespace {

// Entering a widget (focus in) calls the handler; the event goes on.
class RilevazioneIngressoLista : public QObject {
public:
    RilevazioneIngressoLista(QObject* parent, std::function<void()> ingresso)
        : QObject(parent), ingresso_(std::move(ingresso)) {}

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::FocusIn) ingresso_();
        return QObject::eventFilter(oggetto, evento);
    }

private:
    std::function<void()> ingresso_;
};

// A handler run from a signal: an error goes to the application's handler.
void rilevazioneProtetta(const std::function<void()>& f) {
    // Qt does not support exceptions leaving a slot through its event loop, so they are stopped
    // here. Without MDPrincipale there is nobody to hand them to and they go on.
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// "Commesse" gives "dpCommesse". The docks are created and later found again by this name, so both
// sides must go through here.
QString rilevazioneNomeDock(const QString& pannello) { return QStringLiteral("dp") + pannello; }

}  // namespace

RilevazioneNC::RilevazioneNC(TFormGestione* form)
    : QObject(form), tipoRicerca_(std::make_unique<lrn::TTipoRicerca>()) {
    for (const QString& p : lrn::Pannelli) creaPannello(form, p);
    QDockWidget* primo = form->findChild<QDockWidget*>(rilevazioneNomeDock(lrn::Pannelli.first()));
    // Starts at 1 because panel 0 is the dock the others are tabbed onto; raising it afterwards
    // leaves the first panel in front.
    for (qsizetype i = 1; i < lrn::Pannelli.size(); ++i)
        form->tabifyDockWidget(primo, form->findChild<QDockWidget*>(rilevazioneNomeDock(lrn::Pannelli[i])));
    primo->raise();
}

// Defined here because the header only forward-declares TTipoRicerca, and unique_ptr needs the
// complete type to delete it.
RilevazioneNC::~RilevazioneNC() = default;

// The panel's dock holds its first list as the form's side registry; the
// other two go under it in one splitter.
void RilevazioneNC::creaPannello(TFormGestione* form, const QString& pannello) {
    const QList<Lista> liste = lrn::listeDelPannello(pannello);
    const QString nome = rilevazioneNomeDock(pannello);
    TFrameRegistroSpalla* primo =
        form->aggiungiRegistro(pannello, nome, lrn::nomeFrame(liste[0]), Qt::RightDockWidgetArea);
    auto* dock = form->findChild<QDockWidget*>(nome);
    auto* contenitore = new QWidget(dock);
    auto* v = new QVBoxLayout(contenitore);
    v->setContentsMargins(0, 0, 0, 0);
    if (pannello == QLatin1String("Commesse")) {
        auto* didascalia = new QLabel(QStringLiteral("Codice o Descrizione"), contenitore);
        didascalia->setObjectName("labelCodiceDescrizione");
        v->addWidget(didascalia);
    }
    auto* divisore = new QSplitter(Qt::Vertical, contenitore);
    divisore->setObjectName("splitter" + pannello);
    // Moving the frame into the splitter reparents it, so it follows contenitore when that becomes
    // the dock's widget below.
    registri_[liste[0]] = primo;
    divisore->addWidget(primo);
    for (qsizetype i = 1; i < liste.size(); ++i) {
        // Created without a parent: the splitter, or the column built by conStatiSN, takes
        // ownership when the frame is added.
        TFrameRegistroSpalla* r = registri_[liste[i]] = new TFrameRegistroSpalla(nullptr, lrn::nomeFrame(liste[i]));
        divisore->addWidget(liste[i] == SN ? conStatiSN(r) : r);
    }
    v->addWidget(divisore, 1);
    dock->setWidget(contenitore);
    // Runs last, when each list of the panel is in registri_ and has its place in the layout.
    for (Lista lista : liste) preparaLista(lista);
}

// The serial-number states sit right above their list.
QWidget* RilevazioneNC::conStatiSN(TFrameRegistroSpalla* lista) {
    auto* posto = new QWidget;
    auto* colonna = new QVBoxLayout(posto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    cbSNProperties_ = new QComboBox(posto);
    cbSNProperties_->setObjectName("cbSNProperties");
    cbSNProperties_->addItems(lrn::StatiSN);
    cbSNProperties_->setCurrentIndex(lrn::StatoSNIniziale);
    // Connected after the initial index is set, so building the combo does not run statoSNScelto
    // on a frame preparaLista has not initialised yet.
    connect(cbSNProperties_, &QComboBox::currentIndexChanged, this,
            [this](int indice) { rilevazioneProtetta([&] { statoSNScelto(indice); }); });
    colonna->addWidget(cbSNProperties_);
    colonna->addWidget(lista, 1);
    return posto;
}

void RilevazioneNC::preparaLista(Lista lista) {
    TFrameRegistroSpalla* r = registri_[lista];
    r->Inizializza(false);
    r->Applica(lrn::definizione(lista));
    r->gridRegistro->impostaLarghezzaAutomatica(false);

    auto* titoloLista = new QLabel(lrn::titolo(lista), r->pannelloRicerca);
    titoloLista->setObjectName("labelTitolo");
    QFont f = titoloLista->font();
    f.setBold(true);
    titoloLista->setFont(f);
    // The size must follow the bold font, since the filter label is placed from this width: a
    // title 60 wide at x 4 puts it at 74.
    titoloLista->adjustSize();
    titoloLista->move(4, 4);
    r->labelFiltro->move(titoloLista->x() + titoloLista->width() + 10, r->labelFiltro->y());

    // Empty until its first search: the statement reads nothing.
    r->MacroQuery().MacroByName("condizioni").setValore("1=0");
    r->Apri();

    // One filter object serves the grid and, for lists also entered from their search box, the
    // combo and its line edit, since either of those may receive the focus.
    auto* ingresso = new RilevazioneIngressoLista(this, [this, lista] { ImpostaListaAttiva(lista); });
    r->gridRegistro->vista()->installEventFilter(ingresso);
    if (lrn::entraDalFiltro(lista)) {
        r->edFiltro->installEventFilter(ingresso);
        r->edFiltro->lineEdit()->installEventFilter(ingresso);
    }
    connect(r->gridRegistro, &KvaGriglia::rigaCorrenteCambiata, this,
            [this, lista](int riga) { rilevazioneProtetta([&] { rigaCambiata(lista, riga); }); });
    // Connected after Apri, so a load that completes inside that call does not mark the list as
    // searched.
    connect(r, &TFrameRegistroSpalla::caricamentoCompletato, this,
            [this, lista] { rilevazioneProtetta([&] { listaCaricata(lista); }); });
}

QStringList RilevazioneNC::NomiRegistri() const {
    QStringList nomi;
    // Relies on Nessuna being the last enumerator and on the values running from 0 without gaps.
    for (int i = 0; i < Nessuna; ++i) nomi << lrn::nomeFrame(Lista(i));
    return nomi;
}

RilevazioneNC::Lista RilevazioneNC::ListaDi(const PayloadRegistro& payload) const {
    for (int i = 0; i < Nessuna; ++i)
        if (payload.registro == lrn::nomeFrame(Lista(i))) return Lista(i);
    return Nessuna;
}

RilevazioneNC::Lista RilevazioneNC::ListaAttiva() const { return tipoRicerca_->Attiva(); }

void RilevazioneNC::ImpostaListaAttiva(Lista lista) {
    if (lista == Nessuna) tipoRicerca_->ImpostaTutti(false);
    else tipoRicerca_->Entra(lista);
}

TFrameRegistroSpalla* RilevazioneNC::Registro(Lista lista) const {
    return lista >= 0 && lista < Nessuna ? registri_[lista] : nullptr;
}

// Each sibling of the navigated list gets the search entry and the value,
// and searches after the registry's usual delay.
void RilevazioneNC::rigaCambiata(Lista lista, int riga) {
    // Only the list the user works in drives the others. A sibling reloaded by the synchronisation
    // changes row too, and without this test it would filter back the list that started it.
    if (ListaAttiva() != lista || riga < 0) return;
    const RowSet& righe = registri_[lista]->GetQueryRegistro();
    if (riga >= righe.rowCount()) return;
    for (const lrn::Sincronizzazione& s : lrn::sincronizzazioni(lista)) {
        TFrameRegistroSpalla* sorella = registri_[s.sorella];
        const QVariant valore = righe.indexOf(s.campo) >= 0 ? righe.value(riga, s.campo) : QVariant();
        const QString testo = lrn::vuoto(valore) ? QString() : Campo(valore).asString();
        sorella->SelezionaFiltro(s.filtro);
        sorella->edFiltro->setEditText(testo);
        // An empty text also clears a position left by an earlier row, which would otherwise be
        // focused after the wrong search.
        daPosizionare_[s.sorella] = testo.isEmpty() ? std::nullopt : std::optional(Posizione{s.campo, valore});
        // Starting a running QTimer restarts it, so moving quickly through rows leads to one
        // search, for the last row.
        sorella->TimerFiltro->start();
    }
}

// A search contains its text, so the row with the very value may not come
// first ("5" also finds order 15): the sibling focuses it.
void RilevazioneNC::listaCaricata(Lista lista) {
    cercata_[lista] = true;
    std::optional<Posizione> p;
    // The swap takes the position and clears it in one step, so it serves one load at most.
    std::swap(p, daPosizionare_[lista]);
    TFrameRegistroSpalla* r = registri_[lista];
    // If the filter text has changed since the synchronisation wrote it, the user is searching for
    // something else and the row is left alone.
    if (p && r->edFiltro->currentText() == Campo(p->valore).asString()) r->Posiziona(p->campo, p->valore);
}

void RilevazioneNC::statoSNScelto(int indice) {
    TFrameRegistroSpalla* r = registri_[SN];
    r->ImpostaCondizioneFissa(lrn::condizioneStatoSN(indice));
    // Before the first search only the condition is stored; refreshing here would fill a list
    // meant to stay empty until then.
    if (cercata_[SN]) r->RefreshFiltro();
}

// The focused row of a list, once a search the synchronisation started is done.
QVariantMap RilevazioneNC::rigaFocalizzata(Lista lista) const {
    TFrameRegistroSpalla* r = registri_[lista];
    // A drop may arrive within the filter delay. The pending search runs now, or the values would
    // come from the rows of the previous filter.
    if (r->TimerFiltro->isActive()) r->TimerFiltroTimer();
    const RowSet& righe = r->GetQueryRegistro();
    const int riga = r->RigaCorrente();
    QVariantMap valori;
    if (riga < 0 || riga >= righe.rowCount()) return valori;
    for (int c = 0; c < righe.columnCount(); ++c) valori[righe.columnName(c)] = righe.value(riga, c);
    return valori;
}

QVariantMap RilevazioneNC::ValoriRilascio(const PayloadRegistro& payload, const QVariantMap& riga) const {
    const Lista lista = ListaDi(payload);
    if (lista == Nessuna) return {};
    // A payload that names a list but carries no rows still sets the origin.
    if (payload.isEmpty()) return {{QStringLiteral("codice_origine_nc"), lrn::origine(lista)}};
    const Lista sorella = lrn::sorellaDelRilascio(lista);
    // Only the first dragged row counts. The sibling is read, and its pending search run, just for
    // lists that have one.
    return lrn::valoriRilascio(lista, payload.righe.first().valori, riga,
                               sorella == Nessuna ? QVariantMap() : rigaFocalizzata(sorella));
}
