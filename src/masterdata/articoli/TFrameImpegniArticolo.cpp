/*
 * Lists the stock events of an article with the availability after each one, and opens the
 * document behind a row. Carica, for a newly shown article, and ApplicaFiltro, for the button,
 * both end in apri, which fetches the database's date and then replaces the rows of impegni_. The
 * grid's row style, the delegate's button and the click handler read that same row set by source
 * row number. The condition in filtro_ is built by ApplicaFiltro and applied at each later read,
 * whatever the article.
 */
#include "masterdata/articoli/TFrameImpegniArticolo.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/articoli/ImpegniArticolo.h"
#include "masterdata/articoli/MagazzinoArticolo.h"
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <tuple>

namespace {

// The column definition, the lookup of its delegate and the click handler share this name; they
// must agree or the button and the click land on different columns.
const QString CampoRiferimentoImpegni = QStringLiteral("riferimento");

// The hourglass while a document window opens, put back whatever happens.
struct ClessidraImpegni {
    ClessidraImpegni() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ClessidraImpegni() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, one restore for each set. A copy would restore twice,
    // so copying is forbidden.
    ClessidraImpegni(const ClessidraImpegni&) = delete;
    ClessidraImpegni& operator=(const ClessidraImpegni&) = delete;
};

// "Riferimento": the key in hyperlink style with the open button at the
// right, on the rows that have a document to open.
class DelegatoRiferimentoImpegni : public QStyledItemDelegate {
public:
    DelegatoRiferimentoImpegni(KvaGriglia* griglia, std::function<bool(int riga)> conPulsante)
        : QStyledItemDelegate(griglia), griglia_(griglia), conPulsante_(std::move(conPulsante)) {}

    // The base class paints the cell first, the button goes over its right end. The index belongs
    // to the view, while the predicate wants a row of the row set, hence rigaSorgente. For a cell
    // with right edge 129, top 20 and height 22 the button starts at x 109, y 21 and measures 20
    // by 20.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!conPulsante_(griglia_->rigaSorgente(index))) return;
        pulsanteCella::Disegna(painter,
                               QRect(option.rect.right() - 20, option.rect.top() + 1, 20, option.rect.height() - 2));
    }

private:
    KvaGriglia* griglia_;
    std::function<bool(int)> conPulsante_;
};

}  // namespace

TFrameImpegniArticolo::TFrameImpegniArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameImpegniArticolo");
    auto* layout = new QVBoxLayout(this);
    creaFiltro();
    layout->addWidget(gbFiltro);
    auto* riga = new QHBoxLayout;
    creaGriglia();
    riga->addWidget(tvImpAppr, 1);
    riga->addWidget(navBarImpAppr);
    layout->addLayout(riga, 1);
}

TFrameImpegniArticolo::~TFrameImpegniArticolo() {
    // The grid lets go of the rows before they are destroyed.
    tvImpAppr->impostaRowSet(nullptr);
}

void TFrameImpegniArticolo::creaFiltro() {
    gbFiltro = new QGroupBox("Filtro", this);
    gbFiltro->setObjectName("gbFiltro");
    auto* riga = new QHBoxLayout(gbFiltro);
    // Builds one labelled selector and appends it to the row. It returns the label too because the
    // revision selector hides and shows both together; the other two callers drop it.
    auto selettore = [this, riga](const char* nome, const QString& etichetta, const QStringList& voci) {
        auto* c = new QComboBox(gbFiltro);
        c->setObjectName(nome);
        c->addItems(voci);
        auto* l = new QLabel(etichetta, gbFiltro);
        l->setBuddy(c);
        riga->addWidget(l);
        riga->addWidget(c);
        return std::make_pair(c, l);
    };
    // The entries must stay in the order of the enum values, because ApplicaFiltro casts the
    // combo's index straight to NaturaEvento; the same holds for TipoEvento below.
    cbNaturaEventoImpAppr =
        selettore("cbNaturaEventoImpAppr", "Natura Evento", impegniArticolo::VociNaturaEvento).first;
    cbTipoEventoImpAppr = selettore("cbTipoEventoImpAppr", "Tipo Evento", impegniArticolo::VociTipoEvento).first;
    std::tie(cbSelezionaRevisioneImpAppr, lblSelezionaRevisioneImpAppr) =
        selettore("cbSelezionaRevisioneImpAppr", "Revisione Articolo", {});
    lblSelezionaRevisioneImpAppr->setObjectName("lblSelezionaRevisioneImpAppr");
    cbSelezionaRevisioneImpAppr->setMinimumContentsLength(4);
    lblSelezionaRevisioneImpAppr->hide();
    cbSelezionaRevisioneImpAppr->hide();

    fIT2 = new TFrameIntervalloTemporale(gbFiltro);
    fIT2->setObjectName("fIT2");
    fIT2->ImpostaDirezione(false);
    riga->addWidget(fIT2);
    btApplicaFiltroImpAppr = new QPushButton("Mostra", gbFiltro);
    btApplicaFiltroImpAppr->setObjectName("btApplicaFiltroImpAppr");
    riga->addWidget(btApplicaFiltroImpAppr);
    riga->addStretch(1);

    connect(btApplicaFiltroImpAppr, &QPushButton::clicked, this, [this] { ApplicaFiltro(); });
    connect(cbSelezionaRevisioneImpAppr, &QComboBox::currentIndexChanged, this, [this] { emit revisioneCambiata(); });
}

void TFrameImpegniArticolo::creaGriglia() {
    tvImpAppr = new KvaGriglia(this, "tvImpAppr");
    tvImpAppr->impostaRowSet(&impegni_);
    KvaRowSetModel* m = tvImpAppr->modello();
    m->impostaSolaLettura(true);
    m->impostaColonne({
        {.campo = "data_visual", .didascalia = "Data", .modificabile = false, .larghezza = 80, .tipo = TipoDato::Data},
        {.campo = "quantita", .didascalia = "Q.tà Movimento", .modificabile = false, .larghezza = 90},
        {.campo = "saldo", .didascalia = "Disponibilità", .modificabile = false, .larghezza = 90},
        {.campo = "quantita_minima", .didascalia = "Stock Minimo", .modificabile = false, .larghezza = 90},
        {.campo = "descrizione_causale", .didascalia = "Causale", .modificabile = false, .larghezza = 190},
        {.campo = "stimatempoapprovvigionamentoarticolo",
         .didascalia = "Stima Data Impegno/Appr.to",
         .modificabile = false,
         .larghezza = 150,
         .tipo = TipoDato::Data},
        {.campo = CampoRiferimentoImpegni,
         .didascalia = "Riferimento",
         .modificabile = false,
         .larghezza = 130,
         .stile = "cxStyleHiperLink"},
        {.campo = "data", .modificabile = false, .visibile = false},
        {.campo = "causale", .modificabile = false, .visibile = false},
        {.campo = "codice_articolo", .modificabile = false, .visibile = false},
        {.campo = "revisione_articolo", .modificabile = false, .visibile = false},
        {.campo = "codice_magazzino", .modificabile = false, .visibile = false},
        {.campo = "magazzino_attesa_controllo", .modificabile = false, .visibile = false},
    });
    m->impostaStileRiga([this](int riga) { return impegniArticolo::stileRiga(impegni_, riga, oggiImpegni_); });
    // Set after impostaColonne, since colonnaDi looks the column up. The view does not take
    // ownership of a column delegate; the grid passed as parent does.
    tvImpAppr->vista()->setItemDelegateForColumn(
        m->colonnaDi(CampoRiferimentoImpegni),
        new DelegatoRiferimentoImpegni(tvImpAppr, [this](int riga) { return riferimentoConPulsante(riga); }));
    // A click anywhere in the Riferimento cell counts, not just on the drawn button;
    // ApriRiferimento itself turns away rows without one.
    connect(tvImpAppr->vista(), &QTreeView::clicked, this, [this](const QModelIndex& indice) {
        if (tvImpAppr->modello()->colonna(indice.column()).campo != CampoRiferimentoImpegni) return;
        ApriRiferimento(tvImpAppr->rigaSorgente(indice));
    });

    navBarImpAppr = new TFrameNavBarGriglia(this);
    navBarImpAppr->setObjectName("navBarImpAppr");
    navBarImpAppr->ImpostaGriglia(tvImpAppr);
    navBarImpAppr->ImpostaTitoloStampa("Impegni Approvvigionamenti");
    // A list to read: no rows are added or deleted here.
    navBarImpAppr->nbiAggiungi->setVisible(false);
    navBarImpAppr->nbiElimina->setVisible(false);
    navBarImpAppr->nbgRighe->hide();
    creaLegenda();
}

void TFrameImpegniArticolo::creaLegenda() {
    struct Voce {
        const char* testo;
        const char* stile;
    };
    const Voce voci[] = {{"Saldo Magazzino", "cxStyleDisponibilitaMagazzino"},
                         {"Impegno Scoperto", "cxStyleMovimentiMagazzinoNegativi"},
                         {"Approvv.to", "cxStyleMovimentiMagazzinoPositivi"},
                         {"Scaduto", "cxStyleRigaWarning"}};
    for (QLabel* immagine : navBarImpAppr->imageLegenda) immagine->hide();
    for (size_t i = 0; i < navBarImpAppr->labelLegenda.size(); ++i) {
        const bool usata = i < std::size(voci);
        navBarImpAppr->labelLegenda[i]->setVisible(usata);
        if (i < navBarImpAppr->shapeLegenda.size()) navBarImpAppr->shapeLegenda[i]->setVisible(usata);
        if (!usata) continue;
        navBarImpAppr->labelLegenda[i]->setText(voci[i].testo);
        // The style's background, or its text colour when it only colours the text.
        const StileCella& stile = Stili::cella(voci[i].stile);
        QPalette p = navBarImpAppr->shapeLegenda[i]->palette();
        p.setColor(QPalette::Window, stile.coloreSfondo().value_or(stile.testo.value_or(Stili::Colori::Bianco)));
        navBarImpAppr->shapeLegenda[i]->setPalette(p);
    }
    navBarImpAppr->nbgLegenda->show();
}

void TFrameImpegniArticolo::Carica(const QString& codiceArticolo) {
    if (codiceArticolo.isEmpty()) {
        Svuota();
        return;
    }
    codiceArticolo_ = codiceArticolo;
    const QList<int> revisioni = impegniArticolo::revisioni(ConnessionePrincipale(), codiceArticolo_);
    {
        // clear and addItem change the current index; without the blocker a load would look like a
        // choice by the user and emit revisioneCambiata.
        QSignalBlocker blocco(cbSelezionaRevisioneImpAppr);
        cbSelezionaRevisioneImpAppr->clear();
        for (int r : revisioni) cbSelezionaRevisioneImpAppr->addItem(QString::number(r), r);
        if (!revisioni.isEmpty()) cbSelezionaRevisioneImpAppr->setCurrentIndex(0);
    }
    lblSelezionaRevisioneImpAppr->setVisible(!revisioni.isEmpty());
    cbSelezionaRevisioneImpAppr->setVisible(!revisioni.isEmpty());
    // The list opens on the first revision returned, the same one the combo shows at index 0: with
    // 3, 2, 1 both stand on 3. The order given by impegniArticolo::revisioni therefore decides the
    // starting revision.
    const std::optional<int> revisione = revisioni.isEmpty() ? std::nullopt : std::optional<int>(revisioni.first());
    apri(revisione, impegniArticolo::giacenzaIntera(giacenzaTotale()));
}

// Clearing codiceArticolo_ is what stops ApplicaFiltro from reading the database while no article
// is shown. The selectors and filtro_ are left alone, so the next Carica reads under the same
// condition.
void TFrameImpegniArticolo::Svuota() {
    codiceArticolo_.clear();
    {
        QSignalBlocker blocco(cbSelezionaRevisioneImpAppr);
        cbSelezionaRevisioneImpAppr->clear();
    }
    lblSelezionaRevisioneImpAppr->hide();
    cbSelezionaRevisioneImpAppr->hide();
    tvImpAppr->modello()->sostituisci(RowSet());
}

void TFrameImpegniArticolo::ApplicaFiltro() {
    impegniArticolo::Filtro f;
    // A combo with nothing selected reports -1; max turns that into 0, the first entry, so no
    // negative value reaches the cast.
    f.natura = static_cast<impegniArticolo::NaturaEvento>(std::max(0, cbNaturaEventoImpAppr->currentIndex()));
    f.tipo = static_cast<impegniArticolo::TipoEvento>(std::max(0, cbTipoEventoImpAppr->currentIndex()));
    f.dal = fIT2->Inizio();
    f.al = fIT2->Fine();
    // Stored before the check for an article: pressing the button on an empty page still sets the
    // condition the next Carica will use.
    filtro_ = impegniArticolo::condizioneFiltro(f);
    if (codiceArticolo_.isEmpty()) return;
    apri(magazzinoArticolo::revisioneDaTesto(cbSelezionaRevisioneImpAppr->currentText()),
         impegniArticolo::giacenzaEsatta(giacenzaTotale()));
}

Decimal TFrameImpegniArticolo::giacenzaTotale() const {
    return impegniArticolo::giacenzaTotale(ConnessionePrincipale(), codiceArticolo_);
}

void TFrameImpegniArticolo::apri(const std::optional<int>& revisione, const QVariant& giacenza) {
    const impegniArticolo::Parametri p{codiceArticolo_, revisione, giacenza};
    Connection& db = ConnessionePrincipale();
    // The date is set before the rows are replaced, because the replacement can make the grid ask
    // for row styles at once, and stileRiga is given this date.
    oggiImpegni_ = db.oggi();
    tvImpAppr->modello()->sostituisci(impegniArticolo::leggiImpegni(db, p, filtro_));
}

// Decides both whether the button is drawn and whether a click opens anything, so the two cannot
// disagree. One class with a registered window is enough. It runs for each painted cell of the
// column and works from the row and the registry without a database connection.
bool TFrameImpegniArticolo::riferimentoConPulsante(int riga) const {
    if (!impegniArticolo::riferimentoApribile(impegni_, riga)) return false;
    // Documents of subsystems not there yet have nothing to open.
    for (const QString& classe : impegniArticolo::classiDocumento(impegni_.at(riga, "causale").asString()))
        if (registroFinestre().haFinestra(classe)) return true;
    return false;
}

void TFrameImpegniArticolo::ApriRiferimento(int riga) {
    if (!riferimentoConPulsante(riga)) return;
    ClessidraImpegni clessidra;
    const std::optional<impegniArticolo::Documento> d = impegniArticolo::documento(
        ConnessionePrincipale(), impegni_.at(riga, "causale").asString(), impegni_.at(riga, "riferimento").asString());
    // riferimentoConPulsante accepted the row because some possible class has a window; the
    // document found may belong to another one, so its own class is checked again.
    if (!d || !registroFinestre().haFinestra(d->classe)) return;
    auto* finestra = qobject_cast<TFormGestione*>(registroFinestre().apri(d->classe, window()));
    if (!finestra) return;
    // The status filter goes back to its first entry before the window is positioned, since a
    // filter still set there could hide the wanted record.
    if (d->azzeraFiltroCommesse) {
        if (auto* stato = finestra->findChild<QComboBox*>("cbFiltroStatoCommesse"); stato && stato->count() > 0)
            stato->setCurrentIndex(0);
    }
    finestra->PosizionaSuRecord(d->campo, d->chiave, d->indice);
}
